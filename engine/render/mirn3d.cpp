/*
 * Turns the numbers of a settings section into a running Direct3D 8 device and keeps that device
 * alive. Create runs in a fixed order: caps, then the mode list, then the present parameters
 * searched from that list, then the device, and last the matrix stack and vertex buffers made on
 * it. The present parameters are kept as a member because CheckDevice resets a lost device with
 * them, and Reset puts the old ones back when a change fails. A failing step of Create undoes what
 * was made before it, so a failed object holds no device. The loaders and buffer getters work on
 * whatever device is current.
 */
#include "engine/render/mirn3d.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

#include "engine/core/proto.h"
#include "engine/core/value_script.h"
#include "engine/render/font_metrics.h"
#include "engine/render/model.h"
#include "engine/render/ray_tests.h"
#include "platform/d3dx/d3dx_texture.h"

namespace {

// Shared by the limit on vertex counts in ReadMirn3DInit and the byte sizes in
// CreateDynamicBuffer, so one value must fit the vertices of all three dynamic buffers.
constexpr uint32_t kStride = 32;

// Matches by the whole size of a pixel, unused bits included: X8R8G8B8 counts as 32 and never as
// 24. A depth other than 16, 24 or 32 matches no format, so a search with it always comes back
// empty.
bool FormatHasDepth(D3DFORMAT format, uint8_t bpp) {
    switch (bpp) {
        case 16:
            return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
                   format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
                   format == D3DFMT_A8R3G3B2 || format == D3DFMT_X4R4G4B4;
        case 24:
            return format == D3DFMT_R8G8B8;
        case 32:
            return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
        default:
            return false;
    }
}

// Larger format value first (as signed numbers), then narrower, then lower.
bool ModeBefore(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    // This order decides which mode FindDisplayMode meets first and which one is the list's head.
    // With Direct3D's numbering X8R8G8B8 (22) comes before A8R8G8B8 (21), so a 32-bit search
    // prefers the former when both exist in that size.
    if (a.Format != b.Format) {
        return static_cast<int32_t>(a.Format) > static_cast<int32_t>(b.Format);
    }
    if (a.Width != b.Width) {
        return a.Width < b.Width;
    }
    return a.Height < b.Height;
}

// Converting a negative, oversized or NaN float to an integer is undefined in C++, so those cases
// are settled before the cast. Fractions are cut: 1.9 gives 1.
uint32_t ToU32(float value, uint32_t largest) {
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0.
    if (!(value > 0.0f)) {
        return 0;
    }
    // The limit may round up as a float: 134217727 becomes 134217728. The next float below that is
    // 134217720, so a value that passes this test still casts to a number within the limit.
    if (value >= static_cast<float>(largest)) {
        return largest;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace

Mirn3DInit ReadMirn3DInit(ValueScript* section) {
    Mirn3DInit init;
    if (section == nullptr) {
        return init;
    }
    // The default makes the round trip through float too, which is exact for whole numbers up to
    // 16777216.
    auto get = [section](const char* key, uint32_t value, uint32_t largest) {
        return ToU32(section->GetFloat(key, static_cast<float>(value)), largest);
    };
    // Vertex counts stay below what 32-byte vertices can address in one buffer.
    const uint32_t maxCount = 0xFFFFFFFFu / kStride;
    init.width = get("Width", init.width, 16384);
    init.height = get("Height", init.height, 16384);
    // The limit of 255 keeps the cast to eight bits from wrapping: 288 would otherwise turn into a
    // valid-looking 32. A depth that no format has is dealt with later, by the fall back in
    // InitPresentParameters.
    init.bpp = static_cast<uint8_t>(get("BPP", init.bpp, 255));
    init.fullscreen = get("Fullscreen", init.fullscreen, 1);
    init.multiSampleType = get("MultiSampleType", init.multiSampleType, 16);
    init.vsync = get("VSync", init.vsync, 1);
    init.pnt1Count = get("PNT1Count", init.pnt1Count, maxCount);
    init.pct2Count = get("PCT2Count", init.pct2Count, maxCount);
    init.prc2t1Count = get("PRC2T1Count", init.prc2t1Count, maxCount);
    init.vertexShader = get("VertexShader", init.vertexShader, 1);
    init.lockableBackBuffer = get("LockableBackBuffer", init.lockableBackBuffer, 1);
    return init;
}

// The buffer counts, the vertex shader switch and the lockable flag are not written, so the
// section keeps its own values for them.
void WriteMirn3DDisplay(ValueScript* section, const DisplaySettings& s) {
    if (section == nullptr) {
        return;
    }
    section->SetFloat("Width", static_cast<float>(s.width));
    section->SetFloat("Height", static_cast<float>(s.height));
    section->SetFloat("BPP", static_cast<float>(s.bpp));
    section->SetFloat("Fullscreen", static_cast<float>(s.fullscreen));
    section->SetFloat("MultiSampleType", static_cast<float>(s.multiSampleType));
    section->SetFloat("VSync", static_cast<float>(s.vsync));
}

// Both entry points are held as members so that they can be replaced before Create is called.
Mirn3D::Mirn3D() : m_Creator(Direct3DCreate8), m_pTextureLoader(D3DXCreateTextureFromFile) {}

// ReleaseAll leaves the mode list alone, so it is emptied separately here.
Mirn3D::~Mirn3D() {
    ReleaseAll();
    m_ModeList.RemoveAll();
}

void Mirn3D::Log(int32_t level, const char* format, ...) {
    if (m_pLog == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    m_pLog->LogV(level, format, args);
    va_end(args);
}

// Hands the result back so that a caller can log and return in one statement. The code is printed
// in hexadecimal, E_FAIL as 80004005. It needs nothing but the log, so it may be called after
// ReleaseAll.
HRESULT Mirn3D::Fail(const char* step, HRESULT result) {
    Log(kLogError, "%s... FAILED", step);
    Log(kLogError, "FAILED (%X)", static_cast<uint32_t>(result));
    Log(kLogGroup, "%s", "");
    return result;
}

// Returns S_OK with everything in place, or the failing step's result with the objects released. A
// vertex count of 0 is allowed and leaves that buffer null with capacity 0. The log pointer is
// stored first because every later step reports through it; it is not released here, so it must
// outlive this object's use of it.
HRESULT Mirn3D::Create(PlatformWindow* window, uint32_t width, uint32_t height, uint8_t bpp,
                       uint32_t fullscreen, uint32_t multiSampleType, uint32_t vsync,
                       uint32_t pnt1Count, uint32_t pct2Count, uint32_t prc2t1Count, CProto* log,
                       uint32_t vertexShaders, uint32_t lockableBackBuffer) {
    m_pLog = log;
    Log(kLogGroup, "%s", "");
    Log(kLogGroup, "creating Mirn3D object...");
    // A handle is an address: as a number it would be cut to 32 bits and shown negative.
    Log(kLogInfo, "  hWnd = 0x%" PRIxPTR, reinterpret_cast<uintptr_t>(window));
    Log(kLogInfo, "  width = %d", static_cast<int>(width));
    Log(kLogInfo, "  height = %d", static_cast<int>(height));
    Log(kLogInfo, "  bpp = %d", bpp);
    Log(kLogInfo, "  fullscreen = %s", fullscreen ? "true" : "false");
    Log(kLogInfo, "  multisample type = %d", static_cast<int>(multiSampleType));
    Log(kLogInfo, "  VSync = %s", vsync ? "true" : "false");
    Log(kLogInfo, "  dynamic VB vertex PNT1 count = %d", static_cast<int>(pnt1Count));
    Log(kLogInfo, "  dynamic VB vertex PCT2 count = %d", static_cast<int>(pct2Count));
    Log(kLogInfo, "  dynamic VB vertex PRC2T1 count = %d", static_cast<int>(prc2t1Count));
    Log(kLogInfo, "  vertex shader = %s", vertexShaders ? "true" : "false");

    // A second creation starts from nothing.
    ReleaseAll();
    // An empty std::function throws when called, so it is tested first and treated like a creator
    // that returned null.
    m_pD3D = m_Creator ? m_Creator(D3D_SDK_VERSION) : nullptr;
    if (m_pD3D == nullptr) {
        return Fail("  creating Direct3D", E_FAIL);
    }
    Log(kLogInfo, "  creating Direct3D... OK");

    HRESULT hr = m_pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &m_Caps);
    if (FAILED(hr)) {
        ReleaseAll();
        return Fail("  retrieving HAL device caps", hr);
    }
    Log(kLogInfo, "  retrieving HAL device caps... OK");

    // Must come before InitPresentParameters, which looks for the full-screen mode in this list.
    BuildModeList();

    hr = InitPresentParameters(width, height, bpp, fullscreen, multiSampleType, vsync,
                               lockableBackBuffer);
    // Nothing but the Direct3D object exists at this point, so it is the one thing to release.
    if (FAILED(hr)) {
        m_pD3D->Release();
        m_pD3D = nullptr;
        return Fail("  init present parameters", hr);
    }
    Log(kLogInfo, "  init present parameters... OK");

    // Software processing is the first choice when shaders are asked for and the adapter has none,
    // that is, when the major version in its caps is 0. Without the request even such an adapter
    // is tried with hardware processing.
    const bool software =
        D3DSHADER_VERSION_MAJOR(m_Caps.VertexShaderVersion) < 1 && vertexShaders != 0;
    Log(kLogInfo, "  vertex processing... %s", software ? "SOFTWARE" : "HARDWARE");
    hr = CreateDevice(window, software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING
                                       : D3DCREATE_HARDWARE_VERTEXPROCESSING);
    // A device that refuses hardware vertex processing may still come up with software processing,
    // so one more attempt is made before giving up. If the first attempt was already software, the
    // same call is repeated.
    if (FAILED(hr)) {
        Log(kLogInfo, "  creating Direct3D device... FAILED");
        Log(kLogInfo, "  vertex processing... SOFTWARE");
        hr = CreateDevice(window, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
        if (FAILED(hr)) {
            ReleaseAll();
            return Fail("  creating Direct3D device", hr);
        }
    }
    Log(kLogInfo, "  creating Direct3D device... OK");

    // Replaces the adapter's caps read earlier: what the created device can do depends on the
    // vertex processing it was made with.
    hr = m_pDevice->GetDeviceCaps(&m_Caps);
    if (FAILED(hr)) {
        ReleaseAll();
        return Fail("  retrieving Direct3D device caps", hr);
    }
    Log(kLogInfo, "  retrieving Direct3D device caps... OK");
    m_pDevice->GetMaterial(&m_DefaultMaterial);

    hr = D3DXCreateMatrixStack(0, &m_pMatrixStack);
    if (FAILED(hr)) {
        ReleaseAll();
        return Fail("  creating world matrix stack", hr);
    }
    Log(kLogInfo, "  creating world matrix stack... OK");
    m_pMatrixStack->LoadIdentity();

    hr = CreateDynamicBuffer("PNT1", pnt1Count, FVF_PNT1, &m_pPNT1Buffer, &m_nPNT1Capacity);
    if (SUCCEEDED(hr)) {
        hr = CreateDynamicBuffer("PCT2", pct2Count, FVF_PCT2, &m_pPCT2Buffer, &m_nPCT2Capacity);
    }
    if (SUCCEEDED(hr)) {
        hr = CreateDynamicBuffer("PRC2T1", prc2t1Count, FVF_PRC2T1, &m_pPRC2T1Buffer,
                                 &m_nPRC2T1Capacity);
    }
    // CreateDynamicBuffer has already released everything and logged the failure, so calling Fail
    // here would report it twice.
    if (FAILED(hr)) {
        return hr;
    }

    SetStageFilters();
    Log(kLogGroup, "OK");
    Log(kLogGroup, "%s", "");
    return S_OK;
}

HRESULT Mirn3D::CreateDevice(PlatformWindow* window, uint32_t flags) {
    return m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, flags,
                                &m_PresentParameters, &m_pDevice);
}

// Succeeds without a buffer for count 0. On failure it tears down the whole object, not just this
// buffer, so the caller must not touch the device afterwards.
HRESULT Mirn3D::CreateDynamicBuffer(const char* name, uint32_t count, uint32_t fvf,
                                    IDirect3DVertexBuffer8** buffer, uint32_t* capacity) {
    if (count == 0) {
        return S_OK;
    }
    char step[64];
    std::snprintf(step, sizeof step, "  creating dynamic vertex %s buffer", name);
    // Multiplied in 64 bits because a count passed straight to Create is not clamped: 134217728
    // vertices need 4294967296 bytes, which would wrap to 0 in 32 bits. Such a size is refused as
    // out of memory.
    const uint64_t bytes = static_cast<uint64_t>(count) * kStride;
    // Direct3D wants resources of the default pool released before a device reset. These buffers
    // live in system memory, so CheckDevice and Reset can reset the device without making them
    // again.
    const HRESULT hr = bytes > 0xFFFFFFFFu ? E_OUTOFMEMORY
                                           : m_pDevice->CreateVertexBuffer(
                                                 static_cast<uint32_t>(bytes), D3DUSAGE_WRITEONLY,
                                                 fvf, D3DPOOL_SYSTEMMEM, buffer);
    if (FAILED(hr)) {
        ReleaseAll();
        return Fail(step, hr);
    }
    Log(kLogInfo, "%s... OK", step);
    *capacity = count;
    return S_OK;
}

// A device reset puts the texture stage states back to their defaults, so this runs after every
// successful reset as well as at creation.
void Mirn3D::SetStageFilters() {
    for (uint32_t stage = 0; stage < 8; ++stage) {
        m_pDevice->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        m_pDevice->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        m_pDevice->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
        // The default for a stage is the coordinate set of its own number; with 0 all eight stages
        // read the first set until someone changes it.
        m_pDevice->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
    }
}

// Collects into a local table first, so that duplicates can be found and the modes sorted before
// the list is filled. Needs the Direct3D object.
void Mirn3D::BuildModeList() {
    D3DDISPLAYMODE table[kMaxModes];
    uint32_t kept = 0;
    uint32_t dropped = 0;
    const uint32_t count = m_pD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT);
    for (uint32_t i = 0; i < count; ++i) {
        D3DDISPLAYMODE mode{};
        if (FAILED(m_pD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, i, &mode))) {
            continue;
        }
        if (mode.Width < 640 || mode.Height < 400) {
            continue;
        }
        // The adapter lists a size once per refresh rate: 800 x 600 at 60 and at 75 Hz must end up
        // as one record. The rate is therefore left out of the comparison and cleared in what is
        // kept.
        const bool seen = std::any_of(table, table + kept, [&](const D3DDISPLAYMODE& m) {
            return m.Width == mode.Width && m.Height == mode.Height && m.Format == mode.Format;
        });
        if (seen) {
            continue;
        }
        // Counts skipped records, not distinct modes: one size at two refresh rates adds 2, since
        // neither is in the table to be recognised.
        if (kept == kMaxModes) {
            ++dropped;  // the table is full: never written past
            continue;
        }
        mode.RefreshRate = 0;
        table[kept++] = mode;
    }
    if (dropped != 0) {
        Log(kLogInfo, "  display modes: %u more than %u left out", dropped, kMaxModes);
    }
    std::sort(table, table + kept, ModeBefore);
    m_ModeList.RemoveAll();
    for (uint32_t i = 0; i < kept; ++i) {
        m_ModeList.AddTail(table[i]);
    }
}

// Depends on the sorted order: where several formats share the size and depth, the one with the
// larger format number is returned.
const D3DDISPLAYMODE* Mirn3D::FindDisplayMode(uint32_t width, uint32_t height, uint8_t bpp) const {
    for (DisplayModeList::Pos pos = m_ModeList.GetHeadPosition(); pos != nullptr;) {
        const D3DDISPLAYMODE* mode = m_ModeList.GetNext(pos);
        if (mode->Width == width && mode->Height == height && FormatHasDepth(mode->Format, bpp)) {
            return mode;
        }
    }
    return nullptr;
}

D3DFORMAT Mirn3D::ChooseDepthFormat(uint8_t bpp, D3DFORMAT adapterFormat) {
    if (bpp == 16) {
        return D3DFMT_D16;
    }
    // Without D24S8 the device still comes up, with D16 and so without stencil shadows.
    const bool available =
        SUCCEEDED(m_pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                            D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                            D3DFMT_D24S8)) &&
        SUCCEEDED(m_pD3D->CheckDepthStencilMatch(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, adapterFormat,
                                                 adapterFormat, D3DFMT_D24S8));
    if (available) {
        return D3DFMT_D24S8;
    }
    Log(kLogInfo, "  depth-stencil format D24S8 not available, using D16");
    return D3DFMT_D16;
}

