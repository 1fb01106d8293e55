#pragma once

// The OpenGL device's parts, shared by its source files: gl_device.cpp (creation, present,
// caps, the Direct3D object), gl_device_states.cpp (render states, transforms, lights and
// material), gl_device_textures.cpp (uploads and texture stages) and gl_device_draw.cpp (vertex
// arrays, draws and clears). Nothing outside platform/gfx includes it.

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gfx/device_base.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/memory_resources.h"
#include "platform/gfx/offered_modes.h"
#include "platform/win/window.h"

namespace gldev {

// Entry points past OpenGL 1.1, looked up once a context exists.
struct GlExtensions {
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC clientActiveTexture = nullptr;
    PFNGLSECONDARYCOLORPOINTERPROC secondaryColorPointer = nullptr;
    PFNGLBLENDEQUATIONPROC blendEquation = nullptr;
    PFNGLPROVOKINGVERTEXPROC provokingVertex = nullptr;
    PFNGLCOMPRESSEDTEXIMAGE2DPROC compressedTexImage2D = nullptr;
    // Separate stencil for the two faces (OpenGL 2.0): both or neither.
    PFNGLSTENCILOPSEPARATEPROC stencilOpSeparate = nullptr;
    PFNGLSTENCILFUNCSEPARATEPROC stencilFuncSeparate = nullptr;
    bool s3tc = false;
    // Sync objects (OpenGL 3.2 or ARB_sync), for the frames' pace; all three or none.
    PFNGLFENCESYNCPROC fenceSync = nullptr;
    PFNGLCLIENTWAITSYNCPROC clientWaitSync = nullptr;
    PFNGLDELETESYNCPROC deleteSync = nullptr;

    void Load();
};

// The multiply-add combiner, which the multiply-add family of stage operations needs.
extern bool g_bCombine3;

// ---- value mapping (gl_device_states.cpp) ----

GLenum CompareFunc(uint32_t f);
GLenum BlendFactor(uint32_t b);
GLenum StencilOp(uint32_t op);
GLenum BlendEquation(uint32_t op);
void ColorToFloats(D3DCOLOR c, GLfloat out[4]);
void ValueToFloats(const D3DCOLORVALUE& c, GLfloat out[4]);
D3DFORMAT FormatFromSdl(Uint32 format);
// The modes display 0 lists that have a size (gl_device.cpp).
std::vector<D3DDISPLAYMODE> ListedDisplayModes();

// Offsets of the parts of one vertex of a flexible vertex format.
struct VertexLayout {
    uint32_t stride = 0;
    bool rhw = false;
    int normal = -1;
    int diffuse = -1;
    int specular = -1;
    uint32_t texSets = 0;
    int texOffset[8] = {};
    int texSize[8] = {};
};

VertexLayout LayoutOf(uint32_t fvf);

void ForgetTexture(void* owner, MemoryTexture* texture);
// MemoryTexture::BackendCopy::restore of the OpenGL copies.
void RestoreTextureCopy(void* owner, MemoryTexture* texture);

// One capability as last sent to the context; unknown until the first send.
class GlSwitch {
public:
    void Set(GLenum cap, bool on) {
        const int8_t want = on ? 1 : 0;
        if (state_ != want) {
            if (on) {
                glEnable(cap);
            } else {
                glDisable(cap);
            }
            state_ = want;
        }
    }
    void Forget() { state_ = -1; }

private:
    int8_t state_ = -1;
};

// One client array as last sent: enabled or not, and where it points.
struct GlClientArray {
    int8_t enabled = -1;
    const void* pointer = nullptr;
    GLint size = 0;
    GLsizei stride = 0;
};

// Everything the device last sent to its context, so that a draw sends only what differs from
// it. A default-constructed record knows nothing: after creation and Reset every state goes
// out once.
struct GlSentState {
    static constexpr uint32_t kLights = 8;

