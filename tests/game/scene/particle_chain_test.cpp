/*
 * Checks the flag cloth from grid construction through simulation to drawing. Init lays out a grid
 * of particles with neighbour lists, Update moves them and pulls pairs back into their length
 * range, and MoveTo shifts the pinned column that the rest hangs from. FlagList owns such cloths
 * as entries and steps and draws them together. The simulation tests mostly compare two cloths
 * with the same start and the same steps, so that a difference can only come from the one thing
 * changed between them. The drawing tests read back the calls that a recording device has
 * journalled.
 */
#include "game/scene/particle_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/shader.h"
#include "engine/render/vertex_formats.h"
#include "tests/engine/render/render_test_device.h"

namespace {

// Time step of every update here, so 100 updates make up 1.0 of simulated time.
constexpr double kStep = 0.01;

// Compares axis by axis, not by distance. A NaN on any axis makes its comparison false, so the
// result is false too.
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-6f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Rejects both NaN and infinity, on any axis.
bool Finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The flag's cloth as FlagList::Add builds it.
void InitFlag(ParticleChain* cloth, const D3DXVECTOR3& origin) {
    cloth->Init(origin, FlagList::kColumns, FlagList::kRows, FlagList::kSpacing);
}

// Copies the positions row by row, so particle (i, j) is at index j * columns + i. In a flag of 7
// columns, the multiples of 7 are the pole and 48 is the far top corner. Being copies, they stay
// as they were when the cloth is updated later.
std::vector<D3DXVECTOR3> Positions(const ParticleChain& cloth) {
    std::vector<D3DXVECTOR3> out;
    for (int32_t j = 0; j < cloth.GetRows(); ++j) {
        for (int32_t i = 0; i < cloth.GetColumns(); ++i) {
            out.push_back(cloth.GetParticle(i, j)->position);
        }
    }
    return out;
}

// A free particle at x along the x axis.
ChainParticle Particle(float x, uint32_t pinned = 0) {
    ChainParticle p{};
    p.position = D3DXVECTOR3(x, 0.0f, 0.0f);
    // ConstrainPair changes the next position, so it starts out equal to the committed one.
    p.nextPosition = p.position;
    p.pinned = pinned;
    return p;
}

}  // namespace

TEST(ParticleChainInit, FlagGridHangsFromItsOrigin) {
    FlagList flags;
    FlagEntry* entry = flags.Add(1.0f, 2.0f, 0.0f, nullptr);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->cloth, nullptr);
    EXPECT_EQ(entry->visible, 1);
    const ParticleChain& cloth = *entry->cloth;
    ASSERT_EQ(cloth.GetParticleCount(), 49);
    // The origin is the top of the pole, at (0, 6). Six rows down at 0.07 each give y = 2 - 0.42 =
    // 1.58, and six columns out give x = 1.42. The far column also starts 0.48 back in z, so the
    // cloth does not begin flat in the xy plane.
    EXPECT_TRUE(Near(cloth.GetParticle(0, 6)->position, D3DXVECTOR3(1.0f, 2.0f, 0.0f)));
    EXPECT_TRUE(Near(cloth.GetParticle(0, 0)->position, D3DXVECTOR3(1.0f, 1.58f, 0.0f)));
    EXPECT_TRUE(Near(cloth.GetParticle(6, 6)->position, D3DXVECTOR3(1.42f, 2.0f, -0.48f)));
    // The rest lengths come from the spacing alone: the diagonal of a cell and twice its side. The
    // slant in z at the start is not counted.
    EXPECT_FLOAT_EQ(cloth.GetShearRest(), std::sqrt(2.0f) * 0.07f);
    EXPECT_FLOAT_EQ(cloth.GetBendRest(), 0.14f);
    for (int32_t j = 0; j < 7; ++j) {
        for (int32_t i = 0; i < 7; ++i) {
            const ChainParticle& p = *cloth.GetParticle(i, j);
            // Column 0 is the pole and is pinned at every height, not just at its ends.
            EXPECT_EQ(p.pinned, i == 0 ? 1u : 0u);
            EXPECT_EQ(p.mass, 0.1f);
            EXPECT_EQ(p.inverseMass, 10.0f);
            EXPECT_EQ(p.nextPosition, p.position);
            EXPECT_EQ(p.velocity, D3DXVECTOR3(0, 0, 0));
        }
    }
    // The origin's z is not used.
    ParticleChain deep;
    // The same x and y with z = 5 must give exactly the same grid.
    InitFlag(&deep, D3DXVECTOR3(1.0f, 2.0f, 5.0f));
    EXPECT_EQ(Positions(deep), Positions(cloth));
}

