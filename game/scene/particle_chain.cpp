/*
 * Simulates small hanging cloths and keeps the list of flags made from them. Init builds the
 * particle array and stores neighbours as array indices; Update then runs forces, wind,
 * integration, constraints and commit in that fixed order. Between those steps the state travels
 * in the particles: force is gathered first, nextPosition is predicted from it and corrected, and
 * position and velocity are settled last. The steps leave column 0 in place, so it follows MoveTo.
 * FlagList owns its entries through raw list pointers and drives their cloths' Update and Draw.
 */
#include "game/scene/particle_chain.h"

#include <cmath>
#include <new>

#include "engine/core/proto.h"
#include "engine/render/mirn3d.h"
#include "engine/render/shader.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

const D3DXVECTOR3 kZero(0.0f, 0.0f, 0.0f);

// The grid offsets of the three neighbour lists, in list order.
struct Offset {
    int32_t di;
    int32_t dj;
};
constexpr Offset kStructural[] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
constexpr Offset kShear[] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr Offset kBend[] = {{-2, 0}, {0, -2}, {2, 0}, {0, 2}};

}  // namespace

void ParticleChain::Init(const D3DXVECTOR3& origin, int32_t nx, int32_t ny, float spacing) {
    // Dropping the old particles first means that a refused size or a failed allocation leaves an
    // empty cloth, which Update, Draw and MoveTo check for.
    m_pParticles.reset();
    m_nParticles = 0;
    m_nColumns = nx;
    m_nRows = ny;
    m_fSpacing[0] = spacing;
    m_fSpacing[1] = spacing;
    m_fStructuralRest = spacing;
    // The diagonal of one cell: a spacing of 0.07 gives about 0.099 here and 0.14 for the bend
    // pairs.
    m_fShearRest = std::sqrt(2.0f * spacing * spacing);
    m_fBendRest = 2.0f * spacing;
    m_origin = origin;
    // The wind needs a shear neighbour and the grid drawing at least 2 x 2 points.
    if (nx < 2 || ny < 2) {
        EngineLog().Log(kLogError, "Cloth: a grid of %d x %d has no cells, left empty", nx, ny);
        return;
    }
    // Widened before multiplying: 65536 x 65536 is 4294967296, which a 32-bit product could not
    // hold.
    const int64_t count = static_cast<int64_t>(nx) * ny;
    if (count > INT32_MAX) {
        EngineLog().Log(kLogError, "Cloth: a grid of %d x %d is too large\tFAILED", nx, ny);
        return;
    }
    // The new records hold no set values yet; Place and LinkNeighbours together fill every field.
    m_pParticles.reset(new (std::nothrow) ChainParticle[count]);
    if (m_pParticles == nullptr) {
        EngineLog().Log(kLogError, "Cloth: no memory for %d x %d particles\tFAILED", nx, ny);
        return;
    }
    m_nParticles = static_cast<int32_t>(count);
    for (int32_t j = 0; j < ny; ++j) {
        for (int32_t i = 0; i < nx; ++i) {
            Place(i, j);
            // Links are plain indices worked out from (i, j), so a neighbour need not be placed
            // yet.
            LinkNeighbours(i, j);
        }
    }
}

void ParticleChain::Place(int32_t i, int32_t j) {
    ChainParticle& p = m_pParticles[j * m_nColumns + i];
    const float d = m_fStructuralRest;
    // With 7 columns, (1, 0) starts at -0.01 and (6, 6), index 48, at -0.48. A sheet flat in z
    // would have normals along z only, and a wind in the x-y plane would push nothing.
    const float z = i == 0 ? 0.0f : kColumnDepthStep * static_cast<float>(j * m_nColumns + i);
    // The last row lands on origin.y and row 0 is the lowest: with 7 rows 0.07 apart it lies 0.42
    // below the origin.
    p.position = D3DXVECTOR3(
        m_origin.x + static_cast<float>(i) * d,
        m_origin.y + static_cast<float>(j) * d - static_cast<float>(m_nRows - 1) * d, z);
    p.nextPosition = p.position;
    p.velocity = kZero;
    p.force = kZero;
    p.pinned = i == 0 ? 1 : 0;
    p.mass = kMass;
    p.inverseMass = 1.0f / kMass;
}

void ParticleChain::LinkNeighbours(int32_t i, int32_t j) {
    ChainParticle& p = m_pParticles[j * m_nColumns + i];
    // Neighbours outside the grid are dropped and later ones move up, so near an edge a slot
    // number names no fixed direction. In a 7 x 7 grid particle (6, 0) gets structural {5, 13, -1,
    // -1}, shear {12, -1, -1, -1} and bend {4, 20, -1, -1}.
    const auto fill = [&](const Offset(&offsets)[4], int32_t* list, int32_t* count) {
        *count = 0;
        for (const Offset& o : offsets) {
            const int32_t ni = i + o.di;
            const int32_t nj = j + o.dj;
            if (ni >= 0 && ni < m_nColumns && nj >= 0 && nj < m_nRows) {
                list[(*count)++] = nj * m_nColumns + ni;
            }
        }
        for (int32_t k = *count; k < ChainParticle::kMaxNeighbours; ++k) {
            list[k] = -1;
        }
    };
    fill(kStructural, p.structural, &p.structuralCount);
    fill(kShear, p.shear, &p.shearCount);
    fill(kBend, p.bend, &p.bendCount);
}

