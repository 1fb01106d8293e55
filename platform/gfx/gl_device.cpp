/*
 * Brings the OpenGL device into being and answers what it can do. Direct3DCreate8 makes an object
 * that starts SDL's video if need be and gathers the display modes; its CreateDevice makes a
 * context, if necessary on a window made again, and hands it to a GlDevice. GlExtensions looks up
 * the optional entry points, and the rest of the device tests those pointers for null before
 * relying on a feature, as the frame pacing and the capability report do. The Gfx functions at the
 * end reach a GlDevice through the plain device interface and refuse other devices.
 */
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <new>
#include <vector>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/gl_device_internal.h"

namespace gldev {

// One flag for the whole program, written by each GlExtensions::Load, so it tells of the context
// loaded last.
bool g_bCombine3 = false;

namespace {

// The context's OpenGL major version ("2.1 Mesa ..." gives 2), 0 when it does not say.
int ContextMajorVersion() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0;
    // Reads digits up to the first other character, so "10.1" gives 10. A null string, or one that
    // starts with a letter, leaves 0.
    for (const char* c = version; c != nullptr && *c >= '0' && *c <= '9'; ++c) {
        major = major * 10 + (*c - '0');
    }
    return major;
}

}  // namespace

// Needs a current context: the version and extension queries below ask that one.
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
    // The lookup answers for names a context lacks, so the version decides.
    if (ContextMajorVersion() >= 2) {
        stencilOpSeparate = reinterpret_cast<PFNGLSTENCILOPSEPARATEPROC>(
            SDL_GL_GetProcAddress("glStencilOpSeparate"));
        stencilFuncSeparate = reinterpret_cast<PFNGLSTENCILFUNCSEPARATEPROC>(
            SDL_GL_GetProcAddress("glStencilFuncSeparate"));
    }
    // Kept as a pair or not at all, so that testing one pointer, as GetDeviceCaps does, answers
    // for both.
    if (stencilOpSeparate == nullptr || stencilFuncSeparate == nullptr) {
        stencilOpSeparate = nullptr;
        stencilFuncSeparate = nullptr;
    }
    s3tc = compressedTexImage2D != nullptr &&
           SDL_GL_ExtensionSupported("GL_EXT_texture_compression_s3tc");
    g_bCombine3 = SDL_GL_ExtensionSupported("GL_ATI_texture_env_combine3") == SDL_TRUE;
    fenceSync = reinterpret_cast<PFNGLFENCESYNCPROC>(SDL_GL_GetProcAddress("glFenceSync"));
    clientWaitSync =
        reinterpret_cast<PFNGLCLIENTWAITSYNCPROC>(SDL_GL_GetProcAddress("glClientWaitSync"));
    deleteSync = reinterpret_cast<PFNGLDELETESYNCPROC>(SDL_GL_GetProcAddress("glDeleteSync"));
    // All three or none, for PaceFrames tests only fenceSync before it uses the other two.
    if (fenceSync == nullptr || clientWaitSync == nullptr || deleteSync == nullptr) {
        fenceSync = nullptr;
        clientWaitSync = nullptr;
        deleteSync = nullptr;
    }
}

namespace {

// The longest Present waits for the frame before: a second, in nanoseconds.
constexpr GLuint64 kFrameWaitLimit = 1000000000ull;

}  // namespace

// Keeps the program at most about one frame ahead of the GPU. The first call sets fence A and
// waits for nothing; the second sets fence B and waits for A, and so on. Waiting for the fence
// just set instead would make the CPU idle until its own frame was finished.
void GlDevice::PaceFrames() {
    if (ext_.fenceSync == nullptr) {
        return;
    }
    GLsync previous = lastFrame_;
    lastFrame_ = ext_.fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (previous != nullptr) {
        // The flush bit sends queued commands on, without which the fence might never be
        // signalled. The result is not looked at: after the time limit the frame goes on
        // regardless.
        ext_.clientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, kFrameWaitLimit);
        ext_.deleteSync(previous);
    }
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
        // A layout without a case of its own, an unknown one included, is reported as 32-bit
        // colour without alpha.
        default:
            return D3DFMT_X8R8G8B8;
    }
}