TEST(ParticleChainInit, NeighbourCountsAndOrder) {
    ParticleChain cloth;
    InitFlag(&cloth, D3DXVECTOR3(0, 0, 0));
    // A count drops by one for each neighbour that falls outside the grid. At (3, 5) the particle
    // two above would be in row 7, which leaves 3 bend neighbours, while from (2, 4) column 0 and
    // row 6 are both still inside. A corner keeps one diagonal.
    const struct {
        const char* name;
        int32_t i, j;
        int32_t structural, shear, bend;
    } cases[] = {
        {"corner (0, 0)", 0, 0, 2, 1, 2},
        {"corner (6, 0)", 6, 0, 2, 1, 2},
        {"corner (0, 6)", 0, 6, 2, 1, 2},
        {"corner (6, 6)", 6, 6, 2, 1, 2},
        {"middle of the left edge", 0, 3, 3, 2, 3},
        {"next to the top edge", 3, 5, 4, 4, 3},
        {"inner, two from every edge", 3, 3, 4, 4, 4},
        {"inner, two from every edge", 2, 4, 4, 4, 4},
    };
    for (const auto& c : cases) {
        const ChainParticle& p = *cloth.GetParticle(c.i, c.j);
        EXPECT_EQ(p.structuralCount, c.structural) << c.name;
        EXPECT_EQ(p.shearCount, c.shear) << c.name;
        EXPECT_EQ(p.bendCount, c.bend) << c.name;
    }
    // Lists in order: left, below, right, above; the diagonals; two away likewise.
    const auto index = [](int32_t i, int32_t j) { return j * 7 + i; };
    const ChainParticle& inner = *cloth.GetParticle(3, 3);
    const std::vector<int32_t> structural(inner.structural, inner.structural + 4);
    const std::vector<int32_t> shear(inner.shear, inner.shear + 4);
    const std::vector<int32_t> bend(inner.bend, inner.bend + 4);
    EXPECT_EQ(structural,
              (std::vector<int32_t>{index(2, 3), index(3, 2), index(4, 3), index(3, 4)}));
    EXPECT_EQ(shear, (std::vector<int32_t>{index(2, 2), index(2, 4), index(4, 2), index(4, 4)}));
    EXPECT_EQ(bend, (std::vector<int32_t>{index(1, 3), index(3, 1), index(5, 3), index(3, 5)}));
    // A missing neighbour leaves no gap in a list. Without a left side, the entry below moves to
    // the front, and the shear list starts with the two diagonals on the right.
    const ChainParticle& edge = *cloth.GetParticle(0, 3);
    EXPECT_EQ(edge.structural[0], index(0, 2));
    EXPECT_EQ(edge.shear[0], index(1, 2));
    EXPECT_EQ(edge.shear[1], index(1, 4));
}

TEST(ParticleChainInit, GridsWithoutCellsBuildNothing) {
    // A cell needs two particles in both directions, so one row or one column is not enough. Zero
    // and negative sizes are treated the same way.
    const struct { int32_t nx, ny; } cases[] = {{1, 7}, {7, 1}, {0, 0}, {-3, 5}, {1, 1}};
    for (const auto& c : cases) {
        ParticleChain cloth;
        cloth.Init(D3DXVECTOR3(1, 2, 0), c.nx, c.ny, 0.07f);
        EXPECT_FALSE(cloth.HasParticles()) << c.nx << " x " << c.ny;
        EXPECT_EQ(cloth.GetParticleCount(), 0);
        // An update of a cloth without particles has to be harmless.
        cloth.Update(kStep);
    }
    // Init again replaces a grid.
    ParticleChain cloth;
    InitFlag(&cloth, D3DXVECTOR3(0, 0, 0));
    // A failed Init does not keep the old grid: the 49 particles are gone afterwards.
    cloth.Init(D3DXVECTOR3(0, 0, 0), 1, 7, 0.07f);
    EXPECT_FALSE(cloth.HasParticles());
    // The smallest width with cells works again after the empty grid, with 2 * 3 = 6 particles.
    cloth.Init(D3DXVECTOR3(0, 0, 0), 2, 3, 0.07f);
    EXPECT_EQ(cloth.GetParticleCount(), 6);
}

