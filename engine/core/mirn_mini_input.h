#pragma once

// Keyboard and mouse input for the application: polled once per frame, it turns what happened
// since the last poll into a queue of GuiEvent records (walked head to tail by the application)
// and keeps the key states, button states and cursor position for the game to read.

#include <cstdint>
#include <memory>

#include "engine/core/proto.h"
#include "engine/core/ptr_list.h"
#include "platform/input/direct_input.h"
#include "platform/result.h"
#include "platform/win/geometry.h"
#include "platform/win/window.h"

// One input event: type and parameter, as stored in the queue's two words.
struct GuiEvent {
    uint32_t type;
    uint32_t param;
    bool operator==(const GuiEvent& o) const { return type == o.type && param == o.param; }
};

inline constexpr uint32_t kGuiKeyDown = 0;      // param: key code (also each auto-repeat)
inline constexpr uint32_t kGuiKeyUp = 1;        // param: key code
inline constexpr uint32_t kGuiChar = 2;         // param: character, second one in the high byte
inline constexpr uint32_t kGuiButtonDown = 3;   // param: button 0 to 3
inline constexpr uint32_t kGuiButtonUp = 4;     // param: button 0 to 3
inline constexpr uint32_t kGuiDoubleClick = 5;  // param: button, right after its button-down
inline constexpr uint32_t kGuiMouseMoveX = 6;   // param: signed movement
inline constexpr uint32_t kGuiMouseMoveY = 7;   // param: signed movement
inline constexpr uint32_t kGuiWheel = 8;        // param: signed movement (120 per notch)

// The queue's item seen as an event.
inline GuiEvent ToGuiEvent(const WordPair& item) {
    return GuiEvent{item.first, item.second};
}

class MirnMiniInput {
public:
    MirnMiniInput();
    ~MirnMiniInput();
    MirnMiniInput(const MirnMiniInput&) = delete;
    MirnMiniInput& operator=(const MirnMiniInput&) = delete;

    // Sets up the keyboard and the mouse for the window. 1 on success; 0 on failure, after the
    // reason went to the log at level 4. The instance and the exclusive flag take no part.
    int32_t Init(void* instance, PlatformWindow* window, CProto* log, int32_t exclusive);
    // Logs "DirectX 9 input device: <text> (<code>)." at level 4 when a text is given, forgets
    // the log and releases the devices. Returns 0.
    int32_t Release(const char* errorText = nullptr, HRESULT result = 0);

    // Reads the devices; now is the application clock in seconds.
    void Poll(double now);

    // State byte of a key code (negative while down), of a button (0 to 3), and the cursor in
    // client coordinates, as of the last poll.
    int8_t GetKey(uint32_t key) const;
    int8_t GetMouseButton(int32_t button) const;
    void GetMousePos(POINT* point) const;

    // The characters a key code gives (0 none, 1 or 2); chars gets the first in the low byte and
    // a second one in the high byte.
    static int32_t VkToAscii(uint32_t key, uint16_t* chars);

    // The events of the last poll, head to tail (items are GuiEvent words, see ToGuiEvent).
    const PairList& Events() const { return m_events; }

    struct ReadTexts;

private:
    void Queue(uint32_t type, uint32_t param);
    void QueueCharacters(uint32_t key);
    bool AcquireDevices();
    void UnacquireDevices();
    bool CreateDevice(InputDeviceType type, std::unique_ptr<InputDevice>* device);
    void NoteReadFailure(HRESULT result);
    void LogCode(const char* format, HRESULT result) const;
    uint32_t Fetch(InputDevice* device, const ReadTexts& texts, InputRecord* records,
                   bool* overflow);
    void DiscardAfterOverflow(InputDevice* device, const ReadTexts& texts);
    void ReadKeyboard(double now);
    void AutoRepeat(double now);
    void ReadMouse(double now);
    void QueueMouseRecord(const InputRecord& record, double now);

    CProto* m_pLog = nullptr;
    PlatformWindow* m_pWindow = nullptr;
    std::unique_ptr<InputSystem> m_pInput;  // stands for the loaded input library and object
    std::unique_ptr<InputDevice> m_pKeyboard;
    std::unique_ptr<InputDevice> m_pMouse;
    uint8_t m_keys[256] = {};
    InputMouseState m_mouse;
    PairList m_events{1};
    double m_lastButtonDown[4] = {0.0, 0.0, 0.0, 0.0};
    double m_doubleClickTime = 0.33;
    int32_t m_repeatKey = -1;
    double m_lastRepeatTime = 0.0;
    uint32_t m_repeatCount = 0;
    double m_repeatInterval = 0.033;
    double m_repeatDelay = 0.5;
};
