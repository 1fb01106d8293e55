/*
 * Checks the Direct3D 8 constants and size helpers, then drives the recording device through the
 * ordinary D3D8 interfaces. A shared RecordingSetup links the two sides: tests put failures,
 * cooperative levels and adapter limits into it, and read from its journal the text of recorded
 * calls and the bytes that draws used. The fixture creates the Direct3D object, then the device,
 * then empties the journal, so its tests see only their own calls. State is compared both through
 * the Get calls and through State() on the concrete class.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/gfx/d3d8.h"
#include "platform/gfx/recording_device.h"
#include "tests/platform/windowed_params.h"

namespace {

// Owns one reference to a device object for the length of a test.
template <class T>
struct Ref {
    T* p = nullptr;
    ~Ref() {
        if (p != nullptr) {
            p->Release();
        }
    }
    T* operator->() const { return p; }
    // Gives creation calls the address of the raw pointer. A pointer written this way replaces p
    // without a Release, so pass it only while p is null.
    T** operator&() { return &p; }
};

class RecordingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The setup is shared, not copied: what a test injects later still reaches the device made
        // here.
        d3d.p = CreateRecordingDirect3D(setup);
        ASSERT_NE(d3d.p, nullptr);
        D3DPRESENT_PARAMETERS pp = WindowedParams();
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &pp, &device),
                  D3D_OK);
        // Creating the device leaves entries too; without this the exact lists compared with
        // Texts() would not start at the test's first call.
        setup->journal->Clear();
    }
    // The downcast holds because the device comes from CreateRecordingDirect3D; State(),
    // BoundStream() and PresentParameters() are reached through it.
    RecordingDevice* Recording() { return static_cast<RecordingDevice*>(device.p); }

    // Members are destroyed in reverse order, so the device is released before d3d, and the setup
    // with its journal goes last.
    std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
    Ref<IDirect3D8> d3d;
    Ref<IDirect3DDevice8> device;
};

// The journal prints such constants as plain numbers, for example 137 for D3DRS_LIGHTING, so a
// changed value would also change recorded texts.
TEST(D3DValues, KeepTheirNumbers) {
    EXPECT_EQ(D3DFMT_D24S8, 75);
    EXPECT_EQ(D3DFMT_D16, 80);
    EXPECT_EQ(D3DFMT_X8R8G8B8, 22);
    EXPECT_EQ(D3DFMT_A8R8G8B8, 21);
    EXPECT_EQ(D3DFMT_R5G6B5, 23);
    EXPECT_EQ(D3DFMT_X1R5G5B5, 24);
    // The literal has its top bit set and is unsigned, so the cast makes both sides the same
    // HRESULT type.
    EXPECT_EQ(D3DERR_INVALIDCALL, static_cast<HRESULT>(0x8876086Cu));
    EXPECT_EQ(D3DERR_DEVICELOST, static_cast<HRESULT>(0x88760868u));
    EXPECT_EQ(D3DERR_DEVICENOTRESET, static_cast<HRESULT>(0x88760869u));
    EXPECT_EQ(D3DRS_ALPHABLENDENABLE, 27u);
    EXPECT_EQ(D3DRS_LIGHTING, 137u);
    EXPECT_EQ(D3DTSS_TEXCOORDINDEX, 11u);
    EXPECT_EQ(D3DBLEND_INVSRCALPHA, 6u);
}

TEST(D3DValues, StridesAndVertexCounts) {
    EXPECT_EQ(D3DFvfStride(FVF_PNT1), 32u);
    // Position 12 bytes, diffuse colour 4 and two texture coordinate pairs of 8 each: 12 + 4 + 16
    // = 32.
    EXPECT_EQ(D3DFvfStride(FVF_PCT2), 32u);
    EXPECT_EQ(D3DFvfStride(FVF_PRC2T1), 32u);
    EXPECT_EQ(D3DFvfStride(D3DFVF_XYZ | D3DFVF_DIFFUSE), 16u);
    // A texture coordinate set has two floats unless its size bits say otherwise. With three
    // floats the stride is 12 + 12 = 24, not 20.
    EXPECT_EQ(D3DFvfStride(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0)), 24u);
    // A format without a position has no usable stride and gives 0.
    EXPECT_EQ(D3DFvfStride(D3DFVF_DIFFUSE), 0u);
    // For n primitives: a triangle list takes 3n vertices, a strip or fan n + 2, a line strip n +
    // 1, a line list 2n and a point list n. The unknown type 9 gives 0.
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_TRIANGLELIST, 4), 12u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_TRIANGLESTRIP, 2), 4u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_TRIANGLEFAN, 3), 5u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_LINESTRIP, 1), 2u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_LINELIST, 3), 6u);
    EXPECT_EQ(D3DPrimitiveVertexCount(D3DPT_POINTLIST, 7), 7u);
    EXPECT_EQ(D3DPrimitiveVertexCount(static_cast<D3DPRIMITIVETYPE>(9), 7), 0u);
}

TEST_F(RecordingDeviceTest, StartsWithTheOriginalDefaults) {
    struct Case {
        D3DRENDERSTATETYPE state;
        uint32_t value;
    };
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_LIGHTING, 1},
        {D3DRS_AMBIENT, 0},
        {D3DRS_LOCALVIEWER, 1},
        {D3DRS_ALPHABLENDENABLE, 0},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_STENCILENABLE, 0},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_STENCILMASK, 0xFFFFFFFFu},
        {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
        {D3DRS_ZWRITEENABLE, 1},
        {D3DRS_COLORVERTEX, 1},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_COLORWRITEENABLE, 0xF},
    };
    for (const Case& c : cases) {
        // A value that is no expected default, so a getter that returns D3D_OK without writing is
        // caught.
        uint32_t value = 12345;
        ASSERT_EQ(device->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    // Only stage 0 starts active: it modulates colour, while stage 1 is disabled and so ends the
    // texture chain.
    uint32_t op = 0;
    device->GetTextureStageState(0, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<uint32_t>(D3DTOP_MODULATE));
    device->GetTextureStageState(1, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, static_cast<uint32_t>(D3DTOP_DISABLE));
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &op);
    EXPECT_EQ(op, static_cast<uint32_t>(D3DTOP_SELECTARG1));
    D3DVIEWPORT8 vp{};
    device->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 640u);
    EXPECT_EQ(vp.Height, 480u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
    D3DMATERIAL8 material{};
    // Set to something other than the default, so the 0 read below proves that GetMaterial wrote
    // the field.
    material.Power = 3.0f;
    device->GetMaterial(&material);
    EXPECT_EQ(material.Power, 0.0f);
    EXPECT_EQ(material.Diffuse.r, 0.0f);
}

TEST_F(RecordingDeviceTest, RecordsCallsAndKeepsShadowState) {
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetTextureStageState(2, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->LightEnable(3, 1);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0);
    // State numbers and values appear in decimal, flags and colours in hex. The 0x3 is the target
    // flag 1 combined with the depth flag 2.
    EXPECT_EQ(setup->journal->Texts(),
              (std::vector<std::string>{"SetRenderState(137, 0)", "SetTextureStageState(2, 17, 2)",
                                        "LightEnable(3, 1)", "Clear(0, 0x3, 0xFF102030, 1, 0)"}));
    // The shadow arrays are indexed directly by the state's enum value, and by stage first for
    // texture stages.
    EXPECT_EQ(Recording()->State().renderStates[D3DRS_LIGHTING], 0u);
    EXPECT_EQ(Recording()->State().stageStates[2][D3DTSS_MINFILTER], 2u);
    D3DLIGHT8 light{};
    ASSERT_EQ(device->GetLight(3, &light), D3D_OK);  // enabling an unset light makes one
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.z, 1.0f);
    int32_t enabled = 0;
    device->GetLightEnable(3, &enabled);
    EXPECT_EQ(enabled, 1);
}

TEST_F(RecordingDeviceTest, RefusesOutOfRangeStateAndMissingLights) {
    EXPECT_EQ(device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(500), 1), D3DERR_INVALIDCALL);
    // Stages run from 0 to 7, so 8 is the first one refused.
    EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(5), nullptr),
              D3DERR_INVALIDCALL);
    D3DLIGHT8 light{};
    // No light was set or enabled here, so there is nothing to return; compare LightEnable in the
    // test above, which creates one.
    EXPECT_EQ(device->GetLight(0, &light), D3DERR_INVALIDCALL);
    // A rectangle count of 1 with no rectangle array is refused rather than read.
    EXPECT_EQ(device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

TEST_F(RecordingDeviceTest, TransformsMultiplyNewMatrixFirst) {
    const D3DMATRIX scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    const D3DMATRIX move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1);
    // The order shows in _41. The last row of scale is (0, 0, 0, 1), so scale * move keeps the 5;
    // move * scale would double it to 10.
    device->SetTransform(D3DTS_WORLD, &move);
    device->MultiplyTransform(D3DTS_WORLD, &scale);  // scale * move: scaling, then the move
    D3DMATRIX world;
    device->GetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(world._11, 2.0f);
    EXPECT_EQ(world._41, 5.0f);
}

TEST_F(RecordingDeviceTest, BuffersLockWithinTheirSizeAndStayReadable) {
    Ref<IDirect3DVertexBuffer8> vb;
    ASSERT_EQ(device->CreateVertexBuffer(96, D3DUSAGE_WRITEONLY, FVF_PCT2, D3DPOOL_SYSTEMMEM, &vb),
              D3D_OK);
    uint8_t* data = nullptr;
    // 64 + 64 = 128 runs past the 96 bytes of the buffer.
    EXPECT_EQ(vb->Lock(64, 64, &data, 0), D3DERR_INVALIDCALL);
    // In 32 bits this offset plus 32 wraps round to 16, which would seem to fit. The range check
    // has to hold without that wrap.
    EXPECT_EQ(vb->Lock(0xFFFFFFF0u, 32, &data, 0), D3DERR_INVALIDCALL);
    // Size 0 locks from the offset to the end, and the pointer returned is already at the offset,
    // so data[0] is byte 32 of the buffer.
    ASSERT_EQ(vb->Lock(32, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    data[0] = 0xAB;
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    // An Unlock needs a Lock before it; the one above has already been matched.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    // Locked from the start, the same byte is now at index 32. It can be read back although the
    // buffer was created write-only.
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    EXPECT_EQ(data[32], 0xAB);
    vb->Unlock();
    // Refused calls are journaled as well: both failed Locks and the surplus Unlock are in the
    // list. Buffers are named in the text, here VB1.
    EXPECT_EQ(setup->journal->Texts(),
              (std::vector<std::string>{"CreateVertexBuffer(96, 0x8, 0x242, 2) = VB1",
                                        "VB1.Lock(64, 64, 0x0)", "VB1.Lock(4294967280, 32, 0x0)",
                                        "VB1.Lock(32, 0, 0x2000)", "VB1.Unlock()", "VB1.Unlock()",
                                        "VB1.Lock(0, 0, 0x0)", "VB1.Unlock()"}));
}

TEST_F(RecordingDeviceTest, DrawsKeepTheirVertexBytes) {
    Ref<IDirect3DVertexBuffer8> vb;
    ASSERT_EQ(
        device->CreateVertexBuffer(4 * 32, D3DUSAGE_WRITEONLY, FVF_PRC2T1, D3DPOOL_SYSTEMMEM, &vb),
        D3D_OK);
    uint8_t* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    // Each byte holds its own offset, so the bytes kept with a draw show which part of the buffer
    // they came from.
    for (int i = 0; i < 128; ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    vb->Unlock();
    device->SetStreamSource(0, vb.p, 32);
    device->SetVertexShader(FVF_PRC2T1);
    // One strip triangle from vertex 1 uses vertices 1 to 3, which is bytes 32 to 127.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 1), D3D_OK);
    // Two triangles need four vertices, 1 to 4, but the buffer ends with vertex 3.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 2), D3DERR_INVALIDCALL);
    // The refused draw is the last entry, so this finds it and not the successful one.
    const RecordedCall* draw = setup->journal->Last("DrawPrimitive");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->text, "DrawPrimitive(5, 1, 2)");
    // The successful draw is one entry earlier; it holds 3 vertices of 32 bytes, 96 in all.
    const RecordedCall& first = setup->journal->Calls()[setup->journal->Calls().size() - 2];
    ASSERT_EQ(first.vertices.size(), 96u);
    EXPECT_EQ(first.vertices[0], 32);
    EXPECT_EQ(first.vertices[95], 127);

    const uint16_t indices[3] = {0, 2, 1};
    float verts[3][4] = {};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16,
                                             verts, 16),
              D3D_OK);
    const RecordedCall* up = setup->journal->Last("DrawIndexedPrimitiveUP");
    ASSERT_NE(up, nullptr);
    // Sizes are in bytes: three 16-bit indices make 6, and three vertices of 16 bytes make 48.
    EXPECT_EQ(up->indices.size(), 6u);
    EXPECT_EQ(up->vertices.size(), 48u);
    // The UP forms leave stream 0 unbound, as the original does.
    EXPECT_EQ(Recording()->BoundStream(), nullptr);
}

TEST_F(RecordingDeviceTest, BoundBuffersOutliveTheirCreatorsReference) {
    // A raw pointer instead of a Ref, because the test gives up its own reference halfway through.
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, FVF_PNT1, D3DPOOL_MANAGED, &vb), D3D_OK);
    device->SetStreamSource(0, vb, 32);
    EXPECT_EQ(vb->Release(), 1u);  // the device still holds it
    // The line needs two vertices of 32 bytes, exactly the 64 bytes of the buffer, which must
    // still be there to be drawn from.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, 0, 1), D3D_OK);
    // Unbinding drops the last reference, so vb must not be used after this.
    device->SetStreamSource(0, nullptr, 0);
}

TEST_F(RecordingDeviceTest, InjectedFailuresAndCooperativeScript) {
    // Injected results are queued by call name and used up one per call. D3D_OK lets a call go
    // ahead, so here the first creation works and the second fails; once the queue is empty, calls
    // behave normally.
    setup->Inject("CreateVertexBuffer", {D3D_OK, E_OUTOFMEMORY});
    setup->Inject("Lock", {D3DERR_INVALIDCALL});
    setup->Inject("Reset", {D3DERR_DEVICELOST});
    setup->cooperativeLevels = {D3D_OK, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    Ref<IDirect3DVertexBuffer8> a;
    Ref<IDirect3DVertexBuffer8> b;
    EXPECT_EQ(device->CreateVertexBuffer(32, 0, FVF_PNT1, D3DPOOL_SYSTEMMEM, &a), D3D_OK);
    EXPECT_EQ(device->CreateVertexBuffer(32, 0, FVF_PNT1, D3DPOOL_SYSTEMMEM, &b), E_OUTOFMEMORY);
    EXPECT_EQ(b.p, nullptr);
    uint8_t* data = nullptr;
    EXPECT_EQ(a->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(a->Lock(0, 0, &data, 0), D3D_OK);
    a->Unlock();
    Ref<IDirect3DIndexBuffer8> indices;
    // Six bytes hold three 16-bit indices, enough for the single triangle drawn below.
    ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &indices), D3D_OK);
    device->SetStreamSource(0, a.p, 32);
    device->SetIndices(indices.p, 0);
    setup->Inject("DrawIndexedPrimitive", {E_FAIL});
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1, 0, 1), E_FAIL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 1, 0, 1), D3D_OK);
    device->SetIndices(nullptr, 0);
    device->SetStreamSource(0, nullptr, 0);
    D3DPRESENT_PARAMETERS pp = WindowedParams();
    // The injected result is spent on this call, so the same parameters succeed on the next one.
    EXPECT_EQ(device->Reset(&pp), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // The script had three entries; after the last one the level is D3D_OK again.
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(RecordingDeviceTest, ResetRestoresDefaultState) {
    // The default is D3DCULL_CCW, so this change has to be undone by Reset for the check below to
    // pass.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DPRESENT_PARAMETERS pp = WindowedParams(D3DFMT_D16);
    pp.BackBufferWidth = 800;
    pp.BackBufferHeight = 600;
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(Recording()->State().renderStates[D3DRS_CULLMODE],
              static_cast<uint32_t>(D3DCULL_CCW));
    // The viewport takes the new back buffer size instead of staying at 640 by 480.
    EXPECT_EQ(Recording()->State().viewport.Width, 800u);
    EXPECT_EQ(Recording()->PresentParameters().AutoDepthStencilFormat, D3DFMT_D16);
}

TEST(RecordingDirect3D, CreationHonoursTheSetup) {
    // Made without the fixture, because the adapter's limits have to be in place before the device
    // is created.
    auto setup = std::make_shared<RecordingSetup>();
    setup->hardwareVertexProcessing = false;
    setup->depthFormats = {D3DFMT_D16};
    Ref<IDirect3D8> d3d;
    d3d.p = CreateRecordingDirect3D(setup);
    D3DPRESENT_PARAMETERS pp = WindowedParams(D3DFMT_D24S8);
    Ref<IDirect3DDevice8> device;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &pp, &device),
              D3DERR_NOTAVAILABLE);  // no D24S8 on this adapter
    // The depth format is now one the adapter lists, so only the request for hardware vertex
    // processing is left to cause the refusal.
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                &pp, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &pp, &device),
              D3D_OK);
    EXPECT_EQ(static_cast<RecordingDevice*>(device.p)->BehaviorFlags(),
              D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    // The two refused creations count as well as the one that worked.
    EXPECT_EQ(setup->journal->Count("D3D.CreateDevice"), 3u);
}

}  // namespace