// Fills the members and applies nothing: the caller creates or resets the device with them
// afterwards. It can change the request instead of failing, so a full-screen size that is not
// listed ends up as another mode, recorded in the settings. Both members are overwritten even when
// E_FAIL is returned, which is why Reset takes copies first.
HRESULT Mirn3D::InitPresentParameters(uint32_t width, uint32_t height, uint8_t bpp,
                                      uint32_t fullscreen, uint32_t multiSampleType, uint32_t vsync,
                                      uint32_t lockableBackBuffer) {
    m_DisplaySettings = {
        width, height, bpp, fullscreen, multiSampleType, vsync, lockableBackBuffer};
    if (m_pD3D == nullptr) {
        return E_FAIL;
    }
    D3DPRESENT_PARAMETERS& pp = m_PresentParameters;
    pp = D3DPRESENT_PARAMETERS{};
    pp.Windowed = fullscreen == 0 ? 1 : 0;
    const D3DMULTISAMPLE_TYPE wanted = static_cast<D3DMULTISAMPLE_TYPE>(multiSampleType);
    HRESULT check = S_OK;
    if (fullscreen != 0) {
        const D3DDISPLAYMODE* mode = FindDisplayMode(width, height, bpp);
        if (mode == nullptr) {
            Log(kLogError, "  full-screen mode %u x %u at %u bpp is not listed", width, height,
                static_cast<uint32_t>(bpp));
            // First fall back. A request for 1000 x 700 at 32 bits, if not listed, becomes 640 x
            // 480 at 16 bits, and the settings follow so that they match the back buffer.
            mode = FindDisplayMode(640, 480, 16);
            if (mode != nullptr) {
                m_DisplaySettings.width = 640;
                m_DisplaySettings.height = 480;
                m_DisplaySettings.bpp = 16;
            }
        }
        if (mode == nullptr) {
            // Second fall back: the head of the sorted list, which is the narrowest mode of the
            // largest format number. With an empty list there is nothing left to try.
            mode = m_ModeList.GetHead();
            if (mode == nullptr) {
                Log(kLogError, "  the adapter lists no full-screen mode this device can use");
                return E_FAIL;
            }
            // The settings tell the truth about the mode in use.
            m_DisplaySettings.width = mode->Width;
            m_DisplaySettings.height = mode->Height;
            m_DisplaySettings.bpp = static_cast<uint8_t>(D3DFormatColorBits(mode->Format));
        }
        pp.BackBufferWidth = mode->Width;
        pp.BackBufferHeight = mode->Height;
        pp.BackBufferFormat = mode->Format;
        pp.BackBufferCount = 1;
        check = m_pD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                   pp.BackBufferFormat, 0, wanted);
    } else {
        // A window shares the screen with the desktop, so it takes the desktop's format and the
        // requested depth does not choose the back buffer's. The back-buffer size stays 0, which
        // tells Direct3D to use the window's client area.
        D3DDISPLAYMODE desktop{};
        if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) {
            return E_FAIL;
        }
        pp.BackBufferFormat = desktop.Format;
        pp.BackBufferCount = 1;
        check = m_pD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                   pp.BackBufferFormat, 1, wanted);
    }
    // An unsupported sample type is dropped instead of failing the creation; the settings still
    // hold the type that was asked for.
    pp.MultiSampleType = FAILED(check) ? D3DMULTISAMPLE_NONE : wanted;
    // Direct3D 8 allows multisampling with the discard swap effect alone.
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = ChooseDepthFormat(bpp, pp.BackBufferFormat);
    // Direct3D 8 accepts just the default interval, 0, for a windowed device, so vsync has an
    // effect in full screen only.
    if (fullscreen != 0) {
        pp.FullScreen_PresentationInterval =
            vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    pp.Flags = lockableBackBuffer ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    return S_OK;
}

