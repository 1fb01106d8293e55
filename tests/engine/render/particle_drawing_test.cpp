// Particle quads and point-list ribbons on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/particles.h"
#include "engine/render/point_list.h"
#include "engine/render/vertex_formats.h"
#include "platform/gfx/recording_device.h"

namespace {
// Preset byte for the whole buffer. Bytes that still hold it after a draw were not written by the
// drawing code.
constexpr uint8_t kUntouched = 0xAB;

// Gives each test a recording device and at most one buffer at a time. The setup object is shared
// with the device: tests read the journal and queue failing results through it.
class Pct2DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        setup_ = std::make_shared<RecordingSetup>();
        D3DPRESENT_PARAMETERS params{};
        params.Windowed = 1;
        params.BackBufferCount = 1;
        device_ = new RecordingDevice(setup_, params, 0);
    }
    void TearDown() override {
        // A test may already have released the buffer and set the pointer to null. A remaining
        // buffer goes before the device that created it.
        if (buffer_ != nullptr) {
            buffer_->Release();
        }
        device_->Release();
    }

    // A PCT2 buffer of the capacity, every byte preset, with an empty journal.
    DynamicVertexBuffer Pct2(uint32_t capacity) {
        // The pointer in buffer_ is overwritten, so a test that wants a second buffer must first
        // release the old one and set buffer_ to null.
        EXPECT_EQ(device_->CreateVertexBuffer(capacity * kDynamicVertexStride, D3DUSAGE_WRITEONLY,
                                              kFvfPCT2, D3DPOOL_SYSTEMMEM, &buffer_),
                  S_OK);
        uint8_t* data = nullptr;
        EXPECT_EQ(buffer_->Lock(0, 0, &data, 0), S_OK);
        std::memset(data, kUntouched, capacity * kDynamicVertexStride);
        buffer_->Unlock();
        // Creating and presetting the buffer also leaves journal entries, among them a lock.
        // Clearing them lets Locks() count from zero for the code under test.
        setup_->journal->Clear();
        return DynamicVertexBuffer{device_, buffer_, capacity, kFvfPCT2};
    }

    std::vector<std::string> Draws() const { return setup_->journal->Texts("DrawPrimitive"); }
    // Counts by the name of the current buffer, so locks on another buffer are not included.
    size_t Locks() const { return setup_->journal->Count(RecordingName(buffer_) + ".Lock"); }

    // The vertices the i-th draw read.
    std::vector<VertexPCT2> Drawn(size_t i) const {
        std::vector<const RecordedCall*> draws;
        for (const RecordedCall& c : setup_->journal->Calls()) {
            if (c.name == "DrawPrimitive") {
                draws.push_back(&c);
            }
        }
        std::vector<VertexPCT2> out;
        // An index past the last draw gives an empty vector, which is why tests check the size
        // before they read elements.
        if (i < draws.size()) {
            out.resize(draws[i]->vertices.size() / sizeof(VertexPCT2));
            // The journal keeps the vertex data as bytes, so it is copied into typed vertices
            // rather than read through a cast pointer.
            std::memcpy(out.data(), draws[i]->vertices.data(), out.size() * sizeof(VertexPCT2));
        }
        return out;
    }

    // Checks that drawing left its own buffer, stride and vertex format set on the device.
    void ExpectBound() {
        IDirect3DVertexBuffer8* bound = nullptr;
        uint32_t stride = 0;
        ASSERT_EQ(device_->GetStreamSource(0, &bound, &stride), S_OK);
        EXPECT_EQ(bound, buffer_);
        EXPECT_EQ(stride, 32u);
        if (bound != nullptr) {
            // GetStreamSource adds a reference for the caller. Without this release the buffer
            // would outlive the test.
            bound->Release();
        }
        uint32_t fvf = 0;
        device_->GetVertexShader(&fvf);
        EXPECT_EQ(fvf, 0x242u);
    }

    std::shared_ptr<RecordingSetup> setup_;
    RecordingDevice* device_ = nullptr;
    IDirect3DVertexBuffer8* buffer_ = nullptr;
};