TEST(ParticleChainUpdate, ColumnZeroMovesOnlyThroughMoveTo) {
    ParticleChain cloth;
    // This twin gets the same start, wind and updates but is never moved, so it shows where the
    // cloth would be without MoveTo.
    ParticleChain unmoved;
    InitFlag(&cloth, D3DXVECTOR3(1, 2, 0));
    InitFlag(&unmoved, D3DXVECTOR3(1, 2, 0));
    EXPECT_EQ(Positions(cloth), Positions(unmoved));
    for (ParticleChain* c : {&cloth, &unmoved}) {
        c->SetWind(D3DXVECTOR3(0.0f, 0.0f, 30.0f));
        for (int n = 0; n < 20; ++n) {
            c->Update(kStep);
        }
    }
    const std::vector<D3DXVECTOR3> before = Positions(cloth);
    for (int32_t j = 0; j < 7; ++j) {
        EXPECT_EQ(before[j * 7], Positions(unmoved)[j * 7]) << "the updates left it, row " << j;
    }
    cloth.MoveTo(D3DXVECTOR3(1.5f, 2.0f, 0.0f));
    EXPECT_EQ(cloth.GetOrigin(), D3DXVECTOR3(1.5f, 2.0f, 0.0f));
    const std::vector<D3DXVECTOR3> after = Positions(cloth);
    for (size_t n = 0; n < after.size(); ++n) {
        // The indices run row by row with 7 columns, so a multiple of 7 is a particle of the pole.
        const bool pole = n % 7 == 0;
        // MoveTo carries the pole by the difference of the origins, here 0.5 in x, and leaves the
        // other particles exactly where they were.
        const D3DXVECTOR3 want = pole ? before[n] + D3DXVECTOR3(0.5f, 0, 0) : before[n];
        EXPECT_EQ(after[n], want) << n;
        if (pole) {
            // The next position moves along with the committed one, so both agree on where the
            // pole now stands.
            EXPECT_EQ(cloth.GetParticle(0, static_cast<int32_t>(n / 7))->nextPosition, want);
        }
    }
    // The rest follows in later updates: the next column at once, the far one in time.
    cloth.Update(kStep);
    unmoved.Update(kStep);
    // One update is enough for column 1 to gain more than 0.3 of the 0.5 on its twin, because the
    // stretched pair is pulled back into range within that same update.
    EXPECT_GT(cloth.GetParticle(1, 3)->position.x, unmoved.GetParticle(1, 3)->position.x + 0.3f);
    for (int n = 0; n < 100; ++n) {
        cloth.Update(kStep);
        unmoved.Update(kStep);
    }
    EXPECT_GT(cloth.GetParticle(6, 6)->position.x, unmoved.GetParticle(6, 6)->position.x + 0.1f);
    // Index 21 is row 3 of the pole. After 101 more updates it still stands where MoveTo put it.
    EXPECT_EQ(cloth.GetParticle(0, 3)->position, after[21]);
}

TEST(ParticleChainUpdate, SettlesHangingFromItsPoleInZeroWind) {
    ParticleChain cloth;
    InitFlag(&cloth, D3DXVECTOR3(1, 2, 0));
    // No wind is set, so this also relies on the wind being zero from the start.
    for (int n = 0; n < 200; ++n) {
        cloth.Update(kStep);
    }
    // Starts above any height the cloth can have, so the first particle of the far column replaces
    // it.
    float lowest = 10.0f;
    for (int32_t j = 0; j < 7; ++j) {
        for (int32_t i = 0; i < 7; ++i) {
            const D3DXVECTOR3& p = cloth.GetParticle(i, j)->position;
            // The far column starts 0.42 away from the pole in x and has to swing in to within
            // 0.2.
            EXPECT_LE(std::fabs(p.x - 1.0f), 0.2f) << i << ", " << j;
            ASSERT_TRUE(Finite(p));
        }
        lowest = std::fmin(lowest, cloth.GetParticle(6, j)->position.y);
    }
    // The pole ends at 1.58, so a value below 1.3 means that the cloth hangs well beneath it.
    EXPECT_LT(lowest, 1.3f) << "the far column hangs down";
}

