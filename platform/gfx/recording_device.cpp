/*
 * Plays the part of Direct3D 8 without drawing anything: calls are written as text into a journal,
 * some of them can be made to fail with results queued beforehand, and the rest of the work goes
 * to the in-memory resources or to DeviceBase. CreateRecordingDirect3D gives the root object, its
 * CreateDevice makes the device, and the device makes the named buffers and textures. All of them
 * share one RecordingSetup, which holds the journal, the queued results, the name counters and the
 * capabilities. A result must be queued before the call it is meant for. Successful draws also
 * store copies of the vertex and index bytes they use.
 */
#include "platform/gfx/recording_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "platform/gfx/memory_resources.h"

namespace {

// The attribute has the compiler check the arguments against the format, as for printf. It stands
// on a separate declaration because GCC does not accept it after the parameter list of a
// definition.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) {
        return std::string();
    }
    // vsnprintf returns the length the whole text would have had, not what it wrote. A result of
    // 600 characters is therefore cut to the 511 that stand before the closing zero; using n
    // itself would read past the buffer. Strings joined with + outside this function are not cut.
    return std::string(text, std::min(static_cast<size_t>(n), sizeof text - 1));
}

std::string FormatColor(const D3DCOLORVALUE& c) {
    return Printf("%g %g %g %g", c.r, c.g, c.b, c.a);
}

// Writes the values row by row with one space between them, so the identity begins "1 0 0 0 0 1 0
// 0". %g keeps six significant digits, so matrices that differ only beyond those give the same
// text.
std::string FormatMatrix(const D3DMATRIX& m) {
    std::string text;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!text.empty()) {
                text += ' ';
            }
            text += Printf("%g", m.m[r][c]);
        }
    }
    return text;
}

// Names objects in the journal and records their calls.
struct RecordingNamed {
    virtual ~RecordingNamed() = default;
    // Needs the setup, so Name must have run first. The entry holds the bare name ("VB3.Lock"),
    // which the journal's searches compare, and the full text with the arguments. The two empty
    // fields are the vertex and index bytes, which draws alone fill.
    void Record(const char* call, const std::string& args) const {
        const std::string name = recordingName + call;
        setup->journal->Add({name, name + "(" + args + ")", {}, {}});
    }
    // Takes the setup and the next name of the kind ("VB3").
    void Name(std::shared_ptr<RecordingSetup> from, const char* kind, uint32_t* counter) {
        setup = std::move(from);
        // The counter goes up before it is printed: one that stands at 2 gives "VB3" and is left
        // at 3. The counters live in the setup, so the numbers run on across all devices made from
        // the same setup.
        recordingName = Printf("%s%u", kind, ++*counter);
    }
    std::string recordingName;
    // Shared, so that the journal and the queued results are still there for a resource that
    // outlives its device.
    std::shared_ptr<RecordingSetup> setup;
};

// A vertex or index buffer whose locks are recorded and can be made to fail.
template <class Memory>
class RecordingBuffer : public Memory, public RecordingNamed {
public:
    // Allocates, has Init get the memory, then names the object, and returns null if either of the
    // first two fails. The extra arguments go unchanged to the memory class's Init, which lets one
    // template serve vertex buffers (length, usage, fvf, pool) and index buffers (length, usage,
    // format, pool).
    template <class... Args>
    static RecordingBuffer* Create(std::shared_ptr<RecordingSetup> setup, const char* kind,
                                   uint32_t* counter, Args... args) {
        RecordingBuffer* buffer = new (std::nothrow) RecordingBuffer();
        if (buffer == nullptr) {
            return nullptr;
        }
        if (!buffer->Init(args...)) {
            buffer->Release();
            return nullptr;
        }
        // Named only after Init has succeeded, so a failed buffer uses up no number: if the memory
        // for VB2 cannot be had, the next buffer that succeeds is VB2.
        buffer->Name(std::move(setup), kind, counter);
        return buffer;
    }

    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override {
        Record(".Lock", Printf("%u, %u, 0x%X", offset, size, flags));
        // The queue is shared by all vertex and index buffers, so a queued failure hits whichever
        // is locked next. The attempt is already in the journal by then, but Memory::Lock is not
        // reached: *data keeps its old value and the buffer's version does not change.
        const HRESULT injected = setup->NextResult("Lock");
        if (FAILED(injected)) {
            return injected;
        }
        return Memory::Lock(offset, size, data, flags);
    }
    HRESULT Unlock() override {
        Record(".Unlock", "");
        return Memory::Unlock();
    }
};

