/*
 * Keeps a device's state in memory: setters validate, store the value in DeviceState or a binding
 * slot and, for the groups that have one, raise a dirty bit; getters read the same storage back.
 * Nothing here draws or clears those bits, which is left to the derived device. Bound textures and
 * buffers are held by reference count, with Rebind as the one place where a binding changes.
 * Resources come from the memory classes, and the two range checks let a draw call test the bound
 * buffers before reading them.
 */
#include "platform/gfx/device_base.h"

#include "platform/gfx/memory_resources.h"

namespace {

D3DMATRIX Identity() {
    return D3DMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The light a LightEnable of a never-set index makes: white, directional, along +z.
D3DLIGHT8 DefaultLight() {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE(1.0f, 1.0f, 1.0f, 0.0f);
    light.Specular = D3DCOLORVALUE(0.0f, 0.0f, 0.0f, 0.0f);
    light.Ambient = D3DCOLORVALUE(0.0f, 0.0f, 0.0f, 0.0f);
    light.Position = D3DVECTOR(0.0f, 0.0f, 0.0f);
    light.Direction = D3DVECTOR(0.0f, 0.0f, 1.0f);
    return light;
}

// Swaps a counted binding. The new object gains its reference before the old one loses its own:
// when both are the same object with a count of 1, the other order would destroy it while it is
// being bound. A null value just unbinds.
template <class T>
void Rebind(T*& slot, T* value) {
    if (value != nullptr) {
        value->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = value;
}

}  // namespace

// Builds the product in a local, so the result may be assigned over either input, as
// MultiplyTransform does. The left matrix acts first: with a scaling x by 2 and b moving it by 3,
// x = 1 becomes 2 and then 5.
D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
        }
    }
    return out;
}

