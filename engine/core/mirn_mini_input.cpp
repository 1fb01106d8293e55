/*
 * Turns buffered keyboard and mouse records into a queue of GUI events and keeps a snapshot of
 * held keys, buttons and the cursor position. Init creates the devices; Poll then empties the
 * queue, acquires the devices if the window is active, reads the keyboard before the mouse, and
 * adds key repeats and double clicks timed from the clock value it is given. A process-wide flag
 * remembers the acquired state: an inactive window or a lost device clears it, and a later Poll
 * acquires again. Events and snapshot last until the next Poll.
 */
#include "engine/core/mirn_mini_input.h"

#include <cstring>

#include "platform/win/cursor.h"
#include "platform/win/event_pump.h"
#include "platform/win/keyboard_text.h"

namespace {

// Whether both devices are acquired; one flag for the whole process.
bool g_acquired = false;

// Serves both as the device buffer size and as the length of the record arrays that Fetch fills,
// so the two must change together.
constexpr uint32_t kBufferRecords = 8;
constexpr uint8_t kDownBit = 0x80;

// One text for each step of CreateDevice that can fail; Release adds the prefix and the result
// code.
struct DeviceTexts {
    const char* status;
    const char* create;
    const char* format;
    const char* cooperative;
    const char* bufferSize;
};

constexpr DeviceTexts kKeyboardTexts = {
    "Get keyboard device status failed", "Create keyboard device failed",
    "Set keyboard data format failed", "Set keyboard cooperative level failed",
    "Set keyboard buffer size failed"};
constexpr DeviceTexts kMouseTexts = {
    "Get mouse device status failed", "Create mouse device failed", "Set mouse data format failed",
    "Set mouse cooperative level failed", "Set mouse buffer size failed"};

}  // namespace

// The log lines of a device's reads in a poll.
struct MirnMiniInput::ReadTexts {
    // dataFailed and stateFailed are format strings that receive the result code through LogCode;
    // overflow is logged as plain text and must not expect an argument.
    const char* dataFailed;
    const char* overflow;
    const char* stateFailed;
};

namespace {

constexpr MirnMiniInput::ReadTexts kKeyboardRead = {
    "MirnMiniInput: Get keyboard data failed (%08X).", "MirnMiniInput: Keyboard buffer overflow.",
    "MirnMiniInput: Get keyboard state failed (%08X)."};
constexpr MirnMiniInput::ReadTexts kMouseRead = {"MirnMiniInput: Get mouse data failed (%08X).",
                                                 "MirnMiniInput: Mouse buffer overflow.",
                                                 "MirnMiniInput: Get mouse state failed (%08X)."};

}  // namespace

MirnMiniInput::MirnMiniInput() = default;

MirnMiniInput::~MirnMiniInput() {
    Release();
}

// Logs before dropping m_pLog, and lets go of the devices before the input system that created
// them. The null checks make repeated calls harmless, and the constant 0 lets Init return a
// failure in one statement.
int32_t MirnMiniInput::Release(const char* errorText, HRESULT result) {
    if (errorText != nullptr && m_pLog != nullptr) {
        m_pLog->Log(kLogFatal, "DirectX 9 input device: %s (%08X).", errorText,
                    static_cast<uint32_t>(result));
    }
    m_pLog = nullptr;
    if (m_pMouse != nullptr) {
        m_pMouse->Unacquire();
        m_pMouse.reset();
    }
    if (m_pKeyboard != nullptr) {
        m_pKeyboard->Unacquire();
        m_pKeyboard.reset();
    }
    m_pInput.reset();
    // Released devices are no longer acquired; a later Init must acquire its own.
    g_acquired = false;
    return 0;
}

// On failure everything is released, including a device created earlier, so a mouse error also
// removes the keyboard. True does not promise a device: the pointer stays null when none is
// attached, which is why later code tests it.
bool MirnMiniInput::CreateDevice(InputDeviceType type, std::unique_ptr<InputDevice>* device) {
    const DeviceTexts& texts = type == InputDeviceType::Keyboard ? kKeyboardTexts : kMouseTexts;
    HRESULT hr = m_pInput->GetDeviceStatus(type);
    if (FAILED(hr)) {
        Release(texts.status, hr);
        return false;
    }
    if (hr != DI_OK) {
        return true;  // not attached: simply left out
    }
    hr = m_pInput->CreateDevice(type, device);
    if (FAILED(hr)) {
        Release(texts.create, hr);
        return false;
    }
    // Format, window and buffer size are set before Acquire because DirectInput refuses to change
    // them on an acquired device.
    hr = (*device)->SetDataFormat(type == InputDeviceType::Keyboard ? InputDataFormat::Keyboard
                                                                    : InputDataFormat::Mouse);
    if (FAILED(hr)) {
        Release(texts.format, hr);
        return false;
    }
    hr = (*device)->SetCooperativeWindow(m_pWindow);
    if (FAILED(hr)) {
        Release(texts.cooperative, hr);
        return false;
    }
    hr = (*device)->SetBufferSize(kBufferRecords);
    if (FAILED(hr)) {
        Release(texts.bufferSize, hr);
        return false;
    }
    (*device)->Acquire();  // may fail while the window is not yet active; Poll acquires later
    return true;
}

