/*
 * Turns pump events into buffered and immediate keyboard and mouse data. InputSystem::Create
 * installs FeedEvent as the pump's sink; each event updates the shared snapshot g_feed and is
 * offered to the registered devices of its type, which keep it only while acquired. A device needs
 * a window before Acquire, and a buffer size set before it if records are wanted. Reads pump
 * events first, so they see what has just arrived. Losing focus clears the snapshot and ends
 * acquisition, and reads then give DIERR_INPUTLOST until Acquire succeeds or Unacquire is called.
 */
#include "platform/input/direct_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/input/dik.h"
#include "platform/win/backend.h"
#include "platform/win/event_pump.h"
#include "platform/win/keyboard_text.h"
#include "platform/win/performance_counter.h"

namespace {

// Consulted only in a headless set-up; otherwise SDL's state decides.
struct HeadlessDevices {
    bool available = true;
    bool keyboard = true;
    bool mouse = true;
};

// What the hardware looks like right now, whichever device reads it.
struct InputFeed {
    // Indexed by DIK code; each byte is kDown or 0, the form GetKeyboardState copies out.
    uint8_t keys[256] = {};
    uint8_t buttons[4] = {};
    // Shared by keyboard and mouse, so records from different devices can be put in order of
    // creation. The first record gets 1.
    uint32_t sequence = 0;
    // Not owned: devices enter and leave the list in their constructor and destructor.
    std::vector<InputDevice*> devices;
};

HeadlessDevices g_headless;
// Indexed by InputStep. Zero is S_OK, so no step fails until one is set.
HRESULT g_failures[static_cast<int>(InputStep::kCount)] = {};

// The injected failure of a step in a headless set-up, else S_OK.
HRESULT Injected(InputStep step) {
    return PlatformIsHeadless() ? g_failures[static_cast<int>(step)] : S_OK;
}
InputFeed g_feed;

constexpr uint8_t kDown = 0x80;

// Goes through 64 bits because converting an out-of-range double straight to uint32_t is
// undefined. The result wraps after 2^32 ms, about 49.7 days: 4294968 s gives 704.
uint32_t NowMilliseconds() {
    return static_cast<uint32_t>(static_cast<uint64_t>(PlatformCounterSeconds() * 1000.0));
}

// Uses up a sequence number even if the record is then dropped by a full buffer, so a reader can
// see gaps.
InputRecord MakeRecord(uint32_t offset, uint32_t data) {
    return InputRecord{offset, data, NowMilliseconds(), ++g_feed.sequence};
}

// The action must not create or destroy a device, since that would change the list being walked.
template <class Action>
void ForEachDevice(InputDeviceType type, Action action) {
    for (InputDevice* device : g_feed.devices) {
        if (device->Type() == type) {
            action(device);
        }
    }
}

void OnKey(const PlatformEvent& event) {
    const uint8_t dik = DikFromPhysicalKey(event.key);
    if (dik == 0) {
        return;
    }
    const bool down = event.type == PlatformEventType::KeyDown;
    // A repeat changes neither the snapshot nor the buffers, so a held key gives one press record.
    if (down && event.repeat) {
        // The engine repeats keys by its own timing; only the text target moves back here.
        PlatformNoteKeyRepeated(dik);
        return;
    }
    if (down) {
        PlatformNoteKeyPressed(dik);
    }
    // Updated whether or not a keyboard is acquired, so a later Acquire and state read still show
    // a key that is being held.
    g_feed.keys[dik] = down ? kDown : 0;
    const InputRecord record = MakeRecord(dik, down ? kDown : 0);
    ForEachDevice(InputDeviceType::Keyboard, [&](InputDevice* d) { d->Push(record); });
}

void OnMouseButton(const PlatformEvent& event) {
    // Keeps the index inside the four-byte button array. Button 2 becomes offset 12 + 2 = 14,
    // DIMOFS_BUTTON2.
    if (event.button < 0 || event.button > 3) {
        return;
    }
    const bool down = event.type == PlatformEventType::MouseButtonDown;
    g_feed.buttons[event.button] = down ? kDown : 0;
    const InputRecord record =
        MakeRecord(DIMOFS_BUTTON0 + static_cast<uint32_t>(event.button), down ? kDown : 0);
    ForEachDevice(InputDeviceType::Mouse, [&](InputDevice* d) { d->Push(record); });
}

// Releases that happen while another window has focus may not arrive here, so held keys would
// appear stuck without the clearing. No release records are made; a reader learns of the change
// through DIERR_INPUTLOST.
void OnFocusLost() {
    std::memset(g_feed.keys, 0, sizeof(g_feed.keys));
    std::memset(g_feed.buttons, 0, sizeof(g_feed.buttons));
    for (InputDevice* device : g_feed.devices) {
        device->NoteLost();
    }
}

void FeedEvent(const PlatformEvent& event) {
    switch (event.type) {
        case PlatformEventType::KeyDown:
        case PlatformEventType::KeyUp:
            OnKey(event);
            break;
        case PlatformEventType::Text:
            PlatformNoteKeyText(event.text);
            break;
        case PlatformEventType::MouseMove:
            ForEachDevice(InputDeviceType::Mouse,
                          [&](InputDevice* d) { d->AddMotion(event.dx, event.dy, 0); });
            break;
        case PlatformEventType::MouseWheel:
            // Scales notches to wheel units: a wheel value of -2 adds -240 to z.
            ForEachDevice(InputDeviceType::Mouse,
                          [&](InputDevice* d) { d->AddMotion(0, 0, event.wheel * WHEEL_DELTA); });
            break;
        case PlatformEventType::MouseButtonDown:
        case PlatformEventType::MouseButtonUp:
            OnMouseButton(event);
            break;
        case PlatformEventType::FocusLost:
            OnFocusLost();
            break;
        default:
            break;
    }
}

bool InputAvailable() {
    if (PlatformIsHeadless()) {
        return g_headless.available;
    }
    // SDL delivers keyboard and mouse events through its video subsystem.
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

}  // namespace

// The feed keeps this address, which is why devices cannot be copied. A new device has no window
// and no buffer.
InputDevice::InputDevice(InputDeviceType type) : m_type(type) {
    g_feed.devices.push_back(this);
}

InputDevice::~InputDevice() {
    std::erase(g_feed.devices, this);
}

HRESULT InputDevice::SetDataFormat(InputDataFormat format) {
    const HRESULT injected = Injected(
        m_type == InputDeviceType::Keyboard ? InputStep::kKeyboardFormat : InputStep::kMouseFormat);
    if (FAILED(injected)) {
        return injected;
    }
    // Both sides are true for keyboard with keyboard and both false for mouse with mouse; a mixed
    // pair differs. The format is only checked, not stored.
    const bool matches =
        (format == InputDataFormat::Keyboard) == (m_type == InputDeviceType::Keyboard);
    return matches ? DI_OK : DIERR_INVALIDPARAM;
}

HRESULT InputDevice::SetCooperativeWindow(PlatformWindow* window) {
    if (window == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    // The pointer is kept without ownership, so the window must stay alive for later Acquire
    // calls.
    m_window = window;
    return DI_OK;
}

HRESULT InputDevice::SetBufferSize(uint32_t records) {
    if (m_acquired) {
        return DIERR_INVALIDPARAM;  // as on the original interface: set before acquiring
    }
    // A request for 5000 records gives 1024. Zero turns buffering off, and GetDeviceData then
    // answers DIERR_NOTBUFFERED.
    m_bufferSize = std::min<uint32_t>(records, 1024);
    m_buffer.clear();
    m_buffer.reserve(m_bufferSize);
    m_overflow = false;
    return DI_OK;
}

HRESULT InputDevice::Acquire() {
    // Pending activation changes must be handled before the window is asked whether it is active.
    PlatformPumpEvents();
    if (m_window == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    if (!m_window->IsActive()) {
        return DIERR_OTHERAPPHASPRIO;
    }
    if (m_acquired) {
        return S_FALSE;
    }
    m_acquired = true;
    m_lost = false;
    // Movement from an earlier acquisition must not leak into the first state read. The record
    // buffer is already empty here, since both ways of losing acquisition flush it.
    m_motion[0] = m_motion[1] = m_motion[2] = 0;
    return DI_OK;
}

HRESULT InputDevice::Unacquire() {
    const bool was = m_acquired;
    m_acquired = false;
    // Also forgets a loss, so later reads give DIERR_NOTACQUIRED instead of DIERR_INPUTLOST.
    m_lost = false;
    Flush();
    return was ? DI_OK : S_FALSE;
}

HRESULT InputDevice::ReadableState() const {
    // Tested first because NoteLost clears m_acquired too; the other order would hide the loss.
    if (m_lost) {
        return DIERR_INPUTLOST;
    }
    return m_acquired ? DI_OK : DIERR_NOTACQUIRED;
}

HRESULT InputDevice::GetDeviceData(InputRecord* records, uint32_t* count) {
    PlatformPumpEvents();
    const HRESULT state = ReadableState();
    if (FAILED(state)) {
        *count = 0;
        return state;
    }
    if (m_bufferSize == 0) {
        *count = 0;
        return DIERR_NOTBUFFERED;
    }
    // With 3 records buffered, room for 10 takes all 3, while room for 2 takes the oldest 2 and
    // leaves one for the next call.
    const uint32_t taken = std::min<uint32_t>(*count, static_cast<uint32_t>(m_buffer.size()));
    if (records != nullptr) {  // without room the records are simply dropped
        std::copy_n(m_buffer.begin(), taken, records);
    }
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + taken);
    *count = taken;
    // An overflow is reported once. DI_BUFFEROVERFLOW is a success code, so the records taken with
    // it are valid.
    const bool overflow = m_overflow;
    m_overflow = false;
    return overflow ? DI_BUFFEROVERFLOW : DI_OK;
}

void InputDevice::Flush() {
    m_buffer.clear();
    m_overflow = false;
}

HRESULT InputDevice::GetKeyboardState(uint8_t keys[256]) {
    PlatformPumpEvents();
    const HRESULT state = ReadableState();
    if (m_type != InputDeviceType::Keyboard) {
        return DIERR_INVALIDPARAM;
    }
    if (FAILED(state)) {
        return state;
    }
    // Copies all 256 bytes from the snapshot shared by every keyboard device; reading does not
    // consume anything.
    std::memcpy(keys, g_feed.keys, sizeof(g_feed.keys));
    return DI_OK;
}

HRESULT InputDevice::GetMouseState(InputMouseState* mouse) {
    PlatformPumpEvents();
    const HRESULT state = ReadableState();
    if (m_type != InputDeviceType::Mouse) {
        return DIERR_INVALIDPARAM;
    }
    if (FAILED(state)) {
        return state;
    }
    mouse->x = m_motion[0];
    mouse->y = m_motion[1];
    mouse->z = m_motion[2];
    std::memcpy(mouse->buttons, g_feed.buttons, sizeof(mouse->buttons));
    // Each read starts a new total. This is separate from the buffer: taking records leaves these
    // totals alone.
    m_motion[0] = m_motion[1] = m_motion[2] = 0;
    return DI_OK;
}

void InputDevice::Push(const InputRecord& record) {
    if (!m_acquired || m_bufferSize == 0) {
        return;
    }
    // Keeps the buffer within the size reserved by SetBufferSize.
    if (m_buffer.size() >= m_bufferSize) {
        m_overflow = true;  // the newest input is the one lost
        return;
    }
    m_buffer.push_back(record);
}

void InputDevice::PushMotion(uint32_t offset, int32_t value) {
    if (value == 0 || !m_acquired || m_bufferSize == 0) {
        return;
    }
    // Movement since the last button or wheel record adds up in one record per axis, so that
    // a moving mouse does not crowd the clicks out of the small buffer.
    for (auto it = m_buffer.rbegin(); it != m_buffer.rend(); ++it) {
        // Only the run of axis records at the end is searched. X+3, Y+1, then X+2 leaves X+5, Y+1;
        // after a click, the next X movement starts a new record, so movement stays on its side of
        // the click.
        if (it->offset != DIMOFS_X && it->offset != DIMOFS_Y) {
            break;
        }
        if (it->offset == offset) {
            // Adds as signed: a stored -3 plus 5 gives 2. The record keeps its first time stamp
            // and sequence, and merging works even when the buffer is full.
            it->data = static_cast<uint32_t>(static_cast<int32_t>(it->data) + value);
            return;
        }
    }
    Push(MakeRecord(offset, static_cast<uint32_t>(value)));
}

void InputDevice::AddMotion(int dx, int dy, int dz) {
    if (!m_acquired) {
        return;
    }
    // Totals grow even without a buffer, so GetMouseState works on an unbuffered device.
    m_motion[0] += dx;
    m_motion[1] += dy;
    m_motion[2] += dz;
    PushMotion(DIMOFS_X, dx);
    PushMotion(DIMOFS_Y, dy);
    // Wheel records are not merged; each one also ends the current run of axis records.
    if (dz != 0 && m_bufferSize != 0) {
        Push(MakeRecord(DIMOFS_Z, static_cast<uint32_t>(dz)));
    }
}

void InputDevice::NoteLost() {
    // A device that was not acquired has nothing to lose and keeps its current answer.
    if (m_acquired) {
        m_acquired = false;
        m_lost = true;
    }
    Flush();
}

HRESULT InputSystem::Create(std::unique_ptr<InputSystem>* system) {
    // Leaves the caller with null on every failure path.
    system->reset();
    if (!InputAvailable()) {
        return E_FAIL;
    }
    if (FAILED(Injected(InputStep::kFindCreateFunction))) {
        return DIERR_NOTFOUND;
    }
    const HRESULT injected = Injected(InputStep::kCreateSystem);
    if (FAILED(injected)) {
        return injected;
    }
    system->reset(new (std::nothrow) InputSystem());
    if (*system == nullptr) {
        return E_OUTOFMEMORY;
    }
    // Installed only on success. FeedEvent works on g_feed and holds no pointer to the system
    // object.
    PlatformSetInputSink(FeedEvent);
    return DI_OK;
}

InputSystem::~InputSystem() = default;

HRESULT InputSystem::GetDeviceStatus(InputDeviceType type) const {
    if (!PlatformIsHeadless()) {
        return DI_OK;  // SDL always offers a keyboard and a mouse (possibly idle ones)
    }
    const HRESULT injected = Injected(type == InputDeviceType::Keyboard ? InputStep::kKeyboardStatus
                                                                        : InputStep::kMouseStatus);
    if (FAILED(injected)) {
        return injected;
    }
    const bool attached =
        type == InputDeviceType::Keyboard ? g_headless.keyboard : g_headless.mouse;
    return attached ? DI_OK : DI_NOTATTACHED;
}

HRESULT InputSystem::CreateDevice(InputDeviceType type, std::unique_ptr<InputDevice>* device) {
    // Compared with DI_OK, not tested with FAILED, because DI_NOTATTACHED is a success code.
    if (GetDeviceStatus(type) != DI_OK) {
        device->reset();
        return DIERR_DEVICENOTREG;
    }
    device->reset(new (std::nothrow) InputDevice(type));
    return *device == nullptr ? E_OUTOFMEMORY : DI_OK;
}

// Call this before InputSetHeadlessFailure, as it wipes the failures set so far.
void InputSetHeadlessDevices(bool available, bool keyboard, bool mouse) {
    g_headless = HeadlessDevices{available, keyboard, mouse};
    for (HRESULT& failure : g_failures) {
        failure = S_OK;
    }
}

void InputSetHeadlessFailure(InputStep step, HRESULT result) {
    if (step < InputStep::kCount) {
        // Success codes are stored as S_OK, so a step can only be made to fail or to go through.
        g_failures[static_cast<int>(step)] = FAILED(result) ? result : S_OK;
    }
}

// Devices, their buffers and the sequence counter are left as they are.
void InputResetState() {
    std::memset(g_feed.keys, 0, sizeof(g_feed.keys));
    std::memset(g_feed.buttons, 0, sizeof(g_feed.buttons));
    PlatformResetKeyText();
}
