/*
 * Checks keyboard and mouse input from the event tape to what a game reads. A test queues events
 * on the tape, then a read from a device takes in those that are due and returns buffered records,
 * a state snapshot or an error. Keys are named by position (PK) on the tape and by DirectInput
 * code (DIK) in the results. Characters take a separate path: tape text is UTF-8, is converted to
 * Windows-1252 and is looked up by the key that produced it.
 */
#include <vector>

#include "platform/input/dik.h"
#include "platform/input/physical_key.h"
#include "platform/win/text_1252.h"
#include "tests/platform/headless_fixture.h"

namespace {

class PlatformInput : public HeadlessPlatform {
protected:
    void SetUp() override {
        // The base comes first: it selects the headless backend and creates the window that the
        // devices are tied to below.
        HeadlessPlatform::SetUp();
        ASSERT_EQ(InputSystem::Create(&system), DI_OK);
        ASSERT_EQ(system->CreateDevice(InputDeviceType::Keyboard, &keyboard), DI_OK);
        ASSERT_EQ(system->CreateDevice(InputDeviceType::Mouse, &mouse), DI_OK);
        for (InputDevice* device : {keyboard.get(), mouse.get()}) {
            ASSERT_EQ(device->SetCooperativeWindow(&window), DI_OK);
            // Window and buffer size are set before Acquire, the order DirectInput asks for. The
            // overflow test depends on this limit of 8.
            ASSERT_EQ(device->SetBufferSize(8), DI_OK);
            ASSERT_EQ(device->Acquire(), DI_OK);
        }
    }

    // Empties the device's buffer and, as a side effect, makes it take in waiting tape events;
    // some tests call it only for that.
    std::vector<InputRecord> Take(InputDevice* device, HRESULT* result = nullptr) {
        InputRecord records[16];
        // Goes in as the room in the array and comes back as the number of records. 16 is more
        // than the device buffers, so one call gets everything.
        uint32_t count = 16;
        const HRESULT hr = device->GetDeviceData(records, &count);
        if (result != nullptr) {
            *result = hr;
        }
        // The copy uses count even after an error, so a failed read has to set it to 0; the focus
        // test checks that for a lost device.
        return std::vector<InputRecord>(records, records + count);
    }

    std::unique_ptr<InputSystem> system;
    std::unique_ptr<InputDevice> keyboard;
    std::unique_ptr<InputDevice> mouse;
};

struct KeyCase {
    uint16_t key;
    uint8_t dik;
};

TEST_F(PlatformInput, KeysGiveRecordsWithTheirCodesByPosition) {
    // The expected codes are written as numbers, so a wrong DIK constant cannot hide a wrong
    // mapping. Keypad Enter is the main Enter's 28 (0x1C) with the top bit added, 0x9C.
    const KeyCase cases[] = {
        {PK_Y, 0x15},        {PK_Z, 0x2C},      {PK_PAUSE, 0xC5},
        {PK_UP, 200},        {PK_LEFT, 203},    {PK_RIGHT, 205},
        {PK_DOWN, 208},      {PK_DELETE, 211},  {PK_1, 0x02},
        {PK_0, 0x0B},        {PK_RETURN, 28},   {PK_TAB, 15},
        {PK_BACKSPACE, 14},  {PK_PAGEUP, 0xC9}, {PK_PAGEDOWN, 0xD1},
        {PK_LCTRL, 0x1D},    {PK_F1, 0x3B},     {PK_F12, 0x58},
        {PK_KP_ENTER, 0x9C}, {PK_RALT, 0xB8},   {PK_NONUSBACKSLASH, 0x56},
        {PK_A, 0x1E},        {PK_ESCAPE, 0x01}, {PK_SPACE, 0x39},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        tape.KeyDown(0.0, c.key).KeyUp(0.0, c.key);
        // Starts as a failure, so DI_OK can only have come from the read.
        HRESULT hr = E_FAIL;
        const std::vector<InputRecord> records = Take(keyboard.get(), &hr);
        EXPECT_EQ(hr, DI_OK);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].offset, c.dik);
        EXPECT_EQ(records[0].data, 0x80u);
        EXPECT_EQ(records[1].offset, c.dik);
        EXPECT_EQ(records[1].data, 0u);
    }
}