const ChainParticle* ParticleChain::GetParticle(int32_t i, int32_t j) const {
    if (m_pParticles == nullptr || i < 0 || i >= m_nColumns || j < 0 || j >= m_nRows) {
        return nullptr;
    }
    return &m_pParticles[j * m_nColumns + i];
}

void ParticleChain::Update(double dt) {
    if (m_pParticles == nullptr) {
        return;
    }
    const float step = static_cast<float>(dt);
    // This clears the forces of the last step, so it has to come before the wind is added.
    AccumulateForces();
    for (int32_t n = 0; n < m_nParticles; ++n) {
        if (m_pParticles[n].pinned == 0) {
            AddWind(&m_pParticles[n]);
        }
    }
    // Writes only nextPosition, leaving position as the start point from which Commit measures the
    // move.
    Integrate(step);
    Constrain();
    Commit(step);
}

void ParticleChain::AccumulateForces() {
    for (int32_t n = 0; n < m_nParticles; ++n) {
        ChainParticle& p = m_pParticles[n];
        p.force = kZero;
        if (p.pinned == 0) {
            p.force.y += p.mass * kGravityY;
            p.force += p.velocity * -kDamping;
        }
    }
}

// The wind pushes on the two triangles at each structural neighbour pair, along the triangle
// normal, more the larger the triangle and the more squarely it faces the wind.
void ParticleChain::AddWind(ChainParticle* p) {
    // The normal enters twice, as the direction and in the dot product, so swapping e1 and e2
    // leaves the force unchanged.
    const auto push = [&](const D3DXVECTOR3& e1, const D3DXVECTOR3& e2) {
        D3DXVECTOR3 n;
        D3DXVec3Cross(&n, &e1, &e2);
        const float l = D3DXVec3Length(&n);
        if (l >= kMinLength) {
            p->force += n / l * D3DXVec3Dot(&n, &m_wind);
        }
    };
    const D3DXVECTOR3& at = p->nextPosition;
    for (int32_t k = 0; k + 1 < p->structuralCount; ++k) {
        // Unused list slots hold -1, so this keeps the index below from leaving the array.
        if (k >= p->shearCount) {
            continue;
        }
        const D3DXVECTOR3 e2 = m_pParticles[p->shear[k]].nextPosition - at;
        push(m_pParticles[p->structural[k]].nextPosition - at, e2);
        push(m_pParticles[p->structural[k + 1]].nextPosition - at, e2);
    }
}

void ParticleChain::Integrate(float dt) {
    for (int32_t n = 0; n < m_nParticles; ++n) {
        ChainParticle& p = m_pParticles[n];
        if (p.pinned != 0) {
            continue;
        }
        const D3DXVECTOR3 a = p.force * p.inverseMass;
        // The mean of the old and new velocity times dt, which comes to v dt + a dt^2 / 2. The
        // stored velocity stays as it was until Commit, after the constraints have had their say.
        p.nextPosition = p.position + (p.velocity + (p.velocity + a * dt)) * dt / 2.0f;
    }
}

void ParticleChain::ConstrainPair(ChainParticle* p, ChainParticle* q, float factor, float rest) {
    const D3DXVECTOR3 delta = q->nextPosition - p->nextPosition;
    const float l = D3DXVec3Length(&delta);
    if (l < kMinLength) {
        return;
    }
    float target = 0.0f;
    if (l > rest * kStretchLimit) {
        target = rest * kStretchLimit;
    } else if (l < rest) {
        target = rest;
    } else {
        return;
    }
    // Points from p towards q when the pair is too long, and away from q when it is too short.
    // With rest 0.07 the limit is 0.084: a pair 0.1 apart is 0.016 over, and at factor 0.4 each
    // end moves 0.0064, leaving 0.0872. One call eases a free pair back rather than closing the
    // gap.
    const D3DXVECTOR3 e = delta / l * (l - target);
    // Only q is tested, because Constrain skips pinned particles as p.
    if (q->pinned != 0) {
        p->nextPosition += e;
        return;
    }
    p->nextPosition += e * factor;
    q->nextPosition -= e * factor;
}