TEST(ParticleChainUpdate, WindPushesTheClothAlongIt) {
    ParticleChain still;
    // Both cloths start slanted towards negative z and swing as they fall, so the push of the wind
    // is measured against the windless one and not against zero.
    ParticleChain blown;
    InitFlag(&still, D3DXVECTOR3(0, 0, 0));
    InitFlag(&blown, D3DXVECTOR3(0, 0, 0));
    blown.SetWind(D3DXVECTOR3(0.0f, 0.0f, 100.0f));
    for (int n = 0; n < 50; ++n) {
        still.Update(kStep);
        blown.Update(kStep);
    }
    EXPECT_GT(blown.GetParticle(6, 3)->position.z, still.GetParticle(6, 3)->position.z + 0.01f);
}

TEST(ParticleChainConstraint, PairsOutsideTheRangeAreBroughtBack) {
    const float rest = 0.1f;
    // The allowed length runs from rest to 1.2 times rest. At 1.3 the excess is 0.1: with a pinned
    // neighbour p takes all of it, whatever the factor, and with a free one both move by 0.4 * 0.1
    // = 0.04 towards each other. At 0.9 the lack is 0.1, so p backs off by 0.1, or both move apart
    // by 0.08 * 0.1 = 0.008.
    const struct {
        const char* name;
        float length;  // times rest
        uint32_t neighbourPinned;
        float factor;
        float wantP;  // p's new x, times rest (p starts at 0)
        float wantQ;  // q's new x, times rest
    } cases[] = {
        {"stretched, pinned neighbour: p to 1.2 rest", 1.3f, 1, 0.4f, 0.1f, 1.3f},
        {"stretched, free neighbour: both by the factor", 1.3f, 0, 0.4f, 0.04f, 1.26f},
        {"compressed, pinned neighbour: p to rest", 0.9f, 1, 0.4f, -0.1f, 0.9f},
        {"compressed, free neighbour: both by the factor", 0.9f, 0, 0.08f, -0.008f, 0.908f},
        {"inside the range: nothing", 1.1f, 0, 0.4f, 0.0f, 1.1f},
        {"at the upper limit: nothing", 1.2f, 0, 0.4f, 0.0f, 1.2f},
        {"at rest: nothing", 1.0f, 1, 0.4f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        ChainParticle p = Particle(0.0f);
        ChainParticle q = Particle(c.length * rest, c.neighbourPinned);
        ParticleChain::ConstrainPair(&p, &q, c.factor, rest);
        EXPECT_NEAR(p.nextPosition.x, c.wantP * rest, 1e-6f) << c.name;
        EXPECT_NEAR(q.nextPosition.x, c.wantQ * rest, 1e-6f) << c.name;
        // The correction goes into the next position only, so pairs handled later still see the
        // committed positions unchanged.
        EXPECT_EQ(p.position.x, 0.0f) << c.name << ": committed positions wait";
    }
    // Coincident points have no direction: left alone.
    ChainParticle p = Particle(0.5f);
    ChainParticle q = Particle(0.5f);
    ParticleChain::ConstrainPair(&p, &q, 0.4f, rest);
    EXPECT_EQ(p.nextPosition, q.nextPosition);
    EXPECT_TRUE(Finite(p.nextPosition));
}

TEST(ParticleChainUpdate, CoincidentParticlesStayFinite) {
    const struct {
        const char* name;
        float spacing;
        bool moveTogether;
    } cases[] = {
        {"two particles on one spot", 0.07f, true},
        {"a grid of spacing 0", 0.0f, false},
    };
    for (const auto& c : cases) {
        ParticleChain cloth;
        cloth.Init(D3DXVECTOR3(0, 0, 0), 7, 7, c.spacing);
        cloth.SetWind(D3DXVECTOR3(1.0f, 0.5f, 4.0f));
        if (c.moveTogether) {
            // The three particles (2, 3), (3, 3) and (3, 4) land on one spot, which gives two
            // structural pairs and one shear pair of length zero.
            ChainParticle* a = cloth.GetParticle(2, 3);
            ChainParticle* b = cloth.GetParticle(3, 3);
            b->position = a->position;
            b->nextPosition = a->position;
            ChainParticle* d = cloth.GetParticle(3, 4);
            d->position = a->position;
            d->nextPosition = a->position;
        }
        // A NaN in one particle would spread to its neighbours step by step, so many updates make
        // it show anywhere in the grid.
        for (int n = 0; n < 100; ++n) {
            cloth.Update(kStep);
        }
        for (const D3DXVECTOR3& p : Positions(cloth)) {
            ASSERT_TRUE(Finite(p)) << c.name;
        }
    }
}

TEST(ParticleChainGuards, UninitialisedChainDoesNothing) {
    RecordingMirn3D render(512);
    ASSERT_EQ(render.Created(), S_OK);
    ParticleChain cloth;
    cloth.Update(kStep);
    cloth.MoveTo(D3DXVECTOR3(1, 1, 1));
    cloth.Draw(&render.Object());
    // MoveTo before Init is ignored altogether and does not even record the new origin.
    EXPECT_EQ(cloth.GetOrigin(), D3DXVECTOR3(0, 0, 0));
    EXPECT_FALSE(cloth.HasParticles());
    EXPECT_EQ(cloth.GetParticle(0, 0), nullptr);
    // The empty journal shows that Draw returned without touching the device.
    EXPECT_EQ(render.Journal().Calls().size(), 0u);
}

TEST(FlagListTest, RemoveAndStep) {
    FlagList flags;
    FlagList other;
    FlagEntry* a = flags.Add(0.0f, 1.0f, 0.0f, nullptr);
    FlagEntry* b = flags.Add(2.0f, 1.0f, 0.0f, nullptr);
    FlagEntry* stranger = other.Add(0.0f, 0.0f, 0.0f, nullptr);
    ASSERT_EQ(flags.GetCount(), 2u);
    // An entry of another list, like null, is ignored: it is neither removed here nor taken from
    // its owner.
    flags.Remove(stranger);
    flags.Remove(nullptr);
    EXPECT_EQ(flags.GetCount(), 2u);
    EXPECT_TRUE(other.Contains(stranger));

    // Step updates every cloth as an update of its own would.
    ParticleChain alone;
    // This cloth starts at the origin of b and takes the same steps, so the positions must match
    // exactly and not just closely.
    InitFlag(&alone, D3DXVECTOR3(2.0f, 1.0f, 0.0f));
    for (int n = 0; n < 10; ++n) {
        flags.Step(kStep);
        alone.Update(kStep);
    }
    EXPECT_EQ(Positions(*b->cloth), Positions(alone));
    // Index 48 is the far top corner, compared with its starting place, so this shows that the
    // first entry was stepped as well.
    EXPECT_NE(Positions(*a->cloth)[48], D3DXVECTOR3(0.42f, 1.0f, -0.48f));

    flags.Remove(a);
    EXPECT_EQ(flags.GetCount(), 1u);
    EXPECT_FALSE(flags.Contains(a));
    EXPECT_TRUE(flags.Contains(b));
    // Stepping goes on without the removed entry.
    flags.Step(kStep);
}

// Supplies a recording device and a shader with two passes. Each pass changes one render state, so
// the recorded states tell which pass a draw belongs to.
class FlagDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(render.Created(), S_OK);
        shader.SetDevice(&render.Object());
        ShaderPass* wire = shader.AddPass();
        ShaderPass* unlit = shader.AddPass();
        ASSERT_NE(wire, nullptr);
        ASSERT_NE(unlit, nullptr);
        wire->fillMode = D3DFILL_WIREFRAME;
        unlit->lighting = 0;
    }

    // The fill-mode and lighting states and the draws, in order.
    std::vector<std::string> Sequence() {
        std::vector<std::string> out;
        // The comma closes the number, so a state such as 8 cannot match 80 or 81.
        const std::string fill = "SetRenderState(" + std::to_string(D3DRS_FILLMODE) + ",";
        const std::string light = "SetRenderState(" + std::to_string(D3DRS_LIGHTING) + ",";
        for (const RecordedCall& c : render.Journal().Calls()) {
            // Calling rfind with position 0 asks whether the text starts with the prefix. Other
            // calls and other states are left out, so the expected sequence does not depend on
            // them.
            if (c.name == "DrawPrimitive" || c.text.rfind(fill, 0) == 0 ||
                c.text.rfind(light, 0) == 0) {
                out.push_back(c.text);
            }
        }
        return out;
    }

    // Declared before the shader and therefore destroyed after it, which keeps the device alive
    // for as long as the shader refers to it.
    RecordingMirn3D render{512};
    Shader shader;
};