// Resets the stored state only. Bindings and the dirty mask belong to DeviceBase and are not
// touched, so a device calling this later has to deal with those itself.
void DeviceState::SetDefaults(uint32_t width, uint32_t height, bool autoDepthStencil) {
    // Zero is the default of every state not named below, among them alpha blending, stencil, fog
    // and ambient light.
    for (uint32_t& v : renderStates) {
        v = 0;
    }
    uint32_t* rs = renderStates;
    rs[D3DRS_ZENABLE] = autoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Direct3D 8 passes float states as their bit pattern in a 32-bit value, 1.0 being 0x3F800000,
    // so they go through FloatToDword instead of a plain conversion.
    rs[D3DRS_FOGSTART] = FloatToDword(0.0f);
    rs[D3DRS_FOGEND] = FloatToDword(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatToDword(1.0f);
    rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = FloatToDword(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = FloatToDword(0.0f);
    rs[D3DRS_POINTSCALE_A] = FloatToDword(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    rs[D3DRS_POINTSIZE_MAX] = FloatToDword(64.0f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_CCW_STENCILFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;

    for (uint32_t stage = 0; stage < kD3DTextureStages; ++stage) {
        uint32_t* ts = stageStates[stage];
        for (uint32_t i = 0; i < kD3DStageStateCount; ++i) {
            ts[i] = 0;
        }
        // Only stage 0 is active. A disabled colour operation ends the texture cascade, so stages
        // 1 and up do nothing until they are set.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts out reading the texture coordinate set of its own number.
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_MAXANISOTROPY] = 1;
        ts[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }

    view = Identity();
    projection = Identity();
    for (D3DMATRIX& m : world) {
        m = Identity();
    }
    for (D3DMATRIX& m : texture) {
        m = Identity();
    }
    material = D3DMATERIAL8{};
    viewport = D3DVIEWPORT8{0, 0, width, height, 0.0f, 1.0f};
    // Enabled lights go as well: afterwards every index counts as never set.
    lights.clear();
    vertexShader = 0;
}

// Maps a transform state to its matrix, D3DTS_TEXTURE2 to texture[2] for instance. The pointer
// leads into this object, and writing through it raises no dirty bit, so the caller has to do
// that.
D3DMATRIX* DeviceState::Transform(D3DTRANSFORMSTATETYPE state) {
    if (state == D3DTS_VIEW) {
        return &view;
    }
    if (state == D3DTS_PROJECTION) {
        return &projection;
    }
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) {
        return &texture[state - D3DTS_TEXTURE0];
    }
    if (state >= D3DTS_WORLD && state <= D3DTS_WORLD3) {
        return &world[state - D3DTS_WORLD];
    }
    return nullptr;
}

// The slots own references, so without this the bound objects would never reach a count of zero.
DeviceBase::~DeviceBase() {
    UnbindAll();
}

void DeviceBase::UnbindAll() {
    for (IDirect3DBaseTexture8*& t : textures_) {
        // The template argument is spelled out because T cannot be deduced from a bare nullptr.
        Rebind<IDirect3DBaseTexture8>(t, nullptr);
    }
    Rebind<IDirect3DVertexBuffer8>(stream_, nullptr);
    Rebind<IDirect3DIndexBuffer8>(indices_, nullptr);
    streamStride_ = 0;
    baseVertexIndex_ = 0;
    // The mask has a bit for textures but none for the stream or the indices.
    dirty_ |= kDirtyTextures;
}

// A refused call changes neither the matrix nor the dirty mask. An accepted one marks the group
// even if the matrix is equal to the old one.
HRESULT DeviceBase::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = state_.Transform(state);
    if (slot == nullptr || matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *slot = *matrix;
    dirty_ |= kDirtyTransforms;
    return D3D_OK;
}

HRESULT DeviceBase::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    D3DMATRIX* slot = state_.Transform(state);
    if (slot == nullptr || matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *matrix = *slot;
    return D3D_OK;
}

HRESULT DeviceBase::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = state_.Transform(state);
    if (slot == nullptr || matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The new matrix comes first, as the original does: M' = M * current.
    *slot = MultiplyMatrices(*matrix, *slot);
    dirty_ |= kDirtyTransforms;
    return D3D_OK;
}

HRESULT DeviceBase::SetViewport(const D3DVIEWPORT8* viewport) {
    // The depth test is written as a negated condition so that a NaN in MinZ or MaxZ is refused
    // too, since comparisons with NaN are false. MinZ equal to MaxZ is allowed.
    if (viewport == nullptr || viewport->Width == 0 || viewport->Height == 0 ||
        !(viewport->MinZ >= 0.0f && viewport->MaxZ <= 1.0f && viewport->MinZ <= viewport->MaxZ)) {
        return D3DERR_INVALIDCALL;
    }
    state_.viewport = *viewport;
    dirty_ |= kDirtyViewport;
    return D3D_OK;
}

HRESULT DeviceBase::GetViewport(D3DVIEWPORT8* viewport) {
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT DeviceBase::SetMaterial(const D3DMATERIAL8* material) {
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    state_.material = *material;
    dirty_ |= kDirtyMaterial;
    return D3D_OK;
}

HRESULT DeviceBase::GetMaterial(D3DMATERIAL8* material) {
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *material = state_.material;
    return D3D_OK;
}

HRESULT DeviceBase::SetLight(uint32_t index, const D3DLIGHT8* light) {
    // The comparison relies on point, spot and directional being consecutive values.
    if (light == nullptr || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
        return D3DERR_INVALIDCALL;
    }
    auto found = state_.lights.find(index);
    if (found == state_.lights.end()) {
        // A new light starts disabled, while replacing an existing one keeps its enabled flag.
        // Setting and enabling can therefore come in either order.
        state_.lights.emplace(index, DeviceState::LightSlot{*light, false});
    } else {
        found->second.light = *light;
    }
    dirty_ |= kDirtyLights;
    return D3D_OK;
}

HRESULT DeviceBase::GetLight(uint32_t index, D3DLIGHT8* light) {
    auto found = state_.lights.find(index);
    if (light == nullptr || found == state_.lights.end()) {
        return D3DERR_INVALIDCALL;
    }
    *light = found->second.light;
    return D3D_OK;
}

// Enabling or disabling an index that was never set creates its slot with the default light, so
// GetLight and GetLightEnable succeed for it from then on.
HRESULT DeviceBase::LightEnable(uint32_t index, int32_t enable) {
    auto found = state_.lights.find(index);
    if (found == state_.lights.end()) {
        found = state_.lights.emplace(index, DeviceState::LightSlot{DefaultLight(), false}).first;
    }
    found->second.enabled = enable != 0;
    dirty_ |= kDirtyLights;
    return D3D_OK;
}

HRESULT DeviceBase::GetLightEnable(uint32_t index, int32_t* enable) {
    auto found = state_.lights.find(index);
    if (enable == nullptr || found == state_.lights.end()) {
        return D3DERR_INVALIDCALL;
    }
    *enable = found->second.enabled ? 1 : 0;
    return D3D_OK;
}

// Only the index is checked, as it guards the array; the value is stored as given.
HRESULT DeviceBase::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    if (state >= kD3DRenderStateCount) {
        return D3DERR_INVALIDCALL;
    }
    state_.renderStates[state] = value;
    dirty_ |= kDirtyRenderStates;
    return D3D_OK;
}

HRESULT DeviceBase::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) {
    if (state >= kD3DRenderStateCount || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = state_.renderStates[state];
    return D3D_OK;
}

// Null unbinds the stage. The slot keeps its own reference, so the caller may release its texture
// right after the call.
HRESULT DeviceBase::SetTexture(uint32_t stage, IDirect3DBaseTexture8* texture) {
    if (stage >= kD3DTextureStages) {
        return D3DERR_INVALIDCALL;
    }
    Rebind(textures_[stage], texture);
    dirty_ |= kDirtyTextures;
    return D3D_OK;
}

HRESULT DeviceBase::GetTexture(uint32_t stage, IDirect3DBaseTexture8** texture) {
    if (stage >= kD3DTextureStages || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = textures_[stage];
    // The caller gets a reference of its own and must release it. An empty stage gives null and
    // still succeeds.
    if (*texture != nullptr) {
        (*texture)->AddRef();
    }
    return D3D_OK;
}

HRESULT DeviceBase::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         uint32_t value) {
    if (stage >= kD3DTextureStages || type >= kD3DStageStateCount) {
        return D3DERR_INVALIDCALL;
    }
    state_.stageStates[stage][type] = value;
    dirty_ |= kDirtyStages;
    return D3D_OK;
}

HRESULT DeviceBase::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                         uint32_t* value) {
    if (stage >= kD3DTextureStages || type >= kD3DStageStateCount || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = state_.stageStates[stage][type];
    return D3D_OK;
}

// The handle is taken as a vertex format. One for which D3DFvfStride gives 0 is refused, and the
// previous format stays. No dirty bit records the change.
HRESULT DeviceBase::SetVertexShader(uint32_t handle) {
    if (D3DFvfStride(handle) == 0) {
        return D3DERR_INVALIDCALL;
    }
    state_.vertexShader = handle;
    return D3D_OK;
}

HRESULT DeviceBase::GetVertexShader(uint32_t* handle) {
    if (handle == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *handle = state_.vertexShader;
    return D3D_OK;
}

// Only stream 0 exists. The stride is stored unchecked, because unbinding passes 0;
// CheckStreamRange refuses a zero stride when it is used.
HRESULT DeviceBase::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer8* buffer,
                                    uint32_t stride) {
    if (stream != 0) {
        return D3DERR_INVALIDCALL;
    }
    Rebind(stream_, buffer);
    streamStride_ = stride;
    return D3D_OK;
}

HRESULT DeviceBase::GetStreamSource(uint32_t stream, IDirect3DVertexBuffer8** buffer,
                                    uint32_t* stride) {
    if (stream != 0 || buffer == nullptr || stride == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = stream_;
    // As with GetTexture, the returned buffer carries a reference that the caller has to release.
    if (stream_ != nullptr) {
        stream_->AddRef();
    }
    *stride = streamStride_;
    return D3D_OK;
}

HRESULT DeviceBase::SetIndices(IDirect3DIndexBuffer8* buffer, uint32_t baseVertexIndex) {
    Rebind(indices_, buffer);
    baseVertexIndex_ = baseVertexIndex;
    return D3D_OK;
}

HRESULT DeviceBase::GetIndices(IDirect3DIndexBuffer8** buffer, uint32_t* baseVertexIndex) {
    if (buffer == nullptr || baseVertexIndex == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = indices_;
    if (indices_ != nullptr) {
        indices_->AddRef();
    }
    *baseVertexIndex = baseVertexIndex_;
    return D3D_OK;
}

// Refused arguments leave *texture untouched, while a failed allocation sets it to null. The
// buffer creators below work the same way.
HRESULT DeviceBase::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
    if (texture == nullptr || width == 0 || height == 0 ||
        !MemoryTexture::FormatSupported(format)) {
        return D3DERR_INVALIDCALL;
    }
    *texture = MemoryTexture::Create(width, height, levels, usage, format, pool);
    return *texture != nullptr ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT DeviceBase::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
    if (buffer == nullptr || length == 0) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = MemoryVertexBuffer::Create(length, usage, fvf, pool);
    return *buffer != nullptr ? D3D_OK : E_OUTOFMEMORY;
}

// Since only the two index formats get through, CheckIndexRange can take anything other than
// INDEX32 as 2 bytes wide.
HRESULT DeviceBase::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DIndexBuffer8** buffer) {
    if (buffer == nullptr || length == 0 ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    *buffer = MemoryIndexBuffer::Create(length, usage, format, pool);
    return *buffer != nullptr ? D3D_OK : E_OUTOFMEMORY;
}

// Tests that the vertices lie wholly inside the bound buffer. With a stride of 32 and 1152 bytes,
// 36 vertices from 0 end exactly at 1152 and pass; from vertex 1 they end at 1184 and are refused.
// The base vertex index is not added here.
HRESULT DeviceBase::CheckStreamRange(uint32_t firstVertex, uint32_t vertexCount) const {
    if (stream_ == nullptr || streamStride_ == 0 || vertexCount == 0) {
        return D3DERR_INVALIDCALL;
    }
    D3DVERTEXBUFFER_DESC desc{};
    if (FAILED(stream_->GetDesc(&desc))) {
        return D3DERR_INVALIDCALL;
    }
    // Widened before the addition, so a large first vertex cannot wrap round at 32 bits and look
    // like a small one.
    const uint64_t end = (static_cast<uint64_t>(firstVertex) + vertexCount) * streamStride_;
    return end <= desc.Size ? D3D_OK : D3DERR_INVALIDCALL;
}

// Covers the index bytes only and does not read the index values. Thirty 16-bit indices from index
// 6 need (6 + 30) * 2 = 72 bytes.
HRESULT DeviceBase::CheckIndexRange(uint32_t startIndex, uint32_t indexCount) const {
    if (indices_ == nullptr || indexCount == 0) {
        return D3DERR_INVALIDCALL;
    }
    D3DINDEXBUFFER_DESC desc{};
    if (FAILED(indices_->GetDesc(&desc))) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t size = desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    const uint64_t end = (static_cast<uint64_t>(startIndex) + indexCount) * size;
    return end <= desc.Size ? D3D_OK : D3DERR_INVALIDCALL;
}