    uint32_t renderStates[kD3DRenderStateCount] = {};
    std::bitset<kD3DRenderStateCount> known;
    GlSwitch depthTest, alphaTest, blend, cullFace, stencilTest, normalize, dither, fog,
        polygonOffset, lighting, colorMaterial, colorSum;
    int rhw = -1;  // 1 while the pixel projection is loaded
    bool viewportKnown = false;
    D3DVIEWPORT8 viewport{};
    bool projectionKnown = false;
    D3DMATRIX projection;
    bool modelviewKnown = false;  // view x world[0]
    D3DMATRIX view;
    D3DMATRIX world;
    // Lights by OpenGL slot; their positions were sent under lightView.
    bool lightsKnown = false;
    D3DMATRIX lightView;
    struct Light {
        bool enabled = false;
        D3DLIGHT8 light{};
    } lights[kLights];
    bool materialKnown = false;  // false too once vertex colours overwrote it
    D3DMATERIAL8 material{};
    bool specular = false;
    GLenum colorMaterialMode = 0;
    uint32_t activeUnit = ~0u;
    uint32_t clientUnit = ~0u;
    struct Stage {
        GlSwitch texture2d, genS, genT, genR;
        GLuint bound = ~0u;  // texture name; ~0 unknown
        bool combineKnown = false;
        uint32_t combine[9] = {};  // colour op, 3 args, alpha op, 3 args, texture factor
        uint32_t texGen = ~0u;     // the generation bits of TEXCOORDINDEX
        bool matrixKnown = false;
        D3DMATRIX matrix;
        GlClientArray coords;
    } stages[kD3DTextureStages];
    GlClientArray vertices, normals, colours, secondary;
    bool normalZero = false;   // the current normal is (0, 0, 0)
    bool colourWhite = false;  // the current colour is opaque white
};

class GlDevice : public DeviceBase {
public:
    GlDevice(PlatformWindow* window, SDL_GLContext context, const D3DPRESENT_PARAMETERS& params)
        : window_(window), context_(context), params_(params) {}

    ~GlDevice() override {
        MakeCurrent();
        if (checkedIndices_ != nullptr) {
            checkedIndices_->Release();
        }
        UnbindAll();
        for (MemoryTexture* texture : textures_) {
            // The texture outlives its copy: what was dropped comes back first.
            Restore(texture);
            const GLuint name = texture->Backend().handle;
            glDeleteTextures(1, &name);
            texture->Backend() = MemoryTexture::BackendCopy{};
        }
        if (whiteTexture_ != 0) {
            glDeleteTextures(1, &whiteTexture_);
        }
        if (lastFrame_ != nullptr) {
            ext_.deleteSync(lastFrame_);
        }
        SDL_GL_MakeCurrent(window_->Native(), nullptr);
        SDL_GL_DeleteContext(context_);
    }

    // Applies the present parameters that can change without a new context.
    HRESULT ApplyPresentParameters(const D3DPRESENT_PARAMETERS& params) {
        if (params.Windowed == 0 &&
            !GfxTakesFullScreen(ListedDisplayModes(), params.BackBufferWidth,
                                params.BackBufferHeight)) {
            return D3DERR_NOTAVAILABLE;
        }
        if (params.Windowed == 0) {
            SDL_DisplayMode wanted{};
            wanted.w = static_cast<int>(params.BackBufferWidth);
            wanted.h = static_cast<int>(params.BackBufferHeight);
            SDL_DisplayMode closest{};
            if (SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr) {
                SDL_SetWindowDisplayMode(window_->Native(), &closest);
            }
            int oldWidth = 0;
            int oldHeight = 0;
            window_->GetClientSize(&oldWidth, &oldHeight);
            window_->SetClientSize(wanted.w, wanted.h);
            if (FAILED(window_->SetFullscreen(true))) {
                // This device is never lost, so nothing else would give the window its size back.
                window_->SetClientSize(oldWidth, oldHeight);
                return D3DERR_INVALIDCALL;
            }
        } else if (window_->IsFullscreen()) {
            if (FAILED(window_->SetFullscreen(false))) {
                return D3DERR_INVALIDCALL;
            }
        }
        const bool vsync = params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_ONE ||
                           (params.Windowed == 0 &&
                            params.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_DEFAULT);
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(window_->Native(), &w, &h);
        width_ = params.BackBufferWidth != 0 ? params.BackBufferWidth : static_cast<uint32_t>(w);
        height_ = params.BackBufferHeight != 0 ? params.BackBufferHeight : static_cast<uint32_t>(h);
        width_ = std::max<uint32_t>(width_, 1);
        height_ = std::max<uint32_t>(height_, 1);
        params_ = params;
        return D3D_OK;
    }