::testing::AssertionResult At(const VertexPCT2& v, const D3DXVECTOR3& want, float tol = 1e-5f) {
    if (std::fabs(v.x - want.x) <= tol && std::fabs(v.y - want.y) <= tol &&
        std::fabs(v.z - want.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "got (" << v.x << ", " << v.y << ", " << v.z << "), want (" << want.x << ", "
           << want.y << ", " << want.z << ")";
}

bool SecondSetUntouched(const VertexPCT2& v) {
    // Looks at the eight bytes from u1 on, the second texture coordinate pair. Bytes are compared
    // because the preset pattern is not meant as a float value.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&v.u1);
    for (size_t i = 0; i < 8; ++i) {
        if (b[i] != kUntouched) {
            return false;
        }
    }
    return true;
}

// An emitter whose particles stand still at known places: life long, no speed.
class StillEmitter : public ParticleEmitter {
public:
    explicit StillEmitter(uint32_t count) {
        EXPECT_EQ(Init(count, 1), S_OK);
        // A rate of count x 100 per second over 0.01 seconds makes count particles in one update:
        // for 5, 500 x 0.01 = 5.
        SetRate(static_cast<float>(count) * 100.0f);
        SetLifeTime(10.0f);
        const double dt = 0.01;
        // The update runs in the constructor body, when the counter below is set and this class's
        // InitParticle is already the one called. An override in a class derived further would not
        // be used here.
        Update(&dt);
    }

protected:
    void InitParticle(Particle* p) override {
        // Particle n stands at x = n and carries n in the low bits of its colour, so drawn
        // vertices show which particle they came from and in what order.
        p->position = D3DXVECTOR3(static_cast<float>(m_nMade), 2.0f, 3.0f);
        p->velocity = D3DXVECTOR3(0, 0, 0);
        p->size = 2.0f;
        p->colour = 0xFF000000u + m_nMade;
        // Far longer than the single 0.01 second step, so no particle expires before it is drawn.
        p->life = 10.0;
        ++m_nMade;
    }

private:
    uint32_t m_nMade = 0;
};

const D3DXQUATERNION kIdentity(0, 0, 0, 1);
}  // namespace

TEST_F(Pct2DrawTest, ParticleQuadLayout) {
    // Six vertices are exactly one particle: two triangles of a list, with the two shared corners
    // written twice.
    const DynamicVertexBuffer pct2 = Pct2(6);
    const StillEmitter e(1);
    ASSERT_EQ(e.GetLiveCount(), 1u);
    ASSERT_EQ(e.RenderFacing(pct2, 1.0f, 1.0f, kIdentity), S_OK);
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawPrimitive(4, 0, 2)"});
    ExpectBound();
    const std::vector<VertexPCT2> v = Drawn(0);
    ASSERT_EQ(v.size(), 6u);
    // Corners of size 2 around (0, 2, 3): U - R, U + R, -U - R, U + R, -U + R, -U - R.
    const D3DXVECTOR3 want[6] = {{-1, 3, 3}, {1, 3, 3}, {-1, 1, 3},
                                 {1, 3, 3},  {1, 1, 3}, {-1, 1, 3}};
    // v is 0 along the upper edge and 1 along the lower one, u runs from left to right, and
    // repeated corners must repeat their coordinates.
    const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(At(v[i], want[i])) << i;
        EXPECT_EQ(v[i].diffuse, 0xFF000000u);
        EXPECT_EQ(v[i].u0, uv[i][0]) << i;
        EXPECT_EQ(v[i].v0, uv[i][1]) << i;
        // Particles use one texture coordinate set, so the second must keep the preset bytes in
        // each vertex.
        EXPECT_TRUE(SecondSetUntouched(v[i])) << i;
    }
}

TEST_F(Pct2DrawTest, ParticleQuadsFaceATurnedCamera) {
    const DynamicVertexBuffer pct2 = Pct2(6);
    const StillEmitter e(1);
    // The camera turned a quarter about y: the quad's right axis becomes world +z.
    const float h = std::sqrt(0.5f);
    const Camera camera(0, 0, -10, 0, h, 0, h, 1, 100, 10, 0.5f, 1, 0);
    // The first factor stretches only the width: half of size 2 times 2 gives 2 along the right
    // axis, while the height stays at 1. Around (0, 2, 3) that puts U + R at (0, 2 + 1, 3 + 2).
    ASSERT_EQ(e.Render(pct2, 2.0f, 1.0f, &camera), S_OK);
    const std::vector<VertexPCT2> v = Drawn(0);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_TRUE(At(v[1], D3DXVECTOR3(0, 3, 5))) << "U + R";
    EXPECT_TRUE(At(v[2], D3DXVECTOR3(0, 1, 1))) << "-U - R";
    EXPECT_EQ(e.Render(pct2, 1.0f, 1.0f, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Pct2DrawTest, ParticlesPastTheCapacityAreDrawnInBatches) {
    const DynamicVertexBuffer pct2 = Pct2(12);  // two particles a filling
    const StillEmitter e(5);
    ASSERT_EQ(e.GetLiveCount(), 5u);
    ASSERT_EQ(e.RenderFacing(pct2, 1.0f, 1.0f, kIdentity), S_OK);
    // Five particles split into 2, 2 and 1. Each is two triangles, so the draws have 4, 4 and 2,
    // and each filling starts again at vertex 0.
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawPrimitive(4, 0, 4)", "DrawPrimitive(4, 0, 4)",
                                                 "DrawPrimitive(4, 0, 2)"}));
    EXPECT_EQ(Locks(), 3u);
    // Each filling holds the next particles in slot order.
    for (size_t batch = 0; batch < 3; ++batch) {
        const std::vector<VertexPCT2> v = Drawn(batch);
        for (size_t i = 0; i < v.size(); ++i) {
            // Six vertices share one particle's colour. Vertex 7 of batch 1 belongs to particle 1
            // x 2 + 7 / 6 = 3.
            EXPECT_EQ(v[i].diffuse, 0xFF000000u + batch * 2 + i / 6);
        }
    }
}