std::vector<D3DDISPLAYMODE> ListedDisplayModes() {
    std::vector<D3DDISPLAYMODE> listed;
    const int count = SDL_GetNumDisplayModes(0);
    // SDL gives a negative count on failure; the loop then does not run and the list stays empty.
    // A mode that cannot be read is left out without ending the walk.
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) == 0 && m.w > 0 && m.h > 0) {
            listed.push_back({static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h),
                              static_cast<uint32_t>(m.refresh_rate), FormatFromSdl(m.format)});
        }
    }
    return listed;
}

// The callbacks carry their device as a plain void pointer. The cast checks nothing, so owner must
// have been made from a GlDevice pointer and the device must still exist.
void ForgetTexture(void* owner, MemoryTexture* texture) {
    static_cast<GlDevice*>(owner)->Forget(texture);
}

void RestoreTextureCopy(void* owner, MemoryTexture* texture) {
    static_cast<GlDevice*>(owner)->Restore(texture);
}
HRESULT GlDevice::GetDeviceCaps(D3DCAPS8* caps) {
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = D3DCAPS8{};
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    // A failed query leaves the variable alone, so 2048 stands in when the driver gives no answer;
    // the light count below starts from 8 in the same way.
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
    caps->PrimitiveMiscCaps = D3DPMISCCAPS_COLORWRITEENABLE;
    caps->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                        D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                        D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    // Offered only where GlExtensions::Load found the separate stencil calls, which needs a
    // context of version 2 or later.
    if (ext_.stencilOpSeparate != nullptr) {
        caps->StencilCaps |= D3DSTENCILCAPS_TWOSIDED;
    }
    // Version 0.0 tells the program there are no shaders, so it must draw through the
    // fixed-function states.
    caps->VertexShaderVersion = D3DVS_VERSION(0, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(0, 0);
    return D3D_OK;
}
}  // namespace gldev