int32_t MirnMiniInput::Init(void*, PlatformWindow* window, CProto* log, int32_t) {
    Release();
    m_pLog = log;
    m_pWindow = window;
    const HRESULT hr = InputSystem::Create(&m_pInput);
    // The two specific codes are failures too, so they have to be tested before the general FAILED
    // check.
    if (hr == E_FAIL) {
        return Release("DirectX 8 is not installed", E_FAIL);
    }
    if (hr == DIERR_NOTFOUND) {
        return Release("Function DirectInput8Create not found", E_FAIL);
    }
    if (FAILED(hr)) {
        return Release("DirectInput8Create failed", hr);
    }
    // CreateDevice has already logged the reason and released everything when it returns false.
    if (!CreateDevice(InputDeviceType::Keyboard, &m_pKeyboard)) {
        return 0;
    }
    if (!CreateDevice(InputDeviceType::Mouse, &m_pMouse)) {
        return 0;
    }
    m_pWindow = window;
    return 1;
}

void MirnMiniInput::Queue(uint32_t type, uint32_t param) {
    // A full memory drops the event; the frame goes on without it.
    m_events.AddTail(WordPair{type, param});
}

void MirnMiniInput::QueueCharacters(uint32_t key) {
    uint16_t chars = 0;
    if (VkToAscii(key, &chars) != 0) {
        Queue(kGuiChar, chars);
    }
}

// Packs the first character into the low byte and a second one into the high byte: 0x5E and 0x65
// give 0x655E.
int32_t MirnMiniInput::VkToAscii(uint32_t key, uint16_t* chars) {
    uint8_t bytes[2] = {};
    const int count = PlatformKeyToChars(key, bytes);
    *chars = static_cast<uint16_t>(bytes[0] | (count > 1 ? bytes[1] << 8 : 0));
    return count;
}

// Stops at the first failure with the flag still false, so the next active Poll tries both devices
// again. A device that is not attached is skipped and does not block the other.
bool MirnMiniInput::AcquireDevices() {
    if (m_pKeyboard != nullptr && FAILED(m_pKeyboard->Acquire())) {
        return false;
    }
    if (m_pMouse != nullptr && FAILED(m_pMouse->Acquire())) {
        return false;
    }
    g_acquired = true;
    return true;
}

void MirnMiniInput::UnacquireDevices() {
    if (m_pKeyboard != nullptr) {
        m_pKeyboard->Unacquire();
    }
    if (m_pMouse != nullptr) {
        m_pMouse->Unacquire();
    }
    g_acquired = false;
}

// The current Poll carries on; the cleared flag takes effect in the next one, which goes through
// AcquireDevices. Other failure codes leave the flag alone.
void MirnMiniInput::NoteReadFailure(HRESULT result) {
    // A device lost between two polls (the window was left and entered again in between) must
    // be acquired anew, or it would fail every frame from then on.
    if (result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED) {
        g_acquired = false;
    }
}

void MirnMiniInput::LogCode(const char* format, HRESULT result) const {
    if (m_pLog != nullptr) {
        m_pLog->Log(kLogError, format, static_cast<uint32_t>(result));
    }
}

uint32_t MirnMiniInput::Fetch(InputDevice* device, const ReadTexts& texts, InputRecord* records,
                              bool* overflow) {
    // Goes in as the room in records and comes back as the number delivered.
    uint32_t count = kBufferRecords;
    const HRESULT hr = device->GetDeviceData(records, &count);
    *overflow = hr == DI_BUFFEROVERFLOW;
    // DI_BUFFEROVERFLOW is a success code, so the records that did arrive are still returned along
    // with the overflow mark.
    if (FAILED(hr)) {
        LogCode(texts.dataFailed, hr);
        NoteReadFailure(hr);
        return 0;
    }
    return count;
}

void MirnMiniInput::DiscardAfterOverflow(InputDevice* device, const ReadTexts& texts) {
    if (m_pLog != nullptr) {
        m_pLog->Log(kLogError, "%s", texts.overflow);
    }
    device->Flush();
}

void MirnMiniInput::ReadKeyboard(double now) {
    InputRecord records[kBufferRecords];
    bool overflow = false;
    const uint32_t count = Fetch(m_pKeyboard.get(), kKeyboardRead, records, &overflow);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = records[i].offset;
        const bool pressed = (records[i].data & kDownBit) != 0;
        Queue(pressed ? kGuiKeyDown : kGuiKeyUp, key);
        // The latest press takes over the repeat: with A and then B in one batch, B alone repeats.
        // A release needs no handling here, since AutoRepeat notices it in m_keys.
        if (pressed) {
            m_repeatKey = static_cast<int32_t>(key);
            m_lastRepeatTime = now;
            m_repeatCount = 0;
            QueueCharacters(key);
        }
    }
    if (overflow) {
        DiscardAfterOverflow(m_pKeyboard.get(), kKeyboardRead);
    }
    // Read after the events, so a key whose release was lost in an overflow still shows as up and
    // stops repeating.
    const HRESULT state = m_pKeyboard->GetKeyboardState(m_keys);
    if (FAILED(state)) {
        std::memset(m_keys, 0, sizeof(m_keys));
        LogCode(kKeyboardRead.stateFailed, state);
    }
}