TEST_F(Pct2DrawTest, ParticleRefusalsAndFailures) {
    {
        // One vertex short of a single quad, so not even a batch of one fits and the call is
        // refused before locking.
        const DynamicVertexBuffer pct2 = Pct2(5);
        const StillEmitter e(1);
        EXPECT_EQ(e.RenderFacing(pct2, 1, 1, kIdentity), D3DERR_INVALIDCALL);
        EXPECT_EQ(Locks(), 0u);
        const StillEmitter none(0);
        // With no live particles the call succeeds even on this buffer that is too small: nothing
        // to draw is not an error, and the device is not touched.
        EXPECT_EQ(none.RenderFacing(pct2, 1, 1, kIdentity), S_OK);
        EXPECT_TRUE(setup_->journal->Calls().empty());
        buffer_->Release();
        buffer_ = nullptr;
    }
    const DynamicVertexBuffer pct2 = Pct2(6);
    const StillEmitter e(1);
    // Queued after the buffer is ready, so the lock that fails is the one made by drawing. Its
    // code is passed on and nothing is drawn.
    setup_->Inject("Lock", {E_OUTOFMEMORY});
    EXPECT_EQ(e.RenderFacing(pct2, 1, 1, kIdentity), E_OUTOFMEMORY);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(Pct2DrawTest, RibbonOpenAndClosed) {
    const DynamicVertexBuffer pct2 = Pct2(64);
    PointList list;
    list.Append(D3DXVECTOR3(0, 0, 0));
    list.Append(D3DXVECTOR3(2, 0, 0));
    const D3DXVECTOR3 eye(1, 0, -10);
    // Two points give two pairs of vertices, and a strip of four vertices has two triangles. The
    // width 0.5 is shared between both sides, so each vertex lies 0.25 from its point.
    ASSERT_EQ(list.RenderStrip(pct2, &eye, 0.5f, 0xFFFFFFFFu), S_OK);
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawPrimitive(5, 0, 2)"});
    ExpectBound();
    std::vector<VertexPCT2> v = Drawn(0);
    ASSERT_EQ(v.size(), 4u);
    // The side vector is (0, 1, 0): across the line of sight.
    EXPECT_TRUE(At(v[0], D3DXVECTOR3(0, -0.25f, 0)));
    EXPECT_TRUE(At(v[1], D3DXVECTOR3(0, 0.25f, 0)));
    EXPECT_TRUE(At(v[2], D3DXVECTOR3(2, -0.25f, 0)));
    EXPECT_TRUE(At(v[3], D3DXVECTOR3(2, 0.25f, 0)));
    // u is the distance along the ribbon, 0 and then 2, not a fraction of its length. v is 1 on
    // the first side and 0 on the other.
    const float uv[4][2] = {{0, 1}, {0, 0}, {2, 1}, {2, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].u0, uv[i][0]) << i;
        EXPECT_EQ(v[i].v0, uv[i][1]) << i;
        EXPECT_EQ(v[i].diffuse, 0xFFFFFFFFu);
        EXPECT_TRUE(SecondSetUntouched(v[i])) << i;
    }

    // Closed: the first pair is repeated at the end; two points turn back on each other.
    list.SetClosed(1);
    setup_->journal->Clear();
    ASSERT_EQ(list.RenderStrip(pct2, &eye, 0.5f, 0xFFFFFFFFu), S_OK);
    // The closing pair makes three pairs, six vertices and so four triangles.
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawPrimitive(5, 0, 4)"});
    v = Drawn(0);
    ASSERT_EQ(v.size(), 6u);
    // Comparing the bytes means that the closing pair also repeats u = 0 and does not carry on
    // with the length of the way back.
    EXPECT_EQ(std::memcmp(&v[4], &v[0], 2 * sizeof(VertexPCT2)), 0);
}