TEST_F(FlagDrawTest, EachPassWrapsBothSides) {
    FlagList flags;
    ASSERT_NE(flags.Add(1.0f, 2.0f, 0.0f, &shader), nullptr);
    flags.Draw(&render.Object(), 0.0);
    // The 6 * 6 cells of a flag give two triangles each, so 72 triangles.
    const std::string draw = "DrawPrimitive(" + std::to_string(D3DPT_TRIANGLELIST) + ", 0, 72)";
    const auto state = [](uint32_t s, uint32_t v) {
        return "SetRenderState(" + std::to_string(s) + ", " + std::to_string(v) + ")";
    };
    // Each pass sets its state, draws both sides and puts the state back before the next pass
    // begins, so the wireframe fill does not leak into the unlit pass.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{state(D3DRS_FILLMODE, D3DFILL_WIREFRAME), draw,
                                                    draw, state(D3DRS_FILLMODE, D3DFILL_SOLID),
                                                    state(D3DRS_LIGHTING, 0), draw, draw,
                                                    state(D3DRS_LIGHTING, 1)}));

    // Each draw is 216 lit vertices; the second one is the back side.
    std::vector<std::vector<VertexPNT1>> draws;
    for (const RecordedCall& c : render.Journal().Calls()) {
        if (c.name == "DrawPrimitive") {
            // The journal keeps vertices as raw bytes, which are copied into typed ones before
            // their fields are read.
            std::vector<VertexPNT1> v(c.vertices.size() / sizeof(VertexPNT1));
            std::memcpy(v.data(), c.vertices.data(), v.size() * sizeof(VertexPNT1));
            draws.push_back(v);
        }
    }
    // Two passes with two sides each.
    ASSERT_EQ(draws.size(), 4u);
    D3DXVECTOR3 front(0, 0, 0);
    D3DXVECTOR3 back(0, 0, 0);
    for (size_t k = 0; k < 216; ++k) {
        ASSERT_EQ(draws[0].size(), 216u);
        ASSERT_EQ(draws[1].size(), 216u);
        // Sums the normals of a whole side. Missing normals would leave the sum near zero, and
        // turned ones give its negative.
        front += D3DXVECTOR3(draws[0][k].nx, draws[0][k].ny, draws[0][k].nz);
        back += D3DXVECTOR3(draws[1][k].nx, draws[1][k].ny, draws[1][k].nz);
    }
    EXPECT_GT(Distance(front, D3DXVECTOR3(0, 0, 0)), 1.0f) << "normals are on";
    EXPECT_TRUE(Near(back, -front, 1e-3f)) << "the back side's normals are turned";
    // The sides must also differ as raw data, so the second draw cannot be a plain repeat of the
    // first.
    EXPECT_NE(std::memcmp(draws[0].data(), draws[1].data(), 216 * sizeof(VertexPNT1)), 0);
    // The cloth's corner is the grid's corner.
    const VertexPNT1& first = draws[0][0];
    // The pole spans y from 1.58 to 2.0, so its middle is near 1.8. The wide tolerance checks the
    // place roughly and does not fix which corner comes first.
    EXPECT_TRUE(std::fabs(first.x - 1.0f) < 0.5f && std::fabs(first.y - 1.8f) < 0.5f);
}

TEST_F(FlagDrawTest, InvisibleEntriesAndEntriesWithoutShaderDrawNothing) {
    FlagList flags;
    FlagEntry* hidden = flags.Add(1.0f, 2.0f, 0.0f, &shader);
    ASSERT_NE(hidden, nullptr);
    // This entry has a shader and the next one is visible, so each lacks just one condition for
    // drawing.
    hidden->visible = 0;
    ASSERT_NE(flags.Add(3.0f, 2.0f, 0.0f, nullptr), nullptr);
    flags.Draw(&render.Object(), 0.0);
    // No calls at all means that no pass was begun either, since that would have recorded a state
    // change.
    EXPECT_EQ(render.Journal().Calls().size(), 0u);
}