    // The context's buffers decide the depth format: D24S8 asked of a context without stencil
    // bits becomes D24X8 or D16, written back to the caller's parameters, so the stencil
    // passes see that there is no stencil.
    HRESULT Init(D3DPRESENT_PARAMETERS* callerParams) {
        MakeCurrent();
        ext_.Load();
        glGetIntegerv(GL_DEPTH_BITS, &depthBits_);
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits_);
        glGetIntegerv(GL_SAMPLES, &samples_);
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        textureUnits_ = static_cast<uint32_t>(std::clamp<GLint>(units, 1, kD3DTextureStages));
        if (ext_.activeTexture == nullptr || ext_.clientActiveTexture == nullptr) {
            textureUnits_ = 1;
        }
        if (params_.EnableAutoDepthStencil && params_.AutoDepthStencilFormat == D3DFMT_D24S8 &&
            stencilBits_ < 8) {
            params_.AutoDepthStencilFormat = depthBits_ >= 24 ? D3DFMT_D24X8 : D3DFMT_D16;
            callerParams->AutoDepthStencilFormat = params_.AutoDepthStencilFormat;
        }
        if (FAILED(CheckDepthFormat(params_))) {
            return D3DERR_NOTAVAILABLE;
        }
        const HRESULT hr = ApplyPresentParameters(params_);
        if (FAILED(hr)) {
            return hr;
        }
        SetFixedGlState();
        glGetIntegerv(GL_MAX_LIGHTS, &maxLights_);
        maxLights_ = std::clamp<GLint>(maxLights_, 0, GlSentState::kLights);
        state_.SetDefaults(width_, height_, params_.EnableAutoDepthStencil != 0);
        dirty_ = kDirtyAll;
        sent_ = GlSentState{};
        return D3D_OK;
    }

    HRESULT CheckDepthFormat(const D3DPRESENT_PARAMETERS& params) const {
        if (!params.EnableAutoDepthStencil) {
            return D3D_OK;
        }
        switch (params.AutoDepthStencilFormat) {
            case D3DFMT_D16:
            case D3DFMT_D16_LOCKABLE:
                return depthBits_ >= 16 ? D3D_OK : D3DERR_NOTAVAILABLE;
            case D3DFMT_D24X8:
            case D3DFMT_D32:
                return depthBits_ >= 24 ? D3D_OK : D3DERR_NOTAVAILABLE;
            case D3DFMT_D24S8:
                return depthBits_ >= 24 && stencilBits_ >= 8 ? D3D_OK : D3DERR_NOTAVAILABLE;
            default:
                return D3DERR_NOTAVAILABLE;
        }
    }

    void SurfaceInfo(GfxSurfaceInfo* info) const {
        *info = {width_, height_, depthBits_, stencilBits_, samples_};
    }