using RecordingVertexBuffer = RecordingBuffer<MemoryVertexBuffer>;
using RecordingIndexBuffer = RecordingBuffer<MemoryIndexBuffer>;

// Follows the same pattern as RecordingBuffer, but with a texture's arguments and locks by level.
// Its failures come from the "LockRect" queue, so one queued for "Lock" never reaches a texture.
class RecordingTexture : public MemoryTexture, public RecordingNamed {
public:
    static RecordingTexture* Create(std::shared_ptr<RecordingSetup> setup, uint32_t width,
                                    uint32_t height, uint32_t levels, uint32_t usage,
                                    D3DFORMAT format, D3DPOOL pool) {
        RecordingTexture* texture = new (std::nothrow) RecordingTexture();
        if (texture == nullptr) {
            return nullptr;
        }
        if (!texture->Init(width, height, levels, usage, format, pool)) {
            texture->Release();
            return nullptr;
        }
        // Taken before the setup is moved from. The order in which call arguments are evaluated is
        // not fixed, so &setup->textures written inside the call could go through an emptied
        // pointer. It stays valid afterwards because the texture then holds the setup.
        uint32_t* counter = &setup->textures;
        texture->Name(std::move(setup), "TEX", counter);
        return texture;
    }

    uint32_t SetLOD(uint32_t lod) override {
        Record(".SetLOD", Printf("%u", lod));
        return MemoryTexture::SetLOD(lod);
    }
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const D3DRECT* rect,
                     uint32_t flags) override {
        // The rectangle is left out of the text, so a lock of part of a level reads the same as a
        // lock of the whole level.
        Record(".LockRect", Printf("%u, 0x%X", level, flags));
        const HRESULT injected = setup->NextResult("LockRect");
        if (FAILED(injected)) {
            return injected;
        }
        return MemoryTexture::LockRect(level, locked, rect, flags);
    }
    HRESULT UnlockRect(uint32_t level) override {
        Record(".UnlockRect", Printf("%u", level));
        return MemoryTexture::UnlockRect(level);
    }
};

bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Presents a single adapter, number 0. Modes, desktop and capabilities are read from the setup at
// each call, so a change to the setup shows in the next answer. The names it records and the
// queues it reads carry the prefix "D3D.", which keeps its GetDeviceCaps apart from the device's.
class RecordingDirect3D : public IDirect3D8 {
public:
    explicit RecordingDirect3D(std::shared_ptr<RecordingSetup> setup) : setup_(std::move(setup)) {}

    uint32_t GetAdapterCount() override { return 1; }

    uint32_t GetAdapterModeCount(uint32_t adapter) override {
        Record("GetAdapterModeCount", Printf("%u", adapter));
        return adapter == 0 ? static_cast<uint32_t>(setup_->modes.size()) : 0;
    }

    HRESULT EnumAdapterModes(uint32_t adapter, uint32_t index, D3DDISPLAYMODE* mode) override {
        // The index is held against the same list whose size GetAdapterModeCount returns, so with
        // three modes 0 to 2 are valid. Unlike the count, the call itself leaves no entry in the
        // journal.
        if (adapter != 0 || mode == nullptr || index >= setup_->modes.size()) {
            return D3DERR_INVALIDCALL;
        }
        *mode = setup_->modes[index];
        return D3D_OK;
    }