TEST_F(Pct2DrawTest, RibbonLengthAndTurnBack) {
    const DynamicVertexBuffer pct2 = Pct2(64);
    const D3DXVECTOR3 eye(0, 0, -10);
    PointList list;
    for (const D3DXVECTOR3& p :
         {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(3, 4, 0), D3DXVECTOR3(3, 4, 2)}) {
        list.Append(p);
    }
    ASSERT_EQ(list.RenderStrip(pct2, &eye, 0.03f, 0xFFFFFFFFu), S_OK);
    std::vector<VertexPCT2> v = Drawn(0);
    ASSERT_EQ(v.size(), 6u);
    // The first step is (3, 4, 0), of length 5, and the next adds 2 along z. Both vertices of a
    // pair share the same u.
    EXPECT_EQ(v[2].u0, 5.0f);
    EXPECT_EQ(v[5].u0, 7.0f);  // the total length

    // Closed triangle: 2 x 3 + 2 vertices; the closing pair has u 0.
    list.SetClosed(1);
    setup_->journal->Clear();
    ASSERT_EQ(list.RenderStrip(pct2, &eye, 0.03f, 0xFFFFFFFFu), S_OK);
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawPrimitive(5, 0, 6)"});
    v = Drawn(0);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[7].u0, 0.0f);

    // Turning back on itself: no tangent at the middle point, both vertices on it.
    PointList back;
    for (const D3DXVECTOR3& p :
         {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 0)}) {
        back.Append(p);
    }
    setup_->journal->Clear();
    // The way into the middle point and the way out of it cancel, so there is no direction to
    // build a side from. The exact comparison below also fails if a division by zero length had
    // put a NaN into the vertices.
    ASSERT_EQ(back.RenderStrip(pct2, &eye, 0.5f, 0xFFFFFFFFu), S_OK);
    v = Drawn(0);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_TRUE(At(v[2], D3DXVECTOR3(1, 0, 0), 0));
    EXPECT_TRUE(At(v[3], D3DXVECTOR3(1, 0, 0), 0));
}

TEST_F(Pct2DrawTest, LongRibbonsAreDrawnInOverlappingStrips) {
    const DynamicVertexBuffer pct2 = Pct2(6);  // three pairs a filling
    const D3DXVECTOR3 eye(0, 0, -10);
    PointList list;
    for (int i = 0; i < 5; ++i) {
        list.Append(D3DXVECTOR3(static_cast<float>(i), 0, 0));
    }
    ASSERT_EQ(list.RenderStrip(pct2, &eye, 0.1f, 0xFFFFFFFFu), S_OK);
    // Five pairs at three a filling become pairs 0 to 2 and 2 to 4. Pair 2 is sent twice, because
    // otherwise the stretch between points 2 and 3 would be missing.
    EXPECT_EQ(Draws(),
              (std::vector<std::string>{"DrawPrimitive(5, 0, 4)", "DrawPrimitive(5, 0, 4)"}));
    const std::vector<VertexPCT2> a = Drawn(0), b = Drawn(1);
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    // The second strip starts on the first one's last pair.
    EXPECT_EQ(std::memcmp(&b[0], &a[4], 2 * sizeof(VertexPCT2)), 0);
    // The distance goes on across fillings and does not restart with the second strip, so the last
    // point is at u = 4.
    EXPECT_EQ(b[5].u0, 4.0f);

    // Closed, five points: pairs 0-2, 2-4, then 4 and the closing pair.
    list.SetClosed(1);
    setup_->journal->Clear();
    ASSERT_EQ(list.RenderStrip(pct2, &eye, 0.1f, 0xFFFFFFFFu), S_OK);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawPrimitive(5, 0, 4)", "DrawPrimitive(5, 0, 4)",
                                                 "DrawPrimitive(5, 0, 2)"}));
    // The closing pair lands in another filling than the pair it copies, so the first pair's
    // values must still be known after the buffer has been refilled.
    const std::vector<VertexPCT2> first = Drawn(0), last = Drawn(2);
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[0].u0, 4.0f);
    EXPECT_EQ(std::memcmp(&last[2], &first[0], 2 * sizeof(VertexPCT2)), 0);
}