void ParticleChain::Constrain() {
    // Corrections go straight into nextPosition, so later pairs see earlier ones and the visiting
    // order affects the result. A pair of two free particles is handled twice per pass, once from
    // each end.
    for (int32_t n = 0; n < m_nParticles; ++n) {
        ChainParticle* p = &m_pParticles[n];
        if (p->pinned != 0) {
            continue;
        }
        for (int32_t k = 0; k < p->structuralCount; ++k) {
            ConstrainPair(p, &m_pParticles[p->structural[k]], kStructuralFactor, m_fStructuralRest);
        }
        for (int32_t k = 0; k < p->shearCount; ++k) {
            ConstrainPair(p, &m_pParticles[p->shear[k]], kShearFactor, m_fShearRest);
        }
        for (int32_t k = 0; k < p->bendCount; ++k) {
            ConstrainPair(p, &m_pParticles[p->bend[k]], kBendFactor, m_fBendRest);
        }
    }
}

void ParticleChain::Commit(float dt) {
    for (int32_t n = 0; n < m_nParticles; ++n) {
        ChainParticle& p = m_pParticles[n];
        if (p.pinned != 0) {
            continue;
        }
        p.velocity = (p.nextPosition - p.position) * dt;
        p.position = p.nextPosition;
    }
}

void ParticleChain::Draw(Mirn3D* renderer) const {
    if (m_pParticles == nullptr || renderer == nullptr) {
        return;
    }
    const uint32_t columns = static_cast<uint32_t>(m_nColumns);
    const uint32_t rows = static_cast<uint32_t>(m_nRows);
    for (uint32_t backSide = 0; backSide <= 1; ++backSide) {
        renderer->DrawGridSurface(&m_pParticles[0].position, sizeof(ChainParticle), columns, rows,
                                  1, backSide);
    }
}

void ParticleChain::MoveTo(const D3DXVECTOR3& position) {
    if (m_pParticles == nullptr) {
        return;
    }
    const D3DXVECTOR3 shift = position - m_origin;
    // The free particles stay where they are and are pulled along by the constraints of later
    // updates. Both positions are shifted because the constraints read nextPosition, the drawing
    // reads position, and no update step rewrites either for a pinned particle.
    for (int32_t n = 0; n < m_nParticles; ++n) {
        ChainParticle& p = m_pParticles[n];
        if (p.pinned != 0) {
            p.position += shift;
            p.nextPosition += shift;
        }
    }
    m_origin = position;
}

FlagList::~FlagList() {
    for (PtrListPos pos = m_list->GetHeadPosition(); pos != nullptr;) {
        delete m_list->GetNextAs<FlagEntry>(pos);
    }
    m_list->RemoveAll();
}

FlagEntry* FlagList::Add(float x, float y, float z, Shader* shader) {
    // Holds the entry until the list has it, so a failure below frees the entry together with its
    // cloth.
    std::unique_ptr<FlagEntry> entry(new (std::nothrow) FlagEntry);
    if (entry == nullptr) {
        return nullptr;
    }
    entry->cloth.reset(new (std::nothrow) ParticleChain);
    if (entry->cloth == nullptr || m_list->AddTail(entry.get()) == nullptr) {
        EngineLog().Log(kLogError, "Flags: no memory for a flag\tFAILED");
        return nullptr;
    }
    entry->shader = shader;
    // Init returns no result: if it finds no memory for the particles, the flag is still listed,
    // with a cloth that neither moves nor draws.
    entry->cloth->Init(D3DXVECTOR3(x, y, z), kColumns, kRows, kSpacing);
    return entry.release();
}

bool FlagList::Contains(const FlagEntry* entry) const {
    return entry != nullptr && m_list->Find(const_cast<FlagEntry*>(entry)) != nullptr;
}

void FlagList::Remove(FlagEntry* entry) {
    PtrListPos pos = entry != nullptr ? m_list->Find(entry) : nullptr;
    if (pos == nullptr) {
        return;
    }
    m_list->RemoveAt(pos);
    delete entry;
}

void FlagList::Step(double dt) {
    for (PtrListPos pos = m_list->GetHeadPosition(); pos != nullptr;) {
        // Hidden flags are stepped as well; visible matters only for drawing. Add lists an entry
        // only once its cloth exists, so cloth is not tested.
        m_list->GetNextAs<FlagEntry>(pos)->cloth->Update(dt);
    }
}

void FlagList::Draw(Mirn3D* renderer, double time) const {
    for (PtrListPos pos = m_list->GetHeadPosition(); pos != nullptr;) {
        const FlagEntry* entry = m_list->GetNextAs<FlagEntry>(pos);
        if (entry->shader == nullptr || entry->visible == 0) {
            continue;
        }
        for (PtrListPos p = entry->shader->GetFirstPassPosition(); p != nullptr;) {
            const ShaderPass* pass = entry->shader->GetNextPass(p);
            // A shader with two passes draws the cloth twice, which makes four grid surfaces with
            // both sides.
            entry->shader->ApplyPass(pass, &time);
            entry->cloth->Draw(renderer);
            entry->shader->RestorePass(pass);
        }
    }
}