// Meant to be polled. While the device stays lost it returns 0, and once the device can be reset
// it does so and returns -1 a single time, telling the caller to set its own render states again.
// The next call then returns 1 if the device is usable.
int32_t Mirn3D::CheckDevice() {
    if (m_pDevice == nullptr) {
        return 0;
    }
    const HRESULT level = m_pDevice->TestCooperativeLevel();
    if (SUCCEEDED(level)) {
        // Clearing the flag lets a later spell of unexpected results be logged again.
        m_bReportedOddLevel = false;
        return 1;
    }
    if (level == D3DERR_DEVICELOST) {
        return 0;
    }
    if (level == D3DERR_DEVICENOTRESET) {
        // Uses the stored parameters, so they must always describe a mode that works. A failed
        // reset changes nothing here, and the next call tries again.
        if (FAILED(m_pDevice->Reset(&m_PresentParameters))) {
            return 0;
        }
        SetStageFilters();
        return -1;
    }
    // Anything else is taken as lost (and told once) rather than as "just reset" every frame.
    if (!m_bReportedOddLevel) {
        Log(kLogError, "CheckDevice: unexpected cooperative level (%X)",
            static_cast<uint32_t>(level));
        m_bReportedOddLevel = true;
    }
    return 0;
}

HRESULT Mirn3D::Reset(uint32_t width, uint32_t height, uint8_t bpp, uint32_t fullscreen,
                      uint32_t multiSampleType, uint32_t vsync) {
    if (m_pDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Both copies are taken before InitPresentParameters, which overwrites the members in place.
    // The lockable flag is read back from the old parameters because this method has no argument
    // for it.
    const D3DPRESENT_PARAMETERS previous = m_PresentParameters;
    const DisplaySettings previousSettings = m_DisplaySettings;
    const uint32_t lockable = (previous.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) ? 1 : 0;
    HRESULT hr =
        InitPresentParameters(width, height, bpp, fullscreen, multiSampleType, vsync, lockable);
    if (SUCCEEDED(hr)) {
        hr = m_pDevice->Reset(&m_PresentParameters);
    }
    if (FAILED(hr)) {
        // Back to what worked, so the next CheckDevice can bring the device back with it.
        m_PresentParameters = previous;
        m_DisplaySettings = previousSettings;
        return hr;
    }
    SetStageFilters();
    return S_OK;
}

// May be called at any time and more than once, since each pointer is set to null after its
// release. Objects made on the device go before the device, and the device before the Direct3D
// object. The capacities drop to 0 together with the buffers, so the getters never report room in
// a missing buffer.
void Mirn3D::ReleaseAll() {
    auto release = [](auto*& object) {
        if (object != nullptr) {
            object->Release();
            object = nullptr;
        }
    };
    release(m_pPCT2Buffer);
    release(m_pPNT1Buffer);
    release(m_pPRC2T1Buffer);
    release(m_pMatrixStack);
    release(m_pDevice);
    release(m_pD3D);
    m_nPNT1Capacity = 0;
    m_nPCT2Capacity = 0;
    m_nPRC2T1Capacity = 0;
}

// A missing device, loader or file name ends as E_FAIL with a log line, without calling the
// loader; the caller's texture pointer is then left as it was.
HRESULT Mirn3D::LoadTexture(const char* file, IDirect3DTexture8** texture) {
    HRESULT hr = E_FAIL;
    const bool loaded = m_pTextureLoader != nullptr && m_pDevice != nullptr && file != nullptr;
    if (loaded) {
        hr = m_pTextureLoader(m_pDevice, file, texture);
    }
    if (FAILED(hr)) {
        // The platform's loader says why, for the refusals of damaged or oversized files.
        if (loaded && m_pTextureLoader == D3DXCreateTextureFromFile &&
            D3DXLastTextureFailure()[0] != '\0') {
            Log(kLogError, "texture %s: %s", file != nullptr ? file : "", D3DXLastTextureFailure());
        }
        Log(kLogError, "loading %s... FAILED (%X)", file != nullptr ? file : "",
            static_cast<uint32_t>(hr));
    } else {
        Log(kLogInfo, "loading %s... OK", file);
    }
    return hr;
}

// On success the caller owns the object and must delete it. With a null font argument the file is
// still read and the result logged, and the metrics are deleted on return.
HRESULT Mirn3D::LoadFont(const char* file, FontMetrics** font) {
    const char* name = file != nullptr ? file : "";
    // The nothrow form gives null when memory runs out, so the failure becomes a result code like
    // the others.
    std::unique_ptr<FontMetrics> metrics(new (std::nothrow) FontMetrics());
    if (!metrics) {
        Log(kLogError, "loading %s... FAILED (%X)", name, static_cast<uint32_t>(E_OUTOFMEMORY));
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = metrics->Read(file);
    if (FAILED(hr)) {
        Log(kLogError, "loading %s... FAILED (%X)", name, static_cast<uint32_t>(hr));
        if (font != nullptr) {
            *font = nullptr;
        }
        return hr;
    }
    Log(kLogInfo, "loading %s... OK", name);
    if (font != nullptr) {
        *font = metrics.release();
    }
    return hr;
}

// Follows the same ownership rules as LoadFont, but the model is loaded on the current device, so
// Create must have succeeded first.
HRESULT Mirn3D::LoadModel(const char* file, Model** model) {
    const char* name = file != nullptr ? file : "";
    std::unique_ptr<Model> loaded(new (std::nothrow) Model());
    if (!loaded) {
        Log(kLogError, "loading %s... FAILED (%X)", name, static_cast<uint32_t>(E_OUTOFMEMORY));
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = loaded->Load(m_pDevice, file);
    if (FAILED(hr)) {
        Log(kLogError, "loading %s... FAILED (%X)", name, static_cast<uint32_t>(hr));
        if (model != nullptr) {
            *model = nullptr;
        }
        return hr;
    }
    Log(kLogInfo, "loading %s... OK", name);
    if (model != nullptr) {
        *model = loaded.release();
    }
    return hr;
}

// The leading colons in the body call the free function; without them the name would find this
// method itself. BuildSelectionPlanes below does the same.
void Mirn3D::ScreenToRay(const Camera* camera, int32_t x, int32_t y, D3DXVECTOR3* origin,
                         D3DXVECTOR3* direction) const {
    ::ScreenToRay(m_pDevice, camera, x, y, origin, direction);
}

void Mirn3D::BuildSelectionPlanes(const Camera* camera, int32_t x0, int32_t y0, int32_t x1,
                                  int32_t y1, ClipPlaneSet* planes) const {
    ::BuildSelectionPlanes(m_pDevice, camera, x0, y0, x1, y1, planes);
}

// Built from the members at the moment of the call. Fetch it again after ReleaseAll or a new
// Create, because the device and buffer it names are then gone. If Create was given a count of 0,
// it carries a null buffer and capacity 0.
DynamicVertexBuffer Mirn3D::GetDynamicPNT1() const {
    return {m_pDevice, m_pPNT1Buffer, m_nPNT1Capacity, FVF_PNT1};
}

DynamicVertexBuffer Mirn3D::GetDynamicPCT2() const {
    return {m_pDevice, m_pPCT2Buffer, m_nPCT2Capacity, FVF_PCT2};
}

DynamicVertexBuffer Mirn3D::GetDynamicPRC2T1() const {
    return {m_pDevice, m_pPRC2T1Buffer, m_nPRC2T1Capacity, FVF_PRC2T1};
}
