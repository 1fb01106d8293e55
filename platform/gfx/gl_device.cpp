#include "platform/gfx/gl_device.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gfx/device_base.h"
#include "platform/gfx/memory_resources.h"
#include "platform/win/window.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace {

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
bool g_bCombine3 = false;

void GlExtensions::Load() {
    activeTexture =
        reinterpret_cast<PFNGLACTIVETEXTUREPROC>(SDL_GL_GetProcAddress("glActiveTexture"));
    clientActiveTexture = reinterpret_cast<PFNGLCLIENTACTIVETEXTUREARBPROC>(
        SDL_GL_GetProcAddress("glClientActiveTexture"));
    secondaryColorPointer = reinterpret_cast<PFNGLSECONDARYCOLORPOINTERPROC>(
        SDL_GL_GetProcAddress("glSecondaryColorPointer"));
    blendEquation =
        reinterpret_cast<PFNGLBLENDEQUATIONPROC>(SDL_GL_GetProcAddress("glBlendEquation"));
    if (SDL_GL_ExtensionSupported("GL_ARB_provoking_vertex") ||
        SDL_GL_ExtensionSupported("GL_EXT_provoking_vertex")) {
        provokingVertex =
            reinterpret_cast<PFNGLPROVOKINGVERTEXPROC>(SDL_GL_GetProcAddress("glProvokingVertex"));
    }
    compressedTexImage2D = reinterpret_cast<PFNGLCOMPRESSEDTEXIMAGE2DPROC>(
        SDL_GL_GetProcAddress("glCompressedTexImage2D"));
    s3tc = compressedTexImage2D != nullptr &&
           SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc");
    g_bCombine3 = SDL_GL_ExtensionSupported("GL_ATI_texture_env_combine3") == SDL_TRUE;
}

// ---- value mapping ----

GLenum CompareFunc(uint32_t f) {
    switch (f) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum BlendFactor(uint32_t b) {
    switch (b) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

GLenum StencilOp(uint32_t op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLenum BlendEquation(uint32_t op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLE_FAN;
    }
}

void ColorToFloats(D3DCOLOR c, GLfloat out[4]) {
    out[0] = static_cast<GLfloat>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<GLfloat>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<GLfloat>(c & 0xFF) / 255.0f;
    out[3] = static_cast<GLfloat>((c >> 24) & 0xFF) / 255.0f;
}

void ValueToFloats(const D3DCOLORVALUE& c, GLfloat out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

D3DFORMAT FormatFromSdl(Uint32 format) {
    switch (format) {
        case SDL_PIXELFORMAT_ARGB8888:
            return D3DFMT_A8R8G8B8;
        case SDL_PIXELFORMAT_RGB565:
            return D3DFMT_R5G6B5;
        case SDL_PIXELFORMAT_RGB555:
            return D3DFMT_X1R5G5B5;
        case SDL_PIXELFORMAT_ARGB1555:
            return D3DFMT_A1R5G5B5;
        case SDL_PIXELFORMAT_ARGB4444:
            return D3DFMT_A4R4G4B4;
        case SDL_PIXELFORMAT_RGB444:
            return D3DFMT_X4R4G4B4;
        case SDL_PIXELFORMAT_RGB24:
            return D3DFMT_R8G8B8;
        default:
            return D3DFMT_X8R8G8B8;
    }
}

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

VertexLayout LayoutOf(uint32_t fvf) {
    VertexLayout l;
    uint32_t at = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ:
            at = 12;
            break;
        case D3DFVF_XYZRHW:
            at = 16;
            l.rhw = true;
            break;
        case D3DFVF_XYZB1:
            at = 16;
            break;
        case D3DFVF_XYZB2:
            at = 20;
            break;
        case D3DFVF_XYZB3:
            at = 24;
            break;
        case D3DFVF_XYZB4:
            at = 28;
            break;
        case D3DFVF_XYZB5:
            at = 32;
            break;
        default:
            return l;
    }
    if (fvf & D3DFVF_NORMAL) {
        l.normal = static_cast<int>(at);
        at += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        at += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = static_cast<int>(at);
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = static_cast<int>(at);
        at += 4;
    }
    l.texSets = std::min<uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (uint32_t i = 0; i < l.texSets; ++i) {
        static const int kSizes[4] = {2, 3, 4, 1};
        l.texSize[i] = kSizes[(fvf >> (i * 2 + 16)) & 3];
        l.texOffset[i] = static_cast<int>(at);
        at += static_cast<uint32_t>(l.texSize[i]) * 4;
    }
    l.stride = at;
    return l;
}

class GlDevice;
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

void ForgetTexture(void* owner, MemoryTexture* texture) {
    static_cast<GlDevice*>(owner)->Forget(texture);
}

HRESULT GlDevice::GetDeviceCaps(D3DCAPS8* caps) {
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = D3DCAPS8{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    GLint size = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    caps->MaxTextureWidth = static_cast<uint32_t>(size);
    caps->MaxTextureHeight = static_cast<uint32_t>(size);
    caps->MaxTextureRepeat = 8192;
    caps->MaxTextureAspectRatio = static_cast<uint32_t>(size);
    caps->MaxAnisotropy = 1;
    caps->MaxVertexW = 1e10f;
    caps->MaxTextureBlendStages = textureUnits_;
    caps->MaxSimultaneousTextures = textureUnits_;
    GLint lights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &lights);
    caps->MaxActiveLights = static_cast<uint32_t>(lights);
    caps->MaxPointSize = 64.0f;
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 255;
    caps->VertexShaderVersion = D3DVS_VERSION(0, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(0, 0);
    return D3D_OK;
}

void GlDevice::ApplyRenderStates() {
    const uint32_t* rs = state_.renderStates;
    const bool depth = params_.EnableAutoDepthStencil != 0 && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));

    static const GLenum kFill[4] = {GL_FILL, GL_POINT, GL_LINE, GL_FILL};
    glPolygonMode(GL_FRONT_AND_BACK, kFill[rs[D3DRS_FILLMODE] <= 3 ? rs[D3DRS_FILLMODE] : 0]);
    glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);

    if (rs[D3DRS_ALPHATESTENABLE]) {
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]),
                static_cast<GLfloat>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]);
    GLenum dst = BlendFactor(rs[D3DRS_DESTBLEND]);
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
        src = GL_SRC_ALPHA;
        dst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
        src = GL_ONE_MINUS_SRC_ALPHA;
        dst = GL_SRC_ALPHA;
    }
    glBlendFunc(src, dst);
    if (ext_.blendEquation != nullptr) {
        ext_.blendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    }

    // Both cull by the winding seen on screen; the front faces are the clockwise ones (set once
    // with glFrontFace), so CCW culling culls OpenGL's back faces.
    switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            break;
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
    }

    if (rs[D3DRS_STENCILENABLE] && stencilBits_ > 0) {
        glEnable(GL_STENCIL_TEST);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                  rs[D3DRS_STENCILMASK]);
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                StencilOp(rs[D3DRS_STENCILPASS]));

    const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);

    GLfloat ambient[4];
    ColorToFloats(rs[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_NORMALIZENORMALS]) {
        glEnable(GL_NORMALIZE);
    } else {
        glDisable(GL_NORMALIZE);
    }
    if (rs[D3DRS_DITHERENABLE]) {
        glEnable(GL_DITHER);
    } else {
        glDisable(GL_DITHER);
    }

    const uint32_t fogMode =
        rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    if (rs[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, fogMode == D3DFOG_EXP    ? GL_EXP
                            : fogMode == D3DFOG_EXP2 ? GL_EXP2
                                                     : GL_LINEAR);
        GLfloat fog[4];
        ColorToFloats(rs[D3DRS_FOGCOLOR], fog);
        glFogfv(GL_FOG_COLOR, fog);
        glFogf(GL_FOG_START, DwordToFloat(rs[D3DRS_FOGSTART]));
        glFogf(GL_FOG_END, DwordToFloat(rs[D3DRS_FOGEND]));
        glFogf(GL_FOG_DENSITY, DwordToFloat(rs[D3DRS_FOGDENSITY]));
    } else {
        glDisable(GL_FOG);
    }

    const float pointSize = DwordToFloat(rs[D3DRS_POINTSIZE]);
    glPointSize(pointSize > 0.0f && pointSize < 1024.0f ? pointSize : 1.0f);
    if (rs[D3DRS_ZBIAS] != 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, -static_cast<GLfloat>(std::min<uint32_t>(rs[D3DRS_ZBIAS], 16)));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

