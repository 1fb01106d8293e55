#pragma once

// The OpenGL device's parts, shared by its source files: gl_device.cpp (creation, present,
// caps, the Direct3D object), gl_device_states.cpp (render states, transforms, lights and
// material), gl_device_textures.cpp (uploads and texture stages) and gl_device_draw.cpp (vertex
// arrays, draws and clears). Nothing outside platform/gfx includes it.

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gfx/device_base.h"
#include "platform/gfx/gl_device.h"
#include "platform/gfx/memory_resources.h"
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
    bool s3tc = false;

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

class GlDevice : public DeviceBase {
public:
    GlDevice(PlatformWindow* window, SDL_GLContext context, const D3DPRESENT_PARAMETERS& params)
        : window_(window), context_(context), params_(params) {}

    ~GlDevice() override {
        MakeCurrent();
        UnbindAll();
        for (MemoryTexture* texture : textures_) {
            const GLuint name = texture->Backend().handle;
            glDeleteTextures(1, &name);
            texture->Backend() = MemoryTexture::BackendCopy{};
        }
        if (whiteTexture_ != 0) {
            glDeleteTextures(1, &whiteTexture_);
        }
        SDL_GL_MakeCurrent(window_->Native(), nullptr);
        SDL_GL_DeleteContext(context_);
    }

    // Applies the present parameters that can change without a new context.
    HRESULT ApplyPresentParameters(const D3DPRESENT_PARAMETERS& params) {
        if (params.Windowed == 0) {
            SDL_DisplayMode wanted{};
            wanted.w = static_cast<int>(params.BackBufferWidth);
            wanted.h = static_cast<int>(params.BackBufferHeight);
            SDL_DisplayMode closest{};
            if (SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr) {
                SDL_SetWindowDisplayMode(window_->Native(), &closest);
            }
            window_->SetClientSize(wanted.w, wanted.h);
            if (FAILED(window_->SetFullscreen(true))) {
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
        state_.SetDefaults(width_, height_, params_.EnableAutoDepthStencil != 0);
        dirty_ = kDirtyAll;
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

    void Forget(MemoryTexture* texture) {
        MakeCurrent();
        const GLuint name = texture->Backend().handle;
        glDeleteTextures(1, &name);
        textures_.erase(std::remove(textures_.begin(), textures_.end(), texture), textures_.end());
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
        return D3D_OK;
    }

    HRESULT Present(const D3DRECT*, const D3DRECT*, PlatformWindow*, const void*) override {
        if (inScene_) {
            return D3DERR_INVALIDCALL;
        }
        MakeCurrent();
        SDL_GL_SwapWindow(window_->Native());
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

    void ApplyRenderStates();
    void ApplyViewport(bool rhw);
    void ApplyTransformsAndLights(bool rhw);
    void ApplyLights();
    void ApplyMaterial(const VertexLayout& layout, bool lit);
    void ApplyTextures(const VertexLayout& layout);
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
    void UploadTexture(MemoryTexture* texture);
    void BindWhiteTexture();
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
    int appliedRhw_ = -1;  // 1 when the last draw used the pixel projection, -1 before any
    uint32_t appliedMaterialKey_ = ~0u;
};

}  // namespace gldev