    HRESULT ReadBack(uint32_t x, uint32_t y, uint32_t w, uint32_t h, std::vector<uint32_t>* out) {
        if (out == nullptr || w == 0 || h == 0 || x >= width_ || y >= height_ || w > width_ - x ||
            h > height_ - y) {
            return D3DERR_INVALIDCALL;
        }
        MakeCurrent();
        std::vector<uint32_t> rows(static_cast<size_t>(w) * h);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(static_cast<GLint>(x), static_cast<GLint>(height_ - y - h),
                     static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        out->resize(rows.size());
        for (uint32_t row = 0; row < h; ++row) {
            std::memcpy(out->data() + static_cast<size_t>(row) * w,
                        rows.data() + static_cast<size_t>(h - 1 - row) * w, w * sizeof(uint32_t));
        }
        return glGetError() == GL_NO_ERROR ? D3D_OK : E_FAIL;
    }

    void Activate() { MakeCurrent(); }
    void SetTap(GfxTap tap) { tap_ = std::move(tap); }

    // Gives the dropped levels of a texture of this device back from its copy.
    void Restore(MemoryTexture* texture);

    void Forget(MemoryTexture* texture) {
        MakeCurrent();
        const GLuint name = texture->Backend().handle;
        glDeleteTextures(1, &name);
        textures_.erase(std::remove(textures_.begin(), textures_.end(), texture), textures_.end());
        // Deleting unbinds it, and the name may come back for another texture.
        for (GlSentState::Stage& stage : sent_.stages) {
            if (stage.bound == name) {
                stage.bound = ~0u;
            }
        }
        dirty_ |= kDirtyTextures;
    }

    // ---- IDirect3DDevice8 ----

    HRESULT TestCooperativeLevel() override { return D3D_OK; }

    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;

    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override {
        if (mode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        if (params_.Windowed == 0) {
            *mode = {width_, height_, 0, params_.BackBufferFormat};
            return D3D_OK;
        }
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
            return D3DERR_NOTAVAILABLE;
        }
        *mode = {static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h), 0,
                 FormatFromSdl(desktop.format)};
        return D3D_OK;
    }

    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
        if (params == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        if (params->EnableAutoDepthStencil && params->AutoDepthStencilFormat == D3DFMT_D24S8 &&
            stencilBits_ < 8) {
            params->AutoDepthStencilFormat = depthBits_ >= 24 ? D3DFMT_D24X8 : D3DFMT_D16;
        }
        if (FAILED(CheckDepthFormat(*params))) {
            return D3DERR_INVALIDCALL;
        }
        MakeCurrent();
        const HRESULT hr = ApplyPresentParameters(*params);
        if (FAILED(hr)) {
            return hr;
        }
        UnbindAll();
        state_.SetDefaults(width_, height_, params_.EnableAutoDepthStencil != 0);
        dirty_ = kDirtyAll;
        sent_ = GlSentState{};
        return D3D_OK;
    }

    HRESULT Present(const D3DRECT*, const D3DRECT*, PlatformWindow*, const void*) override {
        if (inScene_) {
            return D3DERR_INVALIDCALL;
        }
        MakeCurrent();
        SDL_GL_SwapWindow(window_->Native());
        PaceFrames();
        return D3D_OK;
    }

    HRESULT BeginScene() override {
        if (inScene_) {
            return D3DERR_INVALIDCALL;
        }
        inScene_ = true;
        return D3D_OK;
    }

    HRESULT EndScene() override {
        if (!inScene_) {
            return D3DERR_INVALIDCALL;
        }
        inScene_ = false;
        glFlush();
        return D3D_OK;
    }

    HRESULT Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z,
                  uint32_t stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                          uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t numVertices,
                                   uint32_t primitiveCount, const void* indices,
                                   D3DFORMAT indexFormat, const void* vertices,
                                   uint32_t stride) override;