void GlDevice::ApplyViewport(bool rhw) {
    if (rhw) {
        glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
        glDepthRange(0.0, 1.0);
        return;
    }
    const D3DVIEWPORT8& vp = state_.viewport;
    // The original's viewport counts rows from the top; OpenGL's from the bottom.
    const GLint y =
        static_cast<GLint>(height_) - static_cast<GLint>(vp.Y) - static_cast<GLint>(vp.Height);
    glViewport(static_cast<GLint>(vp.X), y, static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
}

void GlDevice::ApplyTransformsAndLights(bool rhw) {
    glMatrixMode(GL_PROJECTION);
    if (rhw) {
        // Pixels (y down) and depth 0..1 to clip space; positions come as (x w, y w, z w, w).
        const float w = static_cast<float>(width_);
        const float h = static_cast<float>(height_);
        const D3DMATRIX pixels(2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 2.0f, 0, -1.0f, 1.0f,
                               -1.0f, 1.0f);
        glLoadMatrixf(&pixels.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return;
    }
    // Row-vector matrices are the column-major transpose of OpenGL's, so they load as they are.
    // The depth fix z' = 2z - w maps the original's 0..1 depth onto OpenGL's -1..1.
    static const D3DMATRIX kDepthFix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1);
    glLoadMatrixf(&kDepthFix.m[0][0]);
    glMultMatrixf(&state_.projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&state_.view.m[0][0]);
    if (dirty_ & (kDirtyLights | kDirtyTransforms)) {
        ApplyLights();  // light positions go in with the view alone
    }
    glMultMatrixf(&state_.world[0].m[0][0]);
}

void GlDevice::ApplyLights() {
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    GLint slot = 0;
    for (const auto& [index, entry] : state_.lights) {
        if (!entry.enabled || slot >= maxLights) {
            continue;
        }
        const GLenum gl = static_cast<GLenum>(GL_LIGHT0 + slot);
        const D3DLIGHT8& l = entry.light;
        GLfloat color[4];
        ValueToFloats(l.Ambient, color);
        glLightfv(gl, GL_AMBIENT, color);
        ValueToFloats(l.Diffuse, color);
        glLightfv(gl, GL_DIFFUSE, color);
        ValueToFloats(l.Specular, color);
        glLightfv(gl, GL_SPECULAR, color);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            const GLfloat towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(gl, GL_POSITION, towards);
            glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
            glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const GLfloat position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(gl, GL_POSITION, position);
            const bool none =
                l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
            glLightf(gl, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.Attenuation0);
            glLightf(gl, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                const GLfloat direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                glLightfv(gl, GL_SPOT_DIRECTION, direction);
                const float cutoff = l.Phi * 0.5f * 57.29578f;
                glLightf(gl, GL_SPOT_CUTOFF, std::clamp(cutoff, 0.0f, 90.0f));
                glLightf(gl, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        glEnable(gl);
        ++slot;
    }
    for (; slot < maxLights; ++slot) {
        glDisable(static_cast<GLenum>(GL_LIGHT0 + slot));
    }
}

void GlDevice::ApplyMaterial(const VertexLayout& layout, bool lit) {
    const uint32_t* rs = state_.renderStates;
    if (lit) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }
    // Vertex colours stand in for material colours where the sources say so.
    GLenum tracked = 0;
    if (lit && rs[D3DRS_COLORVERTEX] && layout.diffuse >= 0) {
        const bool diffuse = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool ambient = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        if (diffuse && ambient) {
            tracked = GL_AMBIENT_AND_DIFFUSE;
        } else if (diffuse) {
            tracked = GL_DIFFUSE;
        } else if (ambient) {
            tracked = GL_AMBIENT;
        } else if (rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1) {
            tracked = GL_EMISSION;
        }
    }
    if (lit && (dirty_ & (kDirtyMaterial | kDirtyRenderStates))) {
        glDisable(GL_COLOR_MATERIAL);
        const D3DMATERIAL8& m = state_.material;
        GLfloat color[4];
        ValueToFloats(m.Diffuse, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
        ValueToFloats(m.Ambient, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
        if (rs[D3DRS_SPECULARENABLE]) {
            ValueToFloats(m.Specular, color);
        } else {
            color[0] = color[1] = color[2] = color[3] = 0.0f;
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
        ValueToFloats(m.Emissive, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
    }
    if (lit) {
        dirty_ &= ~static_cast<uint32_t>(kDirtyMaterial);
    }
    if (tracked != 0) {
        glColorMaterial(GL_FRONT_AND_BACK, tracked);
        glEnable(GL_COLOR_MATERIAL);
        dirty_ |= kDirtyMaterial;  // the tracked colour overwrote the material
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
    // Unlit vertices add their specular colour when asked to.
    if (!lit && rs[D3DRS_SPECULARENABLE] && layout.specular >= 0) {
        glEnable(GL_COLOR_SUM);
    } else {
        glDisable(GL_COLOR_SUM);
    }
}

void GlDevice::BindWhiteTexture() {
    if (whiteTexture_ == 0) {
        glGenTextures(1, &whiteTexture_);
        glBindTexture(GL_TEXTURE_2D, whiteTexture_);
        const uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
}

void GlDevice::UploadTexture(MemoryTexture* texture) {
    MemoryTexture::BackendCopy& copy = texture->Backend();
    if (copy.owner != this) {
        GLuint name = 0;
        glGenTextures(1, &name);
        copy = MemoryTexture::BackendCopy{this, name, ~0ull, &ForgetTexture};
        textures_.push_back(texture);
    }
    glBindTexture(GL_TEXTURE_2D, copy.handle);
    if (copy.version == texture->Version()) {
        return;
    }
    copy.version = texture->Version();
    const uint32_t levels = texture->GetLevelCount();
    const uint32_t first = std::min(texture->GetLOD(), levels - 1);
    std::vector<uint32_t> argb;
    for (uint32_t level = first; level < levels; ++level) {
        const MemoryTexture::Level& l = texture->GetLevel(level);
        const GLint target = static_cast<GLint>(level - first);
        const D3DFORMAT format = texture->Format();
        if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5 ||
            format == D3DFMT_DXT2 || format == D3DFMT_DXT4) {
            if (!ext_.s3tc) {
                continue;
            }
            const GLenum internal = format == D3DFMT_DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                    : format == D3DFMT_DXT5 || format == D3DFMT_DXT4
                                        ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                        : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
            ext_.compressedTexImage2D(GL_TEXTURE_2D, target, internal,
                                      static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height),
                                      0, static_cast<GLsizei>(l.size), l.bytes.get());
            continue;
        }
        // Every other format goes up as 0xAARRGGBB words.
        argb.resize(static_cast<size_t>(l.width) * l.height);
        for (uint32_t y = 0; y < l.height; ++y) {
            const uint8_t* row = l.bytes.get() + static_cast<size_t>(y) * l.pitch;
            for (uint32_t x = 0; x < l.width; ++x) {
                uint32_t c = 0xFFFFFFFFu;
                switch (format) {
                    case D3DFMT_A8R8G8B8:
                    case D3DFMT_X8R8G8B8: {
                        std::memcpy(&c, row + x * 4, 4);
                        if (format == D3DFMT_X8R8G8B8) {
                            c |= 0xFF000000u;
                        }
                        break;
                    }
                    case D3DFMT_R8G8B8:
                        c = 0xFF000000u | (uint32_t{row[x * 3 + 2]} << 16) |
                            (uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
                        break;
                    case D3DFMT_R5G6B5:
                    case D3DFMT_X1R5G5B5:
                    case D3DFMT_A1R5G5B5:
                    case D3DFMT_A4R4G4B4:
                    case D3DFMT_X4R4G4B4: {
                        const uint32_t p = uint32_t{row[x * 2]} | (uint32_t{row[x * 2 + 1]} << 8);
                        auto expand = [](uint32_t v, uint32_t bits) {
                            return (v * 255u + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
                        };
                        uint32_t a = 255, r = 0, g = 0, b = 0;
                        if (format == D3DFMT_R5G6B5) {
                            r = expand(p >> 11, 5);
                            g = expand((p >> 5) & 63, 6);
                            b = expand(p & 31, 5);
                        } else if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4) {
                            a = format == D3DFMT_A4R4G4B4 ? expand(p >> 12, 4) : 255;
                            r = expand((p >> 8) & 15, 4);
                            g = expand((p >> 4) & 15, 4);
                            b = expand(p & 15, 4);
                        } else {
                            a = format == D3DFMT_A1R5G5B5 ? ((p >> 15) ? 255 : 0) : 255;
                            r = expand((p >> 10) & 31, 5);
                            g = expand((p >> 5) & 31, 5);
                            b = expand(p & 31, 5);
                        }
                        c = (a << 24) | (r << 16) | (g << 8) | b;
                        break;
                    }
                    case D3DFMT_A8:
                        c = uint32_t{row[x]} << 24 | 0xFFFFFFu;
                        break;
                    case D3DFMT_L8:
                        c = 0xFF000000u | row[x] * 0x010101u;
                        break;
                    case D3DFMT_A8L8:
                        c = (uint32_t{row[x * 2 + 1]} << 24) | row[x * 2] * 0x010101u;
                        break;
                    default:
                        break;
                }
                argb[static_cast<size_t>(y) * l.width + x] = c;
            }
        }
        glTexImage2D(GL_TEXTURE_2D, target, GL_RGBA8, static_cast<GLsizei>(l.width),
                     static_cast<GLsizei>(l.height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     argb.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1 - first));
}

// One stage's colour or alpha operation as a texture-environment combiner.
void SetCombine(bool alpha, uint32_t op, const uint32_t args[3]) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLenum sources[3] = {alpha ? GLenum{GL_SOURCE0_ALPHA} : GLenum{GL_SOURCE0_RGB},
                               alpha ? GLenum{GL_SOURCE1_ALPHA} : GLenum{GL_SOURCE1_RGB},
                               alpha ? GLenum{GL_SOURCE2_ALPHA} : GLenum{GL_SOURCE2_RGB}};
    const GLenum operands[3] = {alpha ? GLenum{GL_OPERAND0_ALPHA} : GLenum{GL_OPERAND0_RGB},
                                alpha ? GLenum{GL_OPERAND1_ALPHA} : GLenum{GL_OPERAND1_RGB},
                                alpha ? GLenum{GL_OPERAND2_ALPHA} : GLenum{GL_OPERAND2_RGB}};
    auto source = [](uint32_t arg) -> GLenum {
        switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE:
                return GL_PRIMARY_COLOR;
            case D3DTA_TEXTURE:
                return GL_TEXTURE;
            case D3DTA_TFACTOR:
                return GL_CONSTANT;
            default:
                return GL_PREVIOUS;
        }
    };
    auto operand = [alpha](uint32_t arg) -> GLenum {
        const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
        if (alpha || (arg & D3DTA_ALPHAREPLICATE)) {
            return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        }
        return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    };
    // args[0] is ARG1, args[1] ARG2, args[2] ARG0.
    GLenum mode = GL_MODULATE;
    GLfloat factor = 1.0f;
    uint32_t a = args[0];
    uint32_t b = args[1];
    uint32_t c = args[2];
    // The multiply-add combiner computes source0 x source2 + source1.
    const uint32_t kReplicate = D3DTA_ALPHAREPLICATE, kComplement = D3DTA_COMPLEMENT;
    auto multiplyAdd = [&](uint32_t product0, uint32_t product1, uint32_t addend) {
        mode = GL_MODULATE_ADD_ATI;
        a = product0;
        c = product1;
        b = addend;
    };
    if (!g_bCombine3 && op >= D3DTOP_ADDSMOOTH && op <= D3DTOP_MULTIPLYADD &&
        op != D3DTOP_BLENDDIFFUSEALPHA && op != D3DTOP_BLENDTEXTUREALPHA &&
        op != D3DTOP_BLENDFACTORALPHA && op != D3DTOP_BLENDCURRENTALPHA &&
        op != D3DTOP_DOTPRODUCT3) {
        op = D3DTOP_MODULATE;  // no multiply-add combiner: the nearest plain operation
    }
    switch (op) {
        case D3DTOP_PREMODULATE:
        case D3DTOP_BUMPENVMAP:
        case D3DTOP_BUMPENVMAPLUMINANCE: {
            static bool reported = false;
            if (!reported) {
                reported = true;
                SDL_Log("texture stage operation %u has no fixed-function form: SELECTARG1", op);
            }
            mode = GL_REPLACE;
            break;
        }
        case D3DTOP_ADDSMOOTH:
            multiplyAdd(args[1], args[0] | kComplement, args[0]);
            break;
        case D3DTOP_BLENDTEXTUREALPHAPM:
            multiplyAdd(args[1], D3DTA_TEXTURE | kReplicate | kComplement, args[0]);
            break;
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
            multiplyAdd(args[0] | kReplicate, args[1], args[0]);
            break;
        case D3DTOP_MODULATECOLOR_ADDALPHA:
            multiplyAdd(args[0], args[1], args[0] | kReplicate);
            break;
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
            multiplyAdd(args[0] | kReplicate | kComplement, args[1], args[0]);
            break;
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
            multiplyAdd(args[0] | kComplement, args[1], args[0] | kReplicate);
            break;
        case D3DTOP_MULTIPLYADD:
            multiplyAdd(args[0], args[1], args[2]);
            break;
        case D3DTOP_SELECTARG1:
            mode = GL_REPLACE;
            break;
        case D3DTOP_SELECTARG2:
            mode = GL_REPLACE;
            a = args[1];
            break;
        case D3DTOP_MODULATE2X:
            factor = 2.0f;
            break;
        case D3DTOP_MODULATE4X:
            factor = 4.0f;
            break;
        case D3DTOP_ADD:
            mode = GL_ADD;
            break;
        case D3DTOP_ADDSIGNED:
            mode = GL_ADD_SIGNED;
            break;
        case D3DTOP_ADDSIGNED2X:
            mode = GL_ADD_SIGNED;
            factor = 2.0f;
            break;
        case D3DTOP_SUBTRACT:
            mode = GL_SUBTRACT;
            break;
        case D3DTOP_BLENDDIFFUSEALPHA:
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDFACTORALPHA:
        case D3DTOP_BLENDCURRENTALPHA:
            mode = GL_INTERPOLATE;
            c = op == D3DTOP_BLENDDIFFUSEALPHA   ? D3DTA_DIFFUSE
                : op == D3DTOP_BLENDTEXTUREALPHA ? D3DTA_TEXTURE
                : op == D3DTOP_BLENDFACTORALPHA  ? D3DTA_TFACTOR
                                                 : D3DTA_CURRENT;
            c |= D3DTA_ALPHAREPLICATE;
            break;
        case D3DTOP_LERP:
            mode = GL_INTERPOLATE;
            a = args[0];
            b = args[1];
            c = args[2];
            break;
        case D3DTOP_DOTPRODUCT3:
            mode = alpha ? GL_MODULATE : GL_DOT3_RGB;
            break;
        default:
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    const uint32_t chosen[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, sources[i], static_cast<GLint>(source(chosen[i])));
        glTexEnvi(GL_TEXTURE_ENV, operands[i], static_cast<GLint>(operand(chosen[i])));
    }
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

void GlDevice::ApplyTextures(const VertexLayout& layout) {
    int used = 0;
    for (uint32_t stage = 0; stage < textureUnits_; ++stage) {
        const uint32_t* ts = state_.stageStates[stage];
        IDirect3DBaseTexture8* bound = BoundTexture(stage);
        MemoryTexture* texture = dynamic_cast<MemoryTexture*>(bound);
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        if (ext_.activeTexture != nullptr) {
            ext_.activeTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
            ext_.clientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
        }
        used = static_cast<int>(stage) + 1;
        if (texture != nullptr) {
            glEnable(GL_TEXTURE_2D);
            UploadTexture(texture);
            const bool mip = ts[D3DTSS_MIPFILTER] != D3DTEXF_NONE && texture->GetLevelCount() > 1;
            const bool linearMin = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
            const bool linearMip = ts[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR;
            GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
            if (mip) {
                minFilter =
                    linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                              : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                            ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
            auto wrap = [](uint32_t address) -> GLint {
                switch (address) {
                    case D3DTADDRESS_MIRROR:
                        return GL_MIRRORED_REPEAT;
                    case D3DTADDRESS_CLAMP:
                        return GL_CLAMP_TO_EDGE;
                    case D3DTADDRESS_BORDER:
                        return GL_CLAMP_TO_BORDER;
                    default:
                        return GL_REPEAT;
                }
            };
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(ts[D3DTSS_ADDRESSU]));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(ts[D3DTSS_ADDRESSV]));
        } else {
            // A stage without a texture reads its texture argument as opaque white.
            glEnable(GL_TEXTURE_2D);
            BindWhiteTexture();
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        GLfloat factor[4];
        ColorToFloats(state_.renderStates[D3DRS_TEXTUREFACTOR], factor);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        const uint32_t colorArgs[3] = {ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                                       ts[D3DTSS_COLORARG0]};
        const uint32_t alphaArgs[3] = {ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2],
                                       ts[D3DTSS_ALPHAARG0]};
        const uint32_t colorOp = ts[D3DTSS_COLOROP];
        const uint32_t alphaOp =
            ts[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ? D3DTOP_SELECTARG2 : ts[D3DTSS_ALPHAOP];
        const uint32_t colorArgsUsed[3] = {colorArgs[0], colorArgs[1], colorArgs[2]};
        const uint32_t alphaArgsUsed[3] = {alphaArgs[0], alphaArgs[1], alphaArgs[2]};
        SetCombine(false, colorOp, colorArgsUsed);
        SetCombine(true, alphaOp, alphaArgsUsed);

        // Texture coordinates: a set of the vertex, or generated in camera space.
        const uint32_t index = ts[D3DTSS_TEXCOORDINDEX];
        const uint32_t generate = index & 0xFFFF0000u;
        const uint32_t set = index & 0xFFFFu;
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        bool generated = false;
        if (generate != 0) {
            const GLint mode = generate == D3DTSS_TCI_CAMERASPACENORMAL     ? GL_NORMAL_MAP
                               : generate == D3DTSS_TCI_CAMERASPACEPOSITION ? GL_EYE_LINEAR
                                                                            : GL_REFLECTION_MAP;
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
            glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
            if (mode == GL_EYE_LINEAR) {
                static const GLfloat kS[4] = {1, 0, 0, 0};
                static const GLfloat kT[4] = {0, 1, 0, 0};
                static const GLfloat kR[4] = {0, 0, 1, 0};
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glLoadIdentity();
                glTexGenfv(GL_S, GL_EYE_PLANE, kS);
                glTexGenfv(GL_T, GL_EYE_PLANE, kT);
                glTexGenfv(GL_R, GL_EYE_PLANE, kR);
                glPopMatrix();
            }
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            generated = true;
        }
        glMatrixMode(GL_TEXTURE);
        const uint32_t flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
        if (flags == D3DTTFF_DISABLE) {
            glLoadIdentity();
        } else {
            D3DMATRIX m = state_.texture[stage];
            const int size = generated ? 3 : (set < layout.texSets ? layout.texSize[set] : 2);
            if (size == 2) {
                // Two coordinates enter the original as (u, v, 1, 0), OpenGL's as (s, t, 0, 1):
                // the third row carries the translation.
                for (int c = 0; c < 4; ++c) {
                    m.m[3][c] = m.m[2][c];
                    m.m[2][c] = 0.0f;
                }
            }
            if ((ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) == 0) {
                // Without projection the original ignores the fourth output; OpenGL always
                // divides by it, so it must stay 1.
                for (int r = 0; r < 4; ++r) {
                    m.m[r][3] = r == 3 ? 1.0f : 0.0f;
                }
            }
            glLoadMatrixf(&m.m[0][0]);
        }
        glMatrixMode(GL_MODELVIEW);
    }
    for (int stage = used; stage < stagesInUse_; ++stage) {
        if (ext_.activeTexture != nullptr) {
            ext_.activeTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
            ext_.clientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
        }
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    stagesInUse_ = used;
}

void GlDevice::SetArrays(const VertexLayout& layout, const uint8_t* base, uint32_t stride) {
    const GLsizei s = static_cast<GLsizei>(stride);
    if (layout.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, s, base + layout.normal);
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (layout.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, base + layout.diffuse);
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (layout.specular >= 0 && ext_.secondaryColorPointer != nullptr) {
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        ext_.secondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, base + layout.specular);
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
    }
    for (int stage = 0; stage < stagesInUse_; ++stage) {
        const uint32_t index = state_.stageStates[stage][D3DTSS_TEXCOORDINDEX];
        const uint32_t set = index & 0xFFFFu;
        if (ext_.clientActiveTexture != nullptr) {
            ext_.clientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
        }
        if ((index & 0xFFFF0000u) == 0 && set < layout.texSets) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(layout.texSize[set], GL_FLOAT, s, base + layout.texOffset[set]);
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
}

HRESULT GlDevice::Draw(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint8_t* vertices,
                       uint32_t stride, uint32_t vertexCount, const void* indices,
                       uint32_t indexSize) {
    const VertexLayout layout = LayoutOf(state_.vertexShader);
    if (layout.stride == 0 || stride < layout.stride) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    if (count == 0) {
        return D3DERR_INVALIDCALL;
    }
    MakeCurrent();
    if (dirty_ & kDirtyRenderStates) {
        ApplyRenderStates();
    }
    // Only what changed since the last draw goes to OpenGL again.
    const bool rhw = layout.rhw;
    const bool modeChanged = appliedRhw_ != (rhw ? 1 : 0);
    appliedRhw_ = rhw ? 1 : 0;
    if (modeChanged || (dirty_ & kDirtyViewport)) {
        ApplyViewport(rhw);
    }
    if (modeChanged || (dirty_ & (kDirtyTransforms | kDirtyLights))) {
        ApplyTransformsAndLights(rhw);
    }
    const bool lit = !rhw && state_.renderStates[D3DRS_LIGHTING] != 0;
    const uint32_t materialKey =
        (lit ? 1u : 0u) | (layout.diffuse >= 0 ? 2u : 0u) | (layout.specular >= 0 ? 4u : 0u);
    if (materialKey != appliedMaterialKey_ || (dirty_ & kDirtyRenderStates) ||
        (lit && (dirty_ & kDirtyMaterial))) {
        appliedMaterialKey_ = materialKey;
        ApplyMaterial(layout, lit);
    }
    if (TexturesNeedApplying(layout)) {
        ApplyTextures(layout);
    }
    dirty_ &= kDirtyMaterial;  // everything else is in place now

    const uint8_t* base = vertices;
    if (rhw) {
        // Positions become (x w, y w, z w, w) with w = 1 / rhw, so texture coordinates and
        // colours interpolate with perspective as they do for the original.
        rhwScratch_.resize(static_cast<size_t>(vertexCount) * 4);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            float p[4];
            std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
            const float w = (p[3] > 0.0f && std::isfinite(p[3])) ? 1.0f / p[3] : 1.0f;
            float* out = &rhwScratch_[static_cast<size_t>(i) * 4];
            out[0] = p[0] * w;
            out[1] = p[1] * w;
            out[2] = p[2] * w;
            out[3] = w;
        }
        glVertexPointer(4, GL_FLOAT, 0, rhwScratch_.data());
    } else {
        glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
    }
    SetArrays(layout, base, stride);
    const GLenum mode = PrimitiveMode(type);
    if (indices == nullptr) {
        glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    } else {
        glDrawElements(mode, static_cast<GLsizei>(count),
                       indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    }
    return D3D_OK;
}

// The largest index among count indices, for the bounds check before drawing.
uint32_t MaxIndex(const void* indices, uint32_t count, uint32_t size) {
    uint32_t largest = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(indices);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (size == 4) {
            std::memcpy(&v, bytes + static_cast<size_t>(i) * 4, 4);
        } else {
            uint16_t s = 0;
            std::memcpy(&s, bytes + static_cast<size_t>(i) * 2, 2);
            v = s;
        }
        largest = std::max(largest, v);
    }
    return largest;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                                uint32_t primitiveCount) {
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    const HRESULT hr = CheckStreamRange(startVertex, count);
    if (FAILED(hr)) {
        return hr;
    }
    const MemoryVertexBuffer* vb = dynamic_cast<const MemoryVertexBuffer*>(BoundStream());
    if (vb == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return Draw(type, primitiveCount,
                vb->Bytes() + static_cast<size_t>(startVertex) * BoundStride(), BoundStride(),
                count, nullptr, 0);
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t, uint32_t,
                                       uint32_t startIndex, uint32_t primitiveCount) {
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    HRESULT hr = CheckIndexRange(startIndex, count);
    if (FAILED(hr)) {
        return hr;
    }
    const MemoryVertexBuffer* vb = dynamic_cast<const MemoryVertexBuffer*>(BoundStream());
    const MemoryIndexBuffer* ib = dynamic_cast<const MemoryIndexBuffer*>(BoundIndices());
    if (vb == nullptr || ib == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const uint8_t* indices = ib->Bytes() + static_cast<size_t>(startIndex) * ib->IndexSize();
    // Every index must stay inside the stream: the client arrays would read past it.
    const uint64_t largest = MaxIndex(indices, count, ib->IndexSize());
    hr = CheckStreamRange(BoundBaseVertex(),
                          static_cast<uint32_t>(std::min<uint64_t>(largest + 1, 0xFFFFFFFFu)));
    if (FAILED(hr)) {
        return hr;
    }
    return Draw(type, primitiveCount,
                vb->Bytes() + static_cast<size_t>(BoundBaseVertex()) * BoundStride(), BoundStride(),
                static_cast<uint32_t>(largest + 1), indices, ib->IndexSize());
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                                  const void* vertices, uint32_t stride) {
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    HRESULT hr = D3DERR_INVALIDCALL;
    if (vertices != nullptr && stride != 0 && count != 0) {
        hr = Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, count,
                  nullptr, 0);
    }
    DeviceBase::SetStreamSource(0, nullptr, 0);
    DeviceBase::SetIndices(nullptr, 0);
    return hr;
}

HRESULT GlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t primitiveCount,
                                         const void* indices, D3DFORMAT indexFormat,
                                         const void* vertices, uint32_t stride) {
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    const uint32_t size = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    HRESULT hr = D3DERR_INVALIDCALL;
    if (indices != nullptr && vertices != nullptr && stride != 0 && count != 0 &&
        (indexFormat == D3DFMT_INDEX16 || indexFormat == D3DFMT_INDEX32)) {
        // The caller vouches for minIndex + numVertices vertices; indices beyond are refused.
        const uint64_t largest = MaxIndex(indices, count, size);
        if (largest < static_cast<uint64_t>(minIndex) + numVertices) {
            hr = Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride,
                      static_cast<uint32_t>(largest + 1), indices, size);
        }
    }
    DeviceBase::SetStreamSource(0, nullptr, 0);
    DeviceBase::SetIndices(nullptr, 0);
    return hr;
}

HRESULT GlDevice::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color,
                        float z, uint32_t stencil) {
    if ((count != 0 && rects == nullptr) || flags == 0) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !params_.EnableAutoDepthStencil) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DCLEAR_STENCIL) && params_.AutoDepthStencilFormat != D3DFMT_D24S8) {
        return D3DERR_INVALIDCALL;
    }
    MakeCurrent();
    // Clearing ignores the write masks, as the original's does.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    GLfloat c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(static_cast<GLint>(stencil));
    GLbitfield bits = 0;
    bits |= (flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0;
    bits |= (flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0;
    bits |= (flags & D3DCLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0;
    // Only the viewport is cleared, or the given rectangles inside it.
    const D3DVIEWPORT8& vp = state_.viewport;
    const D3DRECT whole{static_cast<int32_t>(vp.X), static_cast<int32_t>(vp.Y),
                        static_cast<int32_t>(vp.X + vp.Width),
                        static_cast<int32_t>(vp.Y + vp.Height)};
    glEnable(GL_SCISSOR_TEST);
    const uint32_t n = count == 0 ? 1 : count;
    for (uint32_t i = 0; i < n; ++i) {
        const D3DRECT& r = count == 0 ? whole : rects[i];
        const int32_t x1 = std::max(r.x1, whole.x1);
        const int32_t y1 = std::max(r.y1, whole.y1);
        const int32_t x2 = std::min(r.x2, whole.x2);
        const int32_t y2 = std::min(r.y2, whole.y2);
        if (x2 <= x1 || y2 <= y1) {
            continue;
        }
        glScissor(x1, static_cast<GLint>(height_) - y2, x2 - x1, y2 - y1);
        glClear(bits);
    }
    glDisable(GL_SCISSOR_TEST);
    dirty_ |= kDirtyRenderStates;  // the masks above are put back at the next draw
    return D3D_OK;
}

// ---- the Direct3D object ----

class GlDirect3D : public IDirect3D8 {
public:
    GlDirect3D() = default;
    ~GlDirect3D() override {
        if (videoStarted_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }

    bool Init() {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                return false;
            }
            videoStarted_ = true;
        }
        GatherModes();
        return true;
    }

    uint32_t GetAdapterCount() override { return 1; }

    uint32_t GetAdapterModeCount(uint32_t adapter) override {
        return adapter == 0 ? static_cast<uint32_t>(modes_.size()) : 0;
    }

    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t index, D3DDISPLAYMODE* mode) override {
        if (adapter != 0 || mode == nullptr || index >= modes_.size()) {
            return D3DERR_INVALIDCALL;
        }
        *mode = modes_[index];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) override {
        SDL_DisplayMode desktop{};
        if (adapter != 0 || mode == nullptr || SDL_GetDesktopDisplayMode(0, &desktop) != 0) {
            return D3DERR_INVALIDCALL;
        }
        *mode = {static_cast<uint32_t>(desktop.w), static_cast<uint32_t>(desktop.h),
                 static_cast<uint32_t>(desktop.refresh_rate), FormatFromSdl(desktop.format)};
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || caps == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // Before a context exists: what every compatibility-profile driver offers.
        *caps = D3DCAPS8{};
        caps->DeviceType = D3DDEVTYPE_HAL;
        caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
        caps->MaxTextureWidth = 2048;
        caps->MaxTextureHeight = 2048;
        caps->MaxTextureBlendStages = 2;
        caps->MaxSimultaneousTextures = 2;
        caps->MaxActiveLights = 8;
        caps->MaxStreams = 1;
        caps->VertexShaderVersion = D3DVS_VERSION(0, 0);
        return D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, int32_t,
                                       D3DMULTISAMPLE_TYPE type) override {
        if (adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        // Creation falls back to no multisampling when the context cannot have it.
        return (type == D3DMULTISAMPLE_NONE || type == D3DMULTISAMPLE_2_SAMPLES ||
                type == D3DMULTISAMPLE_4_SAMPLES || type == D3DMULTISAMPLE_8_SAMPLES)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, uint32_t usage,
                              D3DRESOURCETYPE, D3DFORMAT format) override {
        if (adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            return IsDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return MemoryTexture::FormatSupported(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                   D3DFORMAT depth) override {
        if (adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        return IsDepthFormat(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, PlatformWindow* focusWindow, uint32_t,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override {
        if (device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        PlatformWindow* window = params != nullptr && params->hDeviceWindow != nullptr
                                     ? params->hDeviceWindow
                                     : focusWindow;
        if (adapter != 0 || type != D3DDEVTYPE_HAL || params == nullptr || window == nullptr ||
            window->Native() == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        SDL_GLContext context = CreateContext(window, params->MultiSampleType);
        if (context == nullptr) {
            return D3DERR_NOTAVAILABLE;
        }
        GlDevice* created = new (std::nothrow) GlDevice(window, context, *params);
        if (created == nullptr) {
            SDL_GL_DeleteContext(context);
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = created->Init(params);
        if (FAILED(hr)) {
            created->Release();
            return hr;
        }
        *device = created;
        return D3D_OK;
    }

private:
    static bool IsDepthFormat(D3DFORMAT format) {
        return format == D3DFMT_D16 || format == D3DFMT_D24S8 || format == D3DFMT_D24X8;
    }

    // A multisampled context needs the window made again with the sample attributes; when that
    // fails the window is made once more without them.
    static SDL_GLContext CreateContext(PlatformWindow* window, D3DMULTISAMPLE_TYPE samples) {
        if (samples >= D3DMULTISAMPLE_2_SAMPLES) {
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, static_cast<int>(samples));
            SDL_GLContext context = nullptr;
            if (SUCCEEDED(window->Recreate())) {
                context = SDL_GL_CreateContext(window->Native());
            }
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
            if (context != nullptr) {
                return context;
            }
            if (FAILED(window->Recreate())) {
                return nullptr;
            }
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        return SDL_GL_CreateContext(window->Native());
    }

    void GatherModes() {
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0) {
                continue;
            }
            const D3DFORMAT format = FormatFromSdl(m.format);
            const uint32_t w = static_cast<uint32_t>(m.w);
            const uint32_t h = static_cast<uint32_t>(m.h);
            const uint32_t hz = static_cast<uint32_t>(m.refresh_rate);
            modes_.push_back({w, h, hz, format});
            // The context renders any depth into the desktop's: offer the 16-bit twin too.
            if (D3DFormatColorBits(format) == 32) {
                modes_.push_back({w, h, hz, D3DFMT_R5G6B5});
            }
        }
    }

    bool videoStarted_ = false;
    std::vector<D3DDISPLAYMODE> modes_;
};

}  // namespace

IDirect3D8* Direct3DCreate8(uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) {
        return nullptr;
    }
    GlDirect3D* d3d = new (std::nothrow) GlDirect3D();
    if (d3d != nullptr && !d3d->Init()) {
        d3d->Release();
        return nullptr;
    }
    return d3d;
}

HRESULT GfxReadBackBuffer(IDirect3DDevice8* device, uint32_t x, uint32_t y, uint32_t width,
                          uint32_t height, std::vector<uint32_t>* argb) {
    GlDevice* gl = dynamic_cast<GlDevice*>(device);
    if (gl == nullptr) {
        return E_FAIL;
    }
    return gl->ReadBack(x, y, width, height, argb);
}

HRESULT GfxGetSurfaceInfo(IDirect3DDevice8* device, GfxSurfaceInfo* info) {
    GlDevice* gl = dynamic_cast<GlDevice*>(device);
    if (gl == nullptr || info == nullptr) {
        return E_FAIL;
    }
    gl->SurfaceInfo(info);
    return D3D_OK;
}

HRESULT GfxMakeCurrent(IDirect3DDevice8* device) {
    GlDevice* gl = dynamic_cast<GlDevice*>(device);
    if (gl == nullptr) {
        return E_FAIL;
    }
    gl->Activate();
    return D3D_OK;
}
