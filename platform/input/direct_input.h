#pragma once

// Buffered keyboard and mouse devices in the manner of DirectInput 8: each device keeps up to
// its buffer size of records (key code or mouse axis/button, and a value) between two reads,
// reports an overflow when more arrived, and is acquired while its window is active
// (non-exclusive, foreground). Fed by the event pump, so SDL or a test tape drives it alike.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/result.h"
#include "platform/win/window.h"

inline constexpr HRESULT DI_OK = S_OK;
inline constexpr HRESULT DI_NOTATTACHED = S_FALSE;     // device status: not attached
inline constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;  // records were lost before this read
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);
inline constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
// The input system's entry point cannot be found (the library lacks it).
inline constexpr HRESULT DIERR_NOTFOUND = static_cast<HRESULT>(0x80070002u);

// Record offsets of the standard mouse format: axes, then the four buttons.
inline constexpr uint32_t DIMOFS_X = 0;
inline constexpr uint32_t DIMOFS_Y = 4;
inline constexpr uint32_t DIMOFS_Z = 8;
inline constexpr uint32_t DIMOFS_BUTTON0 = 12;
inline constexpr uint32_t DIMOFS_BUTTON1 = 13;
inline constexpr uint32_t DIMOFS_BUTTON2 = 14;
inline constexpr uint32_t DIMOFS_BUTTON3 = 15;

// Wheel movement per notch.
inline constexpr int32_t WHEEL_DELTA = 120;

// One buffered record. Keyboard: offset = key code, data bit 7 set when pressed. Mouse: offset
// as above; axes carry a signed movement, buttons bit 7 set when pressed.
struct InputRecord {
    uint32_t offset = 0;
    uint32_t data = 0;
    uint32_t timeStamp = 0;  // milliseconds of the performance counter
    uint32_t sequence = 0;
};

// Mouse state: movement since the last state read, then the buttons (bit 7 while down).
struct InputMouseState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    uint8_t buttons[4] = {};
};

enum class InputDeviceType { Keyboard, Mouse };

// The standard data formats: 256 key bytes, and the mouse's x, y, wheel and 4 buttons.
enum class InputDataFormat { Keyboard, Mouse };

// The start-up steps a headless set-up can make fail, for the tests of their failure lines.
enum class InputStep {
    kFindCreateFunction,  // InputSystem::Create gives DIERR_NOTFOUND
    kCreateSystem,        // InputSystem::Create gives the injected result
    kKeyboardStatus,      // GetDeviceStatus(Keyboard)
    kMouseStatus,         // GetDeviceStatus(Mouse)
    kKeyboardFormat,      // SetDataFormat on the keyboard
    kMouseFormat,         // SetDataFormat on the mouse
    kCount
};

class InputDevice {
public:
    explicit InputDevice(InputDeviceType type);
    ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    InputDeviceType Type() const { return m_type; }

    // The device's data format; DIERR_INVALIDPARAM for the other device type's format.
    HRESULT SetDataFormat(InputDataFormat format);
    // The window whose activity the device follows (non-exclusive, foreground).
    HRESULT SetCooperativeWindow(PlatformWindow* window);
    HRESULT SetBufferSize(uint32_t records);

    // DIERR_OTHERAPPHASPRIO while the window is not active; S_FALSE when already acquired.
    HRESULT Acquire();
    HRESULT Unacquire();
    bool IsAcquired() const { return m_acquired; }

    // Takes up to *count records (in: room; out: taken), oldest first. DI_BUFFEROVERFLOW when
    // records were dropped since the last take; DIERR_INPUTLOST once the window lost activation.
    // Null records drop up to *count records unread.
    HRESULT GetDeviceData(InputRecord* records, uint32_t* count);
    // Drops every buffered record.
    void Flush();

    HRESULT GetKeyboardState(uint8_t keys[256]);
    HRESULT GetMouseState(InputMouseState* state);

    // Used by the event feed.
    void Push(const InputRecord& record);
    void AddMotion(int dx, int dy, int dz);
    void NoteLost();

private:
    void PushMotion(uint32_t offset, int32_t value);
    HRESULT ReadableState() const;

    InputDeviceType m_type;
    PlatformWindow* m_window = nullptr;
    uint32_t m_bufferSize = 0;
    std::vector<InputRecord> m_buffer;
    bool m_overflow = false;
    bool m_acquired = false;
    bool m_lost = false;
    int32_t m_motion[3] = {};
};

class InputSystem {
public:
    // Fails with E_FAIL when the platform has no input at all (no video in the SDL backend, or
    // a headless set-up that says so), DIERR_NOTFOUND when its entry point is missing, or with
    // the result of the object's creation.
    static HRESULT Create(std::unique_ptr<InputSystem>* system);
    ~InputSystem();

    // DI_OK when attached, DI_NOTATTACHED when not; a failure code when the status cannot be
    // had.
    HRESULT GetDeviceStatus(InputDeviceType type) const;
    HRESULT CreateDevice(InputDeviceType type, std::unique_ptr<InputDevice>* device);

private:
    InputSystem() = default;
};

// Headless set-up: whether input exists and which devices are attached (all by default).
void InputSetHeadlessDevices(bool available, bool keyboard, bool mouse);

// Headless set-up: the step fails with result (a failure code), or succeeds again with S_OK.
// InputSetHeadlessDevices clears every injected failure.
void InputSetHeadlessFailure(InputStep step, HRESULT result);

// Forgets the key and button states and the character of each key (tests start from here).
void InputResetState();