private:
    void MakeCurrent() {
        if (SDL_GL_GetCurrentContext() != context_) {
            SDL_GL_MakeCurrent(window_->Native(), context_);
        }
    }

    void SetFixedGlState() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        glFrontFace(GL_CW);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
        glEnableClientState(GL_VERTEX_ARRAY);
        if (ext_.provokingVertex != nullptr) {
            ext_.provokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes vertex 0
        }
    }

    // Whether any of the render states differs from what was last sent; records them as sent.
    bool Changed(std::initializer_list<uint32_t> states) {
        bool changed = false;
        for (uint32_t s : states) {
            if (!sent_.known[s] || sent_.renderStates[s] != state_.renderStates[s]) {
                sent_.renderStates[s] = state_.renderStates[s];
                sent_.known[s] = true;
                changed = true;
            }
        }
        return changed;
    }
    void ApplyRenderStates();
    void ApplyStencilStates();
    void ApplyFog();
    void ApplyViewport(bool rhw);
    void ApplyTransformsAndLights(bool rhw);
    void ApplyLights(bool viewChanged);
    void ApplyMaterial(const VertexLayout& layout, bool lit);
    void ApplyTextures(const VertexLayout& layout);
    void ApplyStage(uint32_t stage, const VertexLayout& layout);
    void ApplyCombine(uint32_t stage);
    void ApplyTexGen(uint32_t stage);
    void ApplyTextureMatrix(uint32_t stage, const VertexLayout& layout);
    void DisableStage(uint32_t stage);
    void SelectUnit(uint32_t stage);
    void SelectClientUnit(uint32_t stage);
    void BindName(uint32_t stage, GLuint name);
    void SetSampler(MemoryTexture* texture, const uint32_t* ts);
    // The largest index a draw reads, kept for the last index range of a buffer that has not
    // been locked since.
    uint32_t LargestIndex(const MemoryIndexBuffer* ib, uint32_t startIndex, uint32_t count);
    // Stage set-up depends on the stage states, the bindings, the texture matrices, the vertex
    // format and the texture contents.
    bool TexturesNeedApplying(const VertexLayout& layout) {
        bool needed =
            (dirty_ & (kDirtyTextures | kDirtyStages | kDirtyTransforms | kDirtyRenderStates)) !=
                0 ||
            state_.vertexShader != appliedFvf_;
        for (int stage = 0; stage < stagesInUse_ && !needed; ++stage) {
            MemoryTexture* texture = dynamic_cast<MemoryTexture*>(BoundTexture(stage));
            needed = texture != nullptr && texture->Backend().version != texture->Version();
        }
        (void)layout;
        appliedFvf_ = state_.vertexShader;
        return needed;
    }
    // A software renderer draws a frame after Present has returned, and the swap of an
    // offscreen surface does not wait for it: a fast frame loop would queue frame after frame,
    // each with the driver's copies of its vertices, at a cost of a hundred megabytes and more.
    // So Present waits until the frame before this one is drawn, as Direct3D drivers let the
    // program run ahead by a frame or two.
    void PaceFrames();
    // Sends the texture's levels from its level of detail on when its version moved, then drops
    // their memory copy where the copy holds them exactly (gl_texels.h) and the texture may
    // drop them.
    void UploadTexture(uint32_t stage, MemoryTexture* texture);
    // A texture whose copy another device holds: that device gives it up.
    void TakeOver(MemoryTexture* texture);
    void DropUploadedLevels(MemoryTexture* texture);
    // Fills the dropped levels from the copy bound on the active unit.
    void ReadBackLevels(MemoryTexture* texture);
    void BindWhiteTexture(uint32_t stage);
    void SetClientArray(GlClientArray* sent, GLenum array, bool on);
    void SetArrays(const VertexLayout& layout, const uint8_t* base, uint32_t stride);
    HRESULT Draw(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint8_t* vertices,
                 uint32_t stride, uint32_t vertexCount, const void* indices, uint32_t indexSize);

    PlatformWindow* window_;
    SDL_GLContext context_;
    D3DPRESENT_PARAMETERS params_;
    GlExtensions ext_;
    uint32_t width_ = 1;
    uint32_t height_ = 1;
    GLint depthBits_ = 0;
    GLint stencilBits_ = 0;
    GLint samples_ = 0;
    uint32_t textureUnits_ = 1;
    std::vector<MemoryTexture*> textures_;  // those with an OpenGL copy
    GLuint whiteTexture_ = 0;  // what a stage without a texture reads: one opaque white texel
    std::vector<float> rhwScratch_;
    int stagesInUse_ = 0;
    uint32_t appliedFvf_ = ~0u;
    GLint maxLights_ = 8;
    GlSentState sent_;
    // The last index range checked: buffer (held), its version, start, count and largest index.
    IDirect3DIndexBuffer8* checkedIndices_ = nullptr;
    uint64_t checkedVersion_ = 0;
    uint32_t checkedStart_ = 0;
    uint32_t checkedCount_ = 0;
    uint32_t checkedLargest_ = 0;
    GfxTap tap_;                  // sees every draw and clear before it is sent (GfxSetTap)
    GLsync lastFrame_ = nullptr;  // the fence after the last frame presented (PaceFrames)
};

}  // namespace gldev