TEST_F(Pct2DrawTest, RibbonRefusalsAndFailures) {
    const D3DXVECTOR3 eye(0, 0, -10);
    {
        // Three vertices cannot hold the two pairs that the shortest strip needs.
        const DynamicVertexBuffer small = Pct2(3);
        PointList two;
        two.Append(D3DXVECTOR3(0, 0, 0));
        two.Append(D3DXVECTOR3(1, 0, 0));
        EXPECT_EQ(two.RenderStrip(small, &eye, 0.03f, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
        // Released and cleared by hand so that the next Pct2 call can store its own buffer without
        // losing this one.
        buffer_->Release();
        buffer_ = nullptr;
    }
    const DynamicVertexBuffer pct2 = Pct2(16);
    PointList list;
    EXPECT_EQ(list.RenderStrip(pct2, &eye, 0.03f, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    list.Append(D3DXVECTOR3(0, 0, 0));
    // Closing does not make a single point drawable: the repeated pair would lie on the first and
    // span no area.
    list.SetClosed(1);
    EXPECT_EQ(list.RenderStrip(pct2, &eye, 0.03f, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    // Covers both refusals above, as the journal has not been cleared between them.
    EXPECT_EQ(Locks(), 0u);
    list.Append(D3DXVECTOR3(1, 0, 0));
    setup_->Inject("Lock", {E_FAIL});
    EXPECT_EQ(list.RenderStrip(pct2, &eye, 0.03f, 0xFFFFFFFFu), E_FAIL);
    EXPECT_TRUE(Draws().empty());
}

TEST(Pct2DeviceObject, ParticlesAndRibbonsThroughTheDeviceObject) {
    auto setup = std::make_shared<RecordingSetup>();
    // The device object is created below with the same 640 by 480 size and 32-bit depth as this
    // listed mode.
    setup->modes = {D3DDISPLAYMODE{640, 480, 60, D3DFMT_X8R8G8B8}};
    Mirn3D device;
    // Replaces the source of the Direct3D interface before Create uses it, so no real graphics
    // device is needed. The lambda holds its own reference to the setup.
    device.SetDirect3DCreator([setup](uint32_t) { return CreateRecordingDirect3D(setup); });
    // A PCT2 buffer of 12 vertices: two particles or six ribbon pairs a filling.
    ASSERT_EQ(device.Create(nullptr, 640, 480, 32, 0, 0, 0, 0, 12, 0, nullptr, 0, 0), S_OK);
    const Camera camera(0, 0, -10, 0, 0, 0, 1, 1, 100, 10, 0.5f, 1, 0);
    const StillEmitter e(3);
    setup->journal->Clear();
    ASSERT_EQ(e.Render(&device, 1.0f, 1.0f, &camera), S_OK);
    // Three particles in fillings of two: four triangles, then two.
    EXPECT_EQ(setup->journal->Texts("DrawPrimitive"),
              (std::vector<std::string>{"DrawPrimitive(4, 0, 4)", "DrawPrimitive(4, 0, 2)"}));

    PointList list;
    for (int i = 0; i < 7; ++i) {
        list.Append(D3DXVECTOR3(static_cast<float>(i), 0, 0));
    }
    const D3DXVECTOR3 eye(0, 0, -10);
    setup->journal->Clear();
    ASSERT_EQ(list.RenderStrip(&device, &eye, 0.03f, 0xFFFFFFFFu), S_OK);
    // Six pairs fill the buffer with 12 vertices, which make 10 triangles. The second strip holds
    // the shared sixth pair and the seventh, four vertices and two triangles.
    EXPECT_EQ(setup->journal->Texts("DrawPrimitive"),
              (std::vector<std::string>{"DrawPrimitive(5, 0, 10)", "DrawPrimitive(5, 0, 2)"}));

    // A null of the device object's type keeps the calls in the same form as the ones above, and
    // they must be refused without reading through it.
    const Mirn3D* none = nullptr;
    EXPECT_EQ(e.Render(none, 1.0f, 1.0f, &camera), D3DERR_INVALIDCALL);
    EXPECT_EQ(list.RenderStrip(none, &eye, 0.03f, 0xFFFFFFFFu), D3DERR_INVALIDCALL);
    device.ReleaseAll();  // no buffer any more: refused
    // The device object is still alive here but has given up its buffers, so having a valid
    // pointer to it is not enough for drawing.
    EXPECT_EQ(e.Render(&device, 1.0f, 1.0f, &camera), D3DERR_INVALIDCALL);
}