TEST_F(PlatformInput, EveryLetterDigitAndFunctionKeyHasACode) {
    // The loop needs the PK codes from PK_A to PK_0 to be one unbroken run that holds the letters
    // and digits, with 0 at its end.
    for (uint16_t key = PK_A; key <= PK_0; ++key) {
        EXPECT_NE(DikFromPhysicalKey(key), 0) << key;
    }
    for (uint16_t key = PK_F1; key <= PK_F12; ++key) {
        EXPECT_NE(DikFromPhysicalKey(key), 0) << key;
    }
    EXPECT_EQ(DikFromPhysicalKey(PK_UNKNOWN), 0);
    // A number far beyond the known keys gives 0 too, the same answer as an unknown key.
    EXPECT_EQ(DikFromPhysicalKey(60000), 0);
}

TEST_F(PlatformInput, SystemRepeatsAreDroppedAndTheStateFollowsTheKey) {
    tape.KeyDown(0.0, PK_A).KeyRepeat(0.0, PK_A).KeyRepeat(0.0, PK_A);
    // One press and two repeats leave a single record.
    EXPECT_EQ(Take(keyboard.get()).size(), 1u);
    uint8_t keys[256] = {};
    ASSERT_EQ(keyboard->GetKeyboardState(keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0x80);
    tape.KeyUp(0.0, PK_A);
    // Nothing read the buffer since the KeyUp, so GetKeyboardState must take in tape events by
    // itself.
    ASSERT_EQ(keyboard->GetKeyboardState(keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0);
}

TEST_F(PlatformInput, CharactersArriveAsWindows1252WithTheirKey) {
    struct TextCase {
        uint16_t key;
        const char* utf8;
        int count;
        uint8_t first;
        uint8_t second;
    };
    // PK_E comes twice on purpose of the lookup: its later text, the euro sign, has to replace the
    // é stored before.
    const TextCase cases[] = {
        {PK_E, "\xC3\xA9", 1, 0xE9, 0},                                       // é
        {PK_A, "a", 1, 'a', 0},          {PK_E, "\xE2\x82\xAC", 1, 0x80, 0},  // euro sign
        {PK_Q, "\xE4\xB8\xAD", 0, 0, 0},  // no Windows-1252 form
        {PK_GRAVE, "`e", 2, '`', 'e'},    // a dead key that did not combine
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        // The text belongs to the key pressed just before it, so the order on the tape matters.
        tape.KeyDown(0.0, c.key).Text(0.0, c.utf8).KeyUp(0.0, c.key);
        Take(keyboard.get());
        uint8_t chars[2] = {};
        // The count is 0, 1 or 2 characters, and chars has room for two; only those counted are
        // compared.
        EXPECT_EQ(PlatformKeyToChars(DikFromPhysicalKey(c.key), chars), c.count);
        if (c.count > 0) {
            EXPECT_EQ(chars[0], c.first);
        }
        if (c.count > 1) {
            EXPECT_EQ(chars[1], c.second);
        }
    }
}

TEST_F(PlatformInput, KeyWithoutTextHasNoCharacter) {
    tape.KeyDown(0.0, PK_A).Text(0.0, "a").KeyDown(0.0, PK_LEFT);
    Take(keyboard.get());
    uint8_t chars[2] = {};
    // The arrow was pressed after the text arrived. It must not inherit the "a", and A must keep
    // it.
    EXPECT_EQ(PlatformKeyToChars(DIK_LEFT, chars), 0);
    EXPECT_EQ(PlatformKeyToChars(DIK_A, chars), 1);
    EXPECT_EQ(PlatformKeyToChars(999, chars), 0);
}

TEST_F(PlatformInput, NinthRecordIsLostAndReportedAsOverflow) {
    // Nine keys, A to I, go into a buffer of eight.
    for (int i = 0; i < 9; ++i) {
        tape.KeyDown(0.0, static_cast<uint16_t>(PK_A + i));
    }
    HRESULT hr = DI_OK;
    const std::vector<InputRecord> records = Take(keyboard.get(), &hr);
    EXPECT_EQ(hr, DI_BUFFEROVERFLOW);
    ASSERT_EQ(records.size(), 8u);
    // The last record kept is H, so the newest event is the one dropped, not the oldest.
    EXPECT_EQ(records[7].offset, DikFromPhysicalKey(PK_H));
    // Reading reports the overflow once and clears it.
    Take(keyboard.get(), &hr);
    EXPECT_EQ(hr, DI_OK);
}

TEST_F(PlatformInput, MouseGivesAxesWheelAndButtons) {
    // Positions are absolute and start from 0, 0, while records carry differences: X gives 10 + 3
    // = 13 and Y gives 5 - 1 = 4.
    tape.MouseMove(0.0, 10, 5)
        .MouseMove(0.0, 13, 4)
        .MouseButton(0.0, 0, true)
        .MouseButton(0.0, 3, false)
        .Wheel(0.0, -2)
        .MouseMove(0.0, 12, 4);
    const std::vector<InputRecord> records = Take(mouse.get());
    ASSERT_EQ(records.size(), 6u);
    // The two first moves add up; the move after the clicks starts a record of its own.
    EXPECT_EQ(records[0].offset, DIMOFS_X);
    EXPECT_EQ(static_cast<int32_t>(records[0].data), 13);
    EXPECT_EQ(records[1].offset, DIMOFS_Y);
    EXPECT_EQ(static_cast<int32_t>(records[1].data), 4);
    EXPECT_EQ(records[2].offset, DIMOFS_BUTTON0);
    EXPECT_EQ(records[2].data, 0x80u);
    // A release is recorded even though no press came before it.
    EXPECT_EQ(records[3].offset, DIMOFS_BUTTON3);
    EXPECT_EQ(records[3].data, 0u);
    EXPECT_EQ(records[4].offset, DIMOFS_Z);
    // One wheel step counts 120, so two steps back give -240.
    EXPECT_EQ(static_cast<int32_t>(records[4].data), -240);
    // From 13 to 12 is -1. Y did not change, so it adds no record and the total stays at six.
    EXPECT_EQ(records[5].offset, DIMOFS_X);
    EXPECT_EQ(static_cast<int32_t>(records[5].data), -1);
    InputMouseState state;
    ASSERT_EQ(mouse->GetMouseState(&state), DI_OK);
    // The state adds up the moves itself, 13 - 1 = 12, although the buffered records were already
    // taken.
    EXPECT_EQ(state.x, 12);
    EXPECT_EQ(state.z, -240);
    EXPECT_EQ(state.buttons[0], 0x80);
}

TEST_F(PlatformInput, LosingFocusLosesTheDevicesUntilReacquired) {
    tape.KeyDown(0.0, PK_A).Focus(0.0, false);
    HRESULT hr = DI_OK;
    // The press queued before the focus change is lost along with the device.
    EXPECT_TRUE(Take(keyboard.get(), &hr).empty());
    EXPECT_EQ(hr, DIERR_INPUTLOST);
    // Acquiring is refused while the window is inactive, and works as soon as focus is back.
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    tape.Focus(0.0, true);
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    uint8_t keys[256] = {};
    ASSERT_EQ(keyboard->GetKeyboardState(keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0);  // released while away
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    // Giving the device up on purpose is reported differently from losing it.
    Take(keyboard.get(), &hr);
    EXPECT_EQ(hr, DIERR_NOTACQUIRED);
}

TEST_F(PlatformInput, MissingDevicesAndMissingInput) {
    // The second flag stands for the keyboard; the mouse is unaffected.
    InputSetHeadlessDevices(true, false, true);
    EXPECT_EQ(system->GetDeviceStatus(InputDeviceType::Keyboard), DI_NOTATTACHED);
    EXPECT_EQ(system->GetDeviceStatus(InputDeviceType::Mouse), DI_OK);
    std::unique_ptr<InputDevice> device;
    EXPECT_TRUE(FAILED(system->CreateDevice(InputDeviceType::Keyboard, &device)));
    EXPECT_EQ(device, nullptr);
    // Without the first flag no input system can be created at all, and the output pointer stays
    // null.
    InputSetHeadlessDevices(false, true, true);
    std::unique_ptr<InputSystem> none;
    EXPECT_EQ(InputSystem::Create(&none), E_FAIL);
    EXPECT_EQ(none, nullptr);
}

TEST(Text1252, ConvertsBothWaysAndDropsWhatTheCodePageLacks) {
    EXPECT_EQ(Utf8To1252("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(Utf8To1252("\xE2\x80\x9Cq\xE2\x80\x9D"), "\x93q\x94");
    bool ok = true;
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \xAD escape.
    EXPECT_EQ(Utf8To1252("a\xE4\xB8\xAD"
                         "b",
                         &ok),
              "ab");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Utf8To1252("\xC3"), "");  // cut short
    // These two bytes are an overlong form of "/"; they are dropped and must not turn into a
    // slash.
    EXPECT_EQ(Utf8To1252("\xC0\xAF"
                         "x"),
              "x");  // overlong form
    EXPECT_EQ(Cp1252ToUtf8("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");  // unassigned byte stays itself
    // Every byte value has to survive the round trip, including 0, which the one-character string
    // can hold, and the unassigned ones.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8To1252(Cp1252ToUtf8(one)), one) << b;
    }
}

}  // namespace