void MirnMiniInput::AutoRepeat(double now) {
    if (m_repeatKey < 0) {
        return;
    }
    if (m_keys[m_repeatKey] == 0) {
        m_repeatKey = -1;
        return;
    }
    // The first repeat waits for the delay, later ones for the interval. With a delay of 0.5 and
    // an interval of 0.1, a key pressed at 10.0 repeats in the first Poll after 10.5, then in the
    // first one more than 0.1 later. A slow frame yields one repeat, with no catching up.
    const double wait = m_repeatCount == 0 ? m_repeatDelay : m_repeatInterval;
    if (now - m_lastRepeatTime > wait) {
        Queue(kGuiKeyDown, static_cast<uint32_t>(m_repeatKey));
        QueueCharacters(static_cast<uint32_t>(m_repeatKey));
        m_lastRepeatTime = now;
        ++m_repeatCount;
    }
}

void MirnMiniInput::QueueMouseRecord(const InputRecord& record, double now) {
    switch (record.offset) {
        case DIMOFS_X:
            // Movement is signed but travels as uint32_t: a step of -3 arrives as 0xFFFFFFFD.
            Queue(kGuiMouseMoveX, record.data);
            return;
        case DIMOFS_Y:
            Queue(kGuiMouseMoveY, record.data);
            return;
        case DIMOFS_Z:
            Queue(kGuiWheel, record.data);
            return;
        default:
            break;
    }
    // Keeps button within 0 to 3, the range used to index m_lastButtonDown; other offsets are
    // ignored.
    if (record.offset < DIMOFS_BUTTON0 || record.offset > DIMOFS_BUTTON3) {
        return;
    }
    const uint32_t button = record.offset - DIMOFS_BUTTON0;
    if ((record.data & kDownBit) == 0) {
        Queue(kGuiButtonUp, button);
        return;
    }
    Queue(kGuiButtonDown, button);
    // The double click follows its button-down event. The time is stored after a double click as
    // well, so a third quick press reports another one.
    if (now - m_lastButtonDown[button] < m_doubleClickTime) {
        Queue(kGuiDoubleClick, button);
    }
    m_lastButtonDown[button] = now;
}

void MirnMiniInput::ReadMouse(double now) {
    InputRecord records[kBufferRecords];
    bool overflow = false;
    const uint32_t count = Fetch(m_pMouse.get(), kMouseRead, records, &overflow);
    for (uint32_t i = 0; i < count; ++i) {
        QueueMouseRecord(records[i], now);
    }
    if (overflow) {
        DiscardAfterOverflow(m_pMouse.get(), kMouseRead);
    }
    const HRESULT state = m_pMouse->GetMouseState(&m_mouse);
    if (FAILED(state)) {
        m_mouse = InputMouseState{};
        LogCode(kMouseRead.stateFailed, state);
    }
}

void MirnMiniInput::Poll(double now) {
    m_events.RemoveAll();
    // Cleared ahead of the early returns, so an inactive window reports no held keys or buttons.
    std::memset(m_keys, 0, sizeof(m_keys));
    m_mouse = InputMouseState{};
    PlatformPumpEvents();

    if (m_pWindow == nullptr || !m_pWindow->IsActive()) {
        if (g_acquired) {
            UnacquireDevices();
        }
        return;
    }
    if (!g_acquired && !AcquireDevices()) {
        return;
    }
    if (m_pKeyboard != nullptr) {
        ReadKeyboard(now);
    }
    // Needs the key state that ReadKeyboard has just stored; without a keyboard m_keys is all zero
    // and any repeat ends.
    AutoRepeat(now);
    if (m_pMouse == nullptr) {
        return;
    }
    ReadMouse(now);
    int x = 0;
    int y = 0;
    // ReadMouse overwrites the whole of m_mouse, whose x and y are relative motion in DirectInput,
    // so the cursor position has to be stored afterwards.
    PlatformGetCursorPos(m_pWindow, &x, &y);
    m_mouse.x = x;
    m_mouse.y = y;
}

// The down bit 0x80 becomes -128 as int8_t, so callers should test for nonzero, not for greater
// than 0. Keys outside the table read as up.
int8_t MirnMiniInput::GetKey(uint32_t key) const {
    return key < 256 ? static_cast<int8_t>(m_keys[key]) : 0;
}

int8_t MirnMiniInput::GetMouseButton(int32_t button) const {
    return button >= 0 && button < 4 ? static_cast<int8_t>(m_mouse.buttons[button]) : 0;
}

void MirnMiniInput::GetMousePos(POINT* point) const {
    point->x = m_mouse.x;
    point->y = m_mouse.y;
}