    HRESULT GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) override {
        Record("GetAdapterDisplayMode", Printf("%u", adapter));
        // Taken before the arguments are checked, so a queued result is used up even by a call
        // that would have been refused anyway.
        const HRESULT injected = setup_->NextResult("D3D.GetAdapterDisplayMode");
        if (FAILED(injected)) {
            return injected;
        }
        if (adapter != 0 || mode == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *mode = setup_->desktop;
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
        Record("GetDeviceCaps", Printf("%u, %u", adapter, type));
        const HRESULT injected = setup_->NextResult("D3D.GetDeviceCaps");
        if (FAILED(injected)) {
            return injected;
        }
        if (adapter != 0 || caps == nullptr || type != D3DDEVTYPE_HAL) {
            return D3DERR_INVALIDCALL;
        }
        *caps = setup_->caps;
        return D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT format,
                                       int32_t windowed, D3DMULTISAMPLE_TYPE multiSample) override {
        Record("CheckDeviceMultiSampleType",
               Printf("%u, %u, %d, %d, %u", adapter, type, format, windowed, multiSample));
        const auto& types = setup_->multiSampleTypes;
        // No multisampling is accepted whatever the setup lists; other types must be listed there.
        // The adapter, device type, format and windowed flag are recorded but do not affect the
        // answer.
        if (multiSample == D3DMULTISAMPLE_NONE ||
            std::find(types.begin(), types.end(), multiSample) != types.end()) {
            return D3D_OK;
        }
        return D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                              uint32_t usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override {
        Record("CheckDeviceFormat", Printf("%u, %u, %d, 0x%X, %u, %d", adapter, type, adapterFormat,
                                           usage, resourceType, checkFormat));
        // Depth formats come from the setup, so a test can take them away. Other formats get the
        // same check that CreateTexture makes, so a format accepted here is not refused there for
        // its kind.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            return Contains(setup_->depthFormats, checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return MemoryTexture::FormatSupported(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override {
        Record("CheckDepthStencilMatch", Printf("%u, %u, %d, %d, %d", adapter, type, adapterFormat,
                                                renderTargetFormat, depthStencilFormat));
        // The depth format alone decides; the adapter and render target formats are only recorded.
        return Contains(setup_->depthFormats, depthStencilFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(uint32_t adapter, D3DDEVTYPE type, PlatformWindow*, uint32_t flags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override {
        Record("CreateDevice", Printf("%u, %u, 0x%X", adapter, type, flags));
        // Past this check *device is set to null before anything else can fail, so the caller
        // finds null there after every later failure.
        if (device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        *device = nullptr;
        const HRESULT injected = setup_->NextResult("D3D.CreateDevice");
        if (FAILED(injected)) {
            return injected;
        }
        if (adapter != 0 || type != D3DDEVTYPE_HAL || params == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        // Only a request for hardware processing can be refused here. With the setup's flag off, a
        // caller that tries hardware first and then software sees the first attempt fail and the
        // second pass this check.
        if ((flags & D3DCREATE_HARDWARE_VERTEXPROCESSING) && !setup_->hardwareVertexProcessing) {
            return D3DERR_NOTAVAILABLE;
        }
        // Reset makes the same check, so a device never takes on an automatic depth buffer whose
        // format was missing from the setup at that moment.
        if (params->EnableAutoDepthStencil &&
            !Contains(setup_->depthFormats, params->AutoDepthStencilFormat)) {
            return D3DERR_NOTAVAILABLE;
        }
        RecordingDevice* created = new (std::nothrow) RecordingDevice(setup_, *params, flags);
        if (created == nullptr) {
            return E_OUTOFMEMORY;
        }
        *device = created;
        return D3D_OK;
    }

private:
    void Record(const char* call, const std::string& args) {
        const std::string name = std::string("D3D.") + call;
        setup_->journal->Add({name, name + "(" + args + ")", {}, {}});
    }
    std::shared_ptr<RecordingSetup> setup_;
};

std::string FormatParams(const D3DPRESENT_PARAMETERS& p) {
    return Printf("%u, %u, %d, %u, %u, %u, %d, %d, %d, 0x%X, 0x%X", p.BackBufferWidth,
                  p.BackBufferHeight, p.BackBufferFormat, p.BackBufferCount, p.MultiSampleType,
                  p.SwapEffect, p.Windowed, p.EnableAutoDepthStencil, p.AutoDepthStencilFormat,
                  p.Flags, p.FullScreen_PresentationInterval);
}

std::vector<uint8_t> CopyBytes(const void* source, uint64_t size) {
    // Gives an empty vector for a null source, for no bytes and for more than 1 GiB (exactly 1 GiB
    // is still copied), so a draw with a huge count does not lead to a huge allocation. The size
    // is 64 bits wide because callers multiply a count by a stride.
    if (source == nullptr || size == 0 || size > (1u << 30)) {
        return {};
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    return std::vector<uint8_t>(bytes, bytes + size);
}

}  // namespace

// ---- journal ----

std::vector<std::string> RecordingJournal::Texts() const {
    std::vector<std::string> texts;
    texts.reserve(calls_.size());
    for (const RecordedCall& call : calls_) {
        texts.push_back(call.text);
    }
    return texts;
}

std::vector<std::string> RecordingJournal::Texts(const std::string& name) const {
    std::vector<std::string> texts;
    for (const RecordedCall& call : calls_) {
        // The whole name must match, object included: "VB3.Lock" finds the locks of that one
        // buffer, while "Lock" finds none of them.
        if (call.name == name) {
            texts.push_back(call.text);
        }
    }
    return texts;
}

size_t RecordingJournal::Count(const std::string& name) const {
    return static_cast<size_t>(std::count_if(
        calls_.begin(), calls_.end(), [&](const RecordedCall& c) { return c.name == name; }));
}

const RecordedCall* RecordingJournal::Last(const std::string& name) const {
    // Searches from the newest entry back and returns a pointer into the journal rather than a
    // copy, or null when no call has that name.
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

// ---- setup ----

RecordingSetup::RecordingSetup() : caps{} {
    // The initializer has zeroed the structure, so a capability not set below reads as 0. The
    // device type is the one that GetDeviceCaps and CreateDevice accept.
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 4096;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxUserClipPlanes = 6;
    caps.MaxPointSize = 64.0f;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    caps.MaxVertexShaderConst = 96;
    // Version 0.0 means that no pixel shaders are supported, whereas vertex shaders are reported
    // as 1.1.
    caps.PixelShaderVersion = D3DPS_VERSION(0, 0);
}

void RecordingSetup::Inject(const std::string& operation, std::initializer_list<HRESULT> results) {
    // Creates the queue on first use and otherwise adds behind what is still waiting, so two calls
    // with one result each do the same as one call with both.
    std::deque<HRESULT>& queue = injected_[operation];
    queue.insert(queue.end(), results.begin(), results.end());
}

HRESULT RecordingSetup::NextResult(const std::string& operation) {
    auto found = injected_.find(operation);
    // No queue and a used-up queue both mean success. After a failure and D3D_OK are queued for
    // "Present", the first Present fails, the second succeeds through its queued D3D_OK, and the
    // third succeeds because nothing is left. Queued successes thus serve to delay a failure.
    if (found == injected_.end() || found->second.empty()) {
        return D3D_OK;
    }
    const HRESULT result = found->second.front();
    found->second.pop_front();
    return result;
}

IDirect3D8* CreateRecordingDirect3D(std::shared_ptr<RecordingSetup> setup) {
    // The objects made from here on use the setup without checking it, so a null one has to be
    // stopped at this point.
    if (!setup) {
        return nullptr;
    }
    return new (std::nothrow) RecordingDirect3D(std::move(setup));
}

std::string RecordingName(const GfxUnknown* object) {
    if (object == nullptr) {
        return "null";
    }
    // The cast goes sideways, from the interface to the naming base that the recording resources
    // also inherit. It yields null for an object of another class, such as a plain
    // MemoryVertexBuffer, which then appears as "foreign".
    const RecordingNamed* named = dynamic_cast<const RecordingNamed*>(object);
    return named != nullptr ? named->recordingName : "foreign";
}

// ---- device ----

RecordingDevice::RecordingDevice(std::shared_ptr<RecordingSetup> setup,
                                 const D3DPRESENT_PARAMETERS& params, uint32_t behaviorFlags)
    : setup_(std::move(setup)), params_(params), behaviorFlags_(behaviorFlags) {
    // A width or height of 0 takes the window's, each on its own: 0 x 480 in a window 800 wide
    // gives a default state for 800 x 480. params_ keeps the 0 as it was passed.
    const uint32_t width =
        params.BackBufferWidth != 0 ? params.BackBufferWidth : setup_->windowWidth;
    const uint32_t height =
        params.BackBufferHeight != 0 ? params.BackBufferHeight : setup_->windowHeight;
    state_.SetDefaults(width, height, params.EnableAutoDepthStencil != 0);
}

void RecordingDevice::Record(const std::string& name, const std::string& args,
                             const std::string& created) {
    std::string text = name + "(" + args + ")";
    // Creation calls end with the name of what they made, as in "CreateVertexBuffer(...) = VB3",
    // or with "null" on failure. An empty string leaves the ending out.
    if (!created.empty()) {
        text += " = " + created;
    }
    setup_->journal->Add({name, std::move(text), {}, {}});
}

void RecordingDevice::RecordTextureLoad(const std::string& path, uint32_t width, uint32_t height,
                                        const GfxUnknown* texture) {
    // The path is joined on rather than passed through Printf, so a long one is not cut. The entry
    // comes in addition to the CreateTexture entry of the texture itself.
    Record("D3DX.CreateTextureFromFile", path + Printf(", %u, %u", width, height),
           RecordingName(texture));
}

HRESULT RecordingDevice::TestCooperativeLevel() {
    Record("TestCooperativeLevel", "");
    // This queue is separate from the injected results and works the same way: one answer is used
    // per call, and an empty queue means that the device is ready.
    if (setup_->cooperativeLevels.empty()) {
        return D3D_OK;
    }
    const HRESULT level = setup_->cooperativeLevels.front();
    setup_->cooperativeLevels.pop_front();
    return level;
}

HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS8* caps) {
    Record("GetDeviceCaps", "");
    const HRESULT injected = setup_->NextResult("GetDeviceCaps");
    if (FAILED(injected)) {
        return injected;
    }
    if (caps == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *caps = setup_->caps;
    return D3D_OK;
}

HRESULT RecordingDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
    if (mode == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // In a window the desktop's mode stays in force. In full screen the mode is made from the back
    // buffer's size and format, with 0 as the refresh rate.
    if (params_.Windowed) {
        *mode = setup_->desktop;
    } else {
        *mode = {params_.BackBufferWidth, params_.BackBufferHeight, 0, params_.BackBufferFormat};
    }
    return D3D_OK;
}

HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (params == nullptr) {
        Record("Reset", "null");
        return D3DERR_INVALIDCALL;
    }
    Record("Reset", FormatParams(*params));
    // A reset that fails, here or in the depth check below, returns before anything is changed:
    // parameters, states and bindings stay as they were, and the caller can try again.
    const HRESULT injected = setup_->NextResult("Reset");
    if (FAILED(injected)) {
        return injected;
    }
    if (params->EnableAutoDepthStencil &&
        !Contains(setup_->depthFormats, params->AutoDepthStencilFormat)) {
        return D3DERR_NOTAVAILABLE;
    }
    params_ = *params;
    // A reset brings every state back to its default and drops the bindings, as the original.
    UnbindAll();
    // Worked out as in the constructor but from the new parameters, so params_ must already be
    // replaced. The defaults depend on this size and on whether there is a depth buffer.
    const uint32_t width =
        params_.BackBufferWidth != 0 ? params_.BackBufferWidth : setup_->windowWidth;
    const uint32_t height =
        params_.BackBufferHeight != 0 ? params_.BackBufferHeight : setup_->windowHeight;
    state_.SetDefaults(width, height, params_.EnableAutoDepthStencil != 0);
    // SetDefaults has replaced the whole state, so every part of it is marked as changed.
    dirty_ = kDirtyAll;
    return D3D_OK;
}

HRESULT RecordingDevice::Present(const D3DRECT*, const D3DRECT*, PlatformWindow*, const void*) {
    Record("Present", "");
    return setup_->NextResult("Present");
}

HRESULT RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                       uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DTexture8** texture) {
    const std::string args =
        Printf("%u, %u, %u, 0x%X, %d, %u", width, height, levels, usage, format, pool);
    // The result is taken first and the call recorded later, because the entry ends with the name
    // of the texture. A queued failure takes precedence over D3DERR_INVALIDCALL when the arguments
    // are bad as well.
    const HRESULT injected = setup_->NextResult("CreateTexture");
    if (texture == nullptr || FAILED(injected) || width == 0 || height == 0 ||
        !MemoryTexture::FormatSupported(format)) {
        Record("CreateTexture", args, "null");
        if (texture != nullptr) {
            *texture = nullptr;
        }
        return FAILED(injected) ? injected : D3DERR_INVALIDCALL;
    }
    RecordingTexture* created =
        RecordingTexture::Create(setup_, width, height, levels, usage, format, pool);
    // If the memory cannot be had, created is null: the entry then ends in "null", the caller's
    // pointer is set to null and the result is E_OUTOFMEMORY.
    Record("CreateTexture", args, RecordingName(created));
    *texture = created;
    return created != nullptr ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                            D3DPOOL pool, IDirect3DVertexBuffer8** buffer) {
    const std::string args = Printf("%u, 0x%X, 0x%X, %u", length, usage, fvf, pool);
    const HRESULT injected = setup_->NextResult("CreateVertexBuffer");
    // An empty buffer is refused before Create is reached, so it uses up no VB number. The queued
    // result has already been taken by then.
    if (buffer == nullptr || FAILED(injected) || length == 0) {
        Record("CreateVertexBuffer", args, "null");
        if (buffer != nullptr) {
            *buffer = nullptr;
        }
        return FAILED(injected) ? injected : D3DERR_INVALIDCALL;
    }
    RecordingVertexBuffer* created = RecordingVertexBuffer::Create(
        setup_, "VB", &setup_->vertexBuffers, length, usage, fvf, pool);
    Record("CreateVertexBuffer", args, RecordingName(created));
    *buffer = created;
    return created != nullptr ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format,
                                           D3DPOOL pool, IDirect3DIndexBuffer8** buffer) {
    const std::string args = Printf("%u, 0x%X, %d, %u", length, usage, format, pool);
    const HRESULT injected = setup_->NextResult("CreateIndexBuffer");
    // Only the two index formats get through, which is what lets IndexSize tell 4 bytes from 2 by
    // comparing with D3DFMT_INDEX32 alone.
    if (buffer == nullptr || FAILED(injected) || length == 0 ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        Record("CreateIndexBuffer", args, "null");
        if (buffer != nullptr) {
            *buffer = nullptr;
        }
        return FAILED(injected) ? injected : D3DERR_INVALIDCALL;
    }
    RecordingIndexBuffer* created = RecordingIndexBuffer::Create(
        setup_, "IB", &setup_->indexBuffers, length, usage, format, pool);
    Record("CreateIndexBuffer", args, RecordingName(created));
    *buffer = created;
    return created != nullptr ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT RecordingDevice::BeginScene() {
    Record("BeginScene", "");
    // Scenes do not nest: a second BeginScene fails and leaves the first one open, so a single
    // EndScene still closes it. Both attempts are in the journal.
    if (inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = true;
    return D3D_OK;
}

HRESULT RecordingDevice::EndScene() {
    Record("EndScene", "");
    if (!inScene_) {
        return D3DERR_INVALIDCALL;
    }
    inScene_ = false;
    return D3D_OK;
}

HRESULT RecordingDevice::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color,
                               float z, uint32_t stencil) {
    Record("Clear", Printf("%u, 0x%X, 0x%08X, %g, %u", count, flags, color, z, stencil));
    // A count without rectangles and a clear of nothing are refused. The entry gives the number of
    // rectangles but not their corners.
    if ((count != 0 && rects == nullptr) || flags == 0) {
        return D3DERR_INVALIDCALL;
    }
    // Depth and stencil can be cleared only with the automatic depth buffer, which is judged by
    // the parameters of the last successful Reset or of the creation.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !params_.EnableAutoDepthStencil) {
        return D3DERR_INVALIDCALL;
    }
    // D3DFMT_D24S8 is the one format taken to have a stencil part, so a stencil clear with any
    // other depth format fails even when the depth flag is set too.
    if ((flags & D3DCLEAR_STENCIL) && params_.AutoDepthStencilFormat != D3DFMT_D24S8) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    // This setter and those below record the call before DeviceBase judges it, so a refused call
    // shows in the journal like an accepted one. A null pointer is written as "null" and still
    // passed on, leaving the result to DeviceBase.
    Record("SetTransform", Printf("%u, ", state) + (matrix ? FormatMatrix(*matrix) : "null"));
    return DeviceBase::SetTransform(state, matrix);
}

HRESULT RecordingDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    Record("MultiplyTransform", Printf("%u, ", state) + (matrix ? FormatMatrix(*matrix) : "null"));
    return DeviceBase::MultiplyTransform(state, matrix);
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT8* v) {
    Record("SetViewport",
           v ? Printf("%u, %u, %u, %u, %g, %g", v->X, v->Y, v->Width, v->Height, v->MinZ, v->MaxZ)
             : "null");
    return DeviceBase::SetViewport(v);
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL8* m) {
    Record("SetMaterial", m ? "diffuse " + FormatColor(m->Diffuse) + ", ambient " +
                                  FormatColor(m->Ambient) + ", specular " +
                                  FormatColor(m->Specular) + ", emissive " +
                                  FormatColor(m->Emissive) + Printf(", power %g", m->Power)
                            : "null");
    return DeviceBase::SetMaterial(m);
}

HRESULT RecordingDevice::SetLight(uint32_t index, const D3DLIGHT8* l) {
    Record("SetLight", l ? Printf("%u, type %u, diffuse ", index, l->Type) +
                               FormatColor(l->Diffuse) + ", specular " + FormatColor(l->Specular) +
                               ", ambient " + FormatColor(l->Ambient) +
                               Printf(", position %g %g %g, direction %g %g %g, range %g",
                                      l->Position.x, l->Position.y, l->Position.z, l->Direction.x,
                                      l->Direction.y, l->Direction.z, l->Range)
                         : Printf("%u, null", index));
    return DeviceBase::SetLight(index, l);
}

HRESULT RecordingDevice::LightEnable(uint32_t index, int32_t enable) {
    Record("LightEnable", Printf("%u, %d", index, enable));
    return DeviceBase::LightEnable(index, enable);
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    // The value is printed as an unsigned integer, so a state that takes a float shows its bits:
    // 1.0f reads 1065353216.
    Record("SetRenderState", Printf("%u, %u", state, value));
    return DeviceBase::SetRenderState(state, value);
}

HRESULT RecordingDevice::SetTexture(uint32_t stage, IDirect3DBaseTexture8* texture) {
    // The texture appears by its journal name, so "SetTexture(0, TEX3)" can be matched with the
    // creation entry that ends in "= TEX3".
    Record("SetTexture", Printf("%u, ", stage) + RecordingName(texture));
    return DeviceBase::SetTexture(stage, texture);
}

HRESULT RecordingDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                              uint32_t value) {
    Record("SetTextureStageState", Printf("%u, %u, %u", stage, type, value));
    return DeviceBase::SetTextureStageState(stage, type, value);
}

HRESULT RecordingDevice::SetVertexShader(uint32_t handle) {
    Record("SetVertexShader", Printf("0x%X", handle));
    return DeviceBase::SetVertexShader(handle);
}

HRESULT RecordingDevice::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer8* buffer,
                                         uint32_t stride) {
    Record("SetStreamSource",
           Printf("%u, ", stream) + RecordingName(buffer) + Printf(", %u", stride));
    return DeviceBase::SetStreamSource(stream, buffer, stride);
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer8* buffer, uint32_t baseVertexIndex) {
    Record("SetIndices", RecordingName(buffer) + Printf(", %u", baseVertexIndex));
    return DeviceBase::SetIndices(buffer, baseVertexIndex);
}

HRESULT RecordingDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                                       uint32_t primitiveCount) {
    RecordedCall call;
    call.name = "DrawPrimitive";
    call.text = Printf("DrawPrimitive(%u, %u, %u)", type, startVertex, primitiveCount);
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    // The range is checked before the queue is read, so a draw outside the buffer fails by itself
    // and leaves a queued failure for the next valid draw.
    HRESULT hr = CheckStreamRange(startVertex, count);
    if (SUCCEEDED(hr)) {
        hr = setup_->NextResult("DrawPrimitive");
    }
    if (SUCCEEDED(hr)) {
        const MemoryVertexBuffer* vb = dynamic_cast<const MemoryVertexBuffer*>(BoundStream());
        if (vb != nullptr) {
            // The bytes are copied now because the buffer may be locked and refilled before the
            // journal is read. From vertex 4, with 6 vertices of 32 bytes, the 192 bytes from
            // offset 128 are taken. A bound buffer of another class is recorded without bytes.
            call.vertices =
                CopyBytes(vb->Bytes() + static_cast<uint64_t>(startVertex) * BoundStride(),
                          static_cast<uint64_t>(count) * BoundStride());
        }
    }
    setup_->journal->Add(std::move(call));
    return hr;
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t minIndex,
                                              uint32_t numVertices, uint32_t startIndex,
                                              uint32_t primitiveCount) {
    RecordedCall call;
    call.name = "DrawIndexedPrimitive";
    call.text = Printf("DrawIndexedPrimitive(%u, %u, %u, %u, %u)", type, minIndex, numVertices,
                       startIndex, primitiveCount);
    const uint32_t indexCount = D3DPrimitiveVertexCount(type, primitiveCount);
    // Added in 64 bits, so a sum above 32 bits is seen and refused below. In 32 bits a base of
    // 0xFFFFFFFF and a minIndex of 1 would wrap to vertex 0 and pass for a valid start.
    const uint64_t first = static_cast<uint64_t>(BoundBaseVertex()) + minIndex;
    HRESULT hr = CheckIndexRange(startIndex, indexCount);
    if (SUCCEEDED(hr)) {
        hr = first > 0xFFFFFFFFu ? D3DERR_INVALIDCALL
                                 : CheckStreamRange(static_cast<uint32_t>(first), numVertices);
    }
    if (SUCCEEDED(hr)) {
        hr = setup_->NextResult("DrawIndexedPrimitive");
    }
    if (SUCCEEDED(hr)) {
        const MemoryVertexBuffer* vb = dynamic_cast<const MemoryVertexBuffer*>(BoundStream());
        const MemoryIndexBuffer* ib = dynamic_cast<const MemoryIndexBuffer*>(BoundIndices());
        if (vb != nullptr && ib != nullptr) {
            // The copy starts at the base vertex plus minIndex, while the indices are stored
            // unchanged. Index i therefore belongs to vertex i - minIndex of the copy: with
            // minIndex 10, index 12 is its third vertex.
            call.vertices = CopyBytes(vb->Bytes() + first * BoundStride(),
                                      static_cast<uint64_t>(numVertices) * BoundStride());
            call.indices =
                CopyBytes(ib->Bytes() + static_cast<uint64_t>(startIndex) * ib->IndexSize(),
                          static_cast<uint64_t>(indexCount) * ib->IndexSize());
        }
    }
    setup_->journal->Add(std::move(call));
    return hr;
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                                         const void* vertices, uint32_t stride) {
    RecordedCall call;
    call.name = "DrawPrimitiveUP";
    call.text = Printf("DrawPrimitiveUP(%u, %u, %u)", type, primitiveCount, stride);
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    // The vertices come from the caller's memory, whose size is not known here, so only a null
    // pointer, a zero stride and a zero count can be refused.
    const HRESULT hr =
        (vertices == nullptr || stride == 0 || count == 0) ? D3DERR_INVALIDCALL : D3D_OK;
    if (SUCCEEDED(hr)) {
        call.vertices = CopyBytes(vertices, static_cast<uint64_t>(count) * stride);
    }
    setup_->journal->Add(std::move(call));
    // Direct3D 8 leaves stream 0 and the indices unbound after a draw from user memory, so a later
    // DrawPrimitive must bind its buffer again. The calls name DeviceBase to go past the recording
    // versions; otherwise the journal would show bindings that the caller never made.
    DeviceBase::SetStreamSource(0, nullptr, 0);
    DeviceBase::SetIndices(nullptr, 0);
    return hr;
}

HRESULT RecordingDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex,
                                                uint32_t numVertices, uint32_t primitiveCount,
                                                const void* indices, D3DFORMAT indexFormat,
                                                const void* vertices, uint32_t stride) {
    RecordedCall call;
    call.name = "DrawIndexedPrimitiveUP";
    call.text = Printf("DrawIndexedPrimitiveUP(%u, %u, %u, %u, %d, %u)", type, minIndex,
                       numVertices, primitiveCount, indexFormat, stride);
    const uint32_t indexCount = D3DPrimitiveVertexCount(type, primitiveCount);
    const uint32_t indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    const bool valid = indices != nullptr && vertices != nullptr && stride != 0 &&
                       indexCount != 0 && numVertices != 0 &&
                       (indexFormat == D3DFMT_INDEX16 || indexFormat == D3DFMT_INDEX32);
    if (valid) {
        // Here too the copy begins at minIndex and the indices keep their values. The indices are
        // copied from their first one, since this call has no start index.
        call.vertices = CopyBytes(
            static_cast<const uint8_t*>(vertices) + static_cast<uint64_t>(minIndex) * stride,
            static_cast<uint64_t>(numVertices) * stride);
        call.indices = CopyBytes(indices, static_cast<uint64_t>(indexCount) * indexSize);
    }
    setup_->journal->Add(std::move(call));
    // Done for a refused draw as well, after the entry has been added.
    DeviceBase::SetStreamSource(0, nullptr, 0);
    DeviceBase::SetIndices(nullptr, 0);
    return valid ? D3D_OK : D3DERR_INVALIDCALL;
}