namespace {

using gldev::FormatFromSdl;
using gldev::GlDevice;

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
        // Video the program started itself is left to it: the destructor closes the subsystem only
        // when this call opened it.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                return false;
            }
            videoStarted_ = true;
        }
        // Must follow the video start, since SDL's display queries fail without it.
        GatherModes();
        return true;
    }

    uint32_t GetAdapterCount() override { return 1; }

    uint32_t GetAdapterModeCount(uint32_t adapter) override {
        return adapter == 0 ? static_cast<uint32_t>(modes_.size()) : 0;
    }

    // The index runs over the list GatherModes built, 16-bit twins included, so it is not SDL's
    // own mode number.
    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t index, D3DDISPLAYMODE* mode) override {
        if (adapter != 0 || mode == nullptr || index >= modes_.size()) {
            return D3DERR_INVALIDCALL;
        }
        *mode = modes_[index];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) override {
        // SDL's desktop mode is the one from before any full-screen change of resolution, so the
        // answer holds while a full-screen window is up.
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
        // Fixed figures, as there is no context to ask; the created device reports the driver's
        // limits from its own GetDeviceCaps. Fields not set here stay zero.
        caps->MaxTextureWidth = 2048;
        caps->MaxTextureHeight = 2048;
        caps->MaxTextureBlendStages = 2;
        caps->MaxSimultaneousTextures = 2;
        caps->MaxActiveLights = 8;
        caps->MaxStreams = 1;
        caps->VertexShaderVersion = D3DVS_VERSION(0, 0);
        return D3D_OK;
    }

    // Only the sample count decides; the format and window mode are ignored. 2, 4 and 8 samples
    // pass, 3 gives D3DERR_NOTAVAILABLE.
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
        // The usage picks the list to look in: with the depth-stencil bit only depth formats pass,
        // without it the formats MemoryTexture can hold.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            return IsDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return MemoryTexture::FormatSupported(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // Any colour format goes with any accepted depth format, so only the last argument is judged.
    HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                   D3DFORMAT depth) override {
        if (adapter != 0) {
            return D3DERR_INVALIDCALL;
        }
        return IsDepthFormat(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    // The window in params wins over focusWindow. The out pointer is cleared before the other
    // checks, so a caller finds null there after any later failure.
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
        // Until the object exists the context belongs to this function, which deletes it when
        // memory runs out. Afterwards the device holds it, and a failed Init only gives up the
        // reference.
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
            // Set before Recreate because SDL chooses the window's pixel format when it makes the
            // window; a context made on the old window could not gain samples.
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
            SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, static_cast<int>(samples));
            SDL_GLContext context = nullptr;
            if (SUCCEEDED(window->Recreate())) {
                // Native() is asked again after Recreate, as the earlier handle went with the old
                // window.
                context = SDL_GL_CreateContext(window->Native());
            }
            // SDL keeps these attributes for the whole program, so they are put back on success
            // and failure alike; otherwise the plain window below would ask for samples again.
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

    // Fills the list once, from Init; displays changed later are not noticed.
    void GatherModes() {
        const std::vector<D3DDISPLAYMODE> listed = gldev::ListedDisplayModes();
        D3DDISPLAYMODE desktop{};
        if (FAILED(GetAdapterDisplayMode(0, &desktop))) {
            // With no desktop mode to be had, GfxOfferedModes gets a zeroed one and the listed
            // modes still count.
            desktop = D3DDISPLAYMODE{};
        }
        for (const D3DDISPLAYMODE& mode : GfxOfferedModes(listed, desktop)) {
            modes_.push_back(mode);
            // The context renders any depth into the desktop's: offer the 16-bit twin too.
            if (D3DFormatColorBits(mode.Format) == 32) {
                // The twin follows its original directly: 1920 x 1080 in X8R8G8B8 is listed, then
                // the same size and rate in R5G6B5. A mode that is already 16-bit is listed once.
                modes_.push_back({mode.Width, mode.Height, mode.RefreshRate, D3DFMT_R5G6B5});
            }
        }
    }

    bool videoStarted_ = false;
    std::vector<D3DDISPLAYMODE> modes_;
};
}  // namespace

// Returns null for a wrong version, for lack of memory and when SDL's video cannot start.
// Otherwise the caller owns the reference and gives it up with Release.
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
    // The cast gives null for a null device as well as for one of another kind, so both end in
    // E_FAIL; the functions below rest on the same test.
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

// Lets code outside the device, such as BareGlSceneDrawer, make its own OpenGL calls in the
// device's context.
HRESULT GfxMakeCurrent(IDirect3DDevice8* device) {
    GlDevice* gl = dynamic_cast<GlDevice*>(device);
    if (gl == nullptr) {
        return E_FAIL;
    }
    gl->Activate();
    return D3D_OK;
}

HRESULT GfxTakeError(IDirect3DDevice8* device, uint32_t* error) {
    GlDevice* gl = dynamic_cast<GlDevice*>(device);
    if (gl == nullptr || error == nullptr) {
        return E_FAIL;
    }
    // glGetError reads the current context, so the device's must be made current or another's
    // error would be taken.
    gl->Activate();
    *error = glGetError();
    // A context keeps one flag per kind of error; a few calls clear them all.
    constexpr int kErrorKinds = 8;
    // The work is in the condition: the first error has been handed out and the rest are dropped.
    // The bound ends the loop even if a broken context reports an error at each call.
    for (int i = 0; i < kErrorKinds && glGetError() != GL_NO_ERROR; ++i) {
    }
    return D3D_OK;
}

HRESULT GfxSetTap(IDirect3DDevice8* device, GfxTap tap) {
    GlDevice* gl = dynamic_cast<GlDevice*>(device);
    if (gl == nullptr) {
        return E_FAIL;
    }
    gl->SetTap(std::move(tap));
    return D3D_OK;
}
