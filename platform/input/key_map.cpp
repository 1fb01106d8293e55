// Physical key to DirectInput key code, by position on the keyboard.

#include <SDL_scancode.h>

#include <array>

#include "platform/input/dik.h"
#include "platform/input/physical_key.h"

// The physical key numbers are SDL's scancodes; the pump passes those through unchanged.
constexpr bool Same(PhysicalKey ours, SDL_Scancode sdl) {
    // The casts compare plain numbers, as the two sides are unrelated enum types.
    return static_cast<int>(ours) == static_cast<int>(sdl);
}
// These asserts sample the numbering across its range. If a sampled number differs, the build
// stops instead of keys being silently mapped to the wrong codes.
static_assert(Same(PK_A, SDL_SCANCODE_A) && Same(PK_Y, SDL_SCANCODE_Y) &&
              Same(PK_Z, SDL_SCANCODE_Z));
static_assert(Same(PK_RETURN, SDL_SCANCODE_RETURN) && Same(PK_PAUSE, SDL_SCANCODE_PAUSE));
static_assert(Same(PK_UP, SDL_SCANCODE_UP) && Same(PK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD));
static_assert(Same(PK_NONUSBACKSLASH, SDL_SCANCODE_NONUSBACKSLASH) &&
              Same(PK_F15, SDL_SCANCODE_F15));
static_assert(Same(PK_INTERNATIONAL5, SDL_SCANCODE_INTERNATIONAL5) &&
              Same(PK_RGUI, SDL_SCANCODE_RGUI));
static_assert(Same(PK_MUTE, SDL_SCANCODE_MUTE) && Same(PK_KP_COMMA, SDL_SCANCODE_KP_COMMA));
static_assert(Same(PK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT) &&
              Same(PK_AC_BOOKMARKS, SDL_SCANCODE_AC_BOOKMARKS));
// Equal counts mean the lookup table, sized by PK_COUNT, has a slot for every SDL scancode.
static_assert(Same(PK_SLEEP, SDL_SCANCODE_SLEEP) && Same(PK_COUNT, SDL_NUM_SCANCODES));

namespace {

// The key needs 16 bits because SDL scancodes go past 255, while a DIK code fits in one byte and
// so can index the 256-byte key state.
struct KeyPair {
    uint16_t key;
    uint8_t dik;
};

// Codes follow the position of a key, not its label: on a German keyboard the key marked Z sits
// where a US keyboard has Y, so it gives DIK_Y. Several keys may share one code, as PK_MUTE and
// PK_AUDIOMUTE do, so the mapping cannot be reversed to a single key. The order of entries does
// not matter as long as each physical key appears once; with a duplicate, the later entry would
// win.
constexpr KeyPair kKeyPairs[] = {
    {PK_ESCAPE, DIK_ESCAPE},
    {PK_1, DIK_1},
    {PK_2, DIK_2},
    {PK_3, DIK_3},
    {PK_4, DIK_4},
    {PK_5, DIK_5},
    {PK_6, DIK_6},
    {PK_7, DIK_7},
    {PK_8, DIK_8},
    {PK_9, DIK_9},
    {PK_0, DIK_0},
    {PK_MINUS, DIK_MINUS},
    {PK_EQUALS, DIK_EQUALS},
    {PK_BACKSPACE, DIK_BACK},
    {PK_TAB, DIK_TAB},
    {PK_Q, DIK_Q},
    {PK_W, DIK_W},
    {PK_E, DIK_E},
    {PK_R, DIK_R},
    {PK_T, DIK_T},
    {PK_Y, DIK_Y},
    {PK_U, DIK_U},
    {PK_I, DIK_I},
    {PK_O, DIK_O},
    {PK_P, DIK_P},
    {PK_LEFTBRACKET, DIK_LBRACKET},
    {PK_RIGHTBRACKET, DIK_RBRACKET},
    {PK_RETURN, DIK_RETURN},
    {PK_LCTRL, DIK_LCONTROL},
    {PK_A, DIK_A},
    {PK_S, DIK_S},
    {PK_D, DIK_D},
    {PK_F, DIK_F},
    {PK_G, DIK_G},
    {PK_H, DIK_H},
    {PK_J, DIK_J},
    {PK_K, DIK_K},
    {PK_L, DIK_L},
    {PK_SEMICOLON, DIK_SEMICOLON},
    {PK_APOSTROPHE, DIK_APOSTROPHE},
    {PK_GRAVE, DIK_GRAVE},
    {PK_LSHIFT, DIK_LSHIFT},
    {PK_BACKSLASH, DIK_BACKSLASH},
    {PK_NONUSHASH, DIK_BACKSLASH},  // the same place on ISO keyboards
    {PK_Z, DIK_Z},
    {PK_X, DIK_X},
    {PK_C, DIK_C},
    {PK_V, DIK_V},
    {PK_B, DIK_B},
    {PK_N, DIK_N},
    {PK_M, DIK_M},
    {PK_COMMA, DIK_COMMA},
    {PK_PERIOD, DIK_PERIOD},
    {PK_SLASH, DIK_SLASH},
    {PK_RSHIFT, DIK_RSHIFT},
    {PK_KP_MULTIPLY, DIK_MULTIPLY},
    {PK_LALT, DIK_LMENU},
    {PK_SPACE, DIK_SPACE},
    {PK_CAPSLOCK, DIK_CAPITAL},
    {PK_F1, DIK_F1},
    {PK_F2, DIK_F2},
    {PK_F3, DIK_F3},
    {PK_F4, DIK_F4},
    {PK_F5, DIK_F5},
    {PK_F6, DIK_F6},
    {PK_F7, DIK_F7},
    {PK_F8, DIK_F8},
    {PK_F9, DIK_F9},
    {PK_F10, DIK_F10},
    {PK_NUMLOCK, DIK_NUMLOCK},
    {PK_SCROLLLOCK, DIK_SCROLL},
    {PK_KP_7, DIK_NUMPAD7},
    {PK_KP_8, DIK_NUMPAD8},
    {PK_KP_9, DIK_NUMPAD9},
    {PK_KP_MINUS, DIK_SUBTRACT},
    {PK_KP_4, DIK_NUMPAD4},
    {PK_KP_5, DIK_NUMPAD5},
    {PK_KP_6, DIK_NUMPAD6},
    {PK_KP_PLUS, DIK_ADD},
    {PK_KP_1, DIK_NUMPAD1},
    {PK_KP_2, DIK_NUMPAD2},
    {PK_KP_3, DIK_NUMPAD3},
    {PK_KP_0, DIK_NUMPAD0},
    {PK_KP_PERIOD, DIK_DECIMAL},
    {PK_NONUSBACKSLASH, DIK_OEM_102},
    {PK_F11, DIK_F11},
    {PK_F12, DIK_F12},
    {PK_F13, DIK_F13},
    {PK_F14, DIK_F14},
    {PK_F15, DIK_F15},
    {PK_INTERNATIONAL2, DIK_KANA},
    {PK_INTERNATIONAL1, DIK_ABNT_C1},
    {PK_INTERNATIONAL4, DIK_CONVERT},
    {PK_INTERNATIONAL5, DIK_NOCONVERT},
    {PK_INTERNATIONAL3, DIK_YEN},
    {PK_KP_COMMA, DIK_NUMPADCOMMA},
    {PK_KP_EQUALS, DIK_NUMPADEQUALS},
    {PK_AUDIOPREV, DIK_PREVTRACK},
    {PK_AUDIONEXT, DIK_NEXTTRACK},
    {PK_KP_ENTER, DIK_NUMPADENTER},
    {PK_RCTRL, DIK_RCONTROL},
    {PK_MUTE, DIK_MUTE},
    {PK_AUDIOMUTE, DIK_MUTE},
    {PK_CALCULATOR, DIK_CALCULATOR},
    {PK_AUDIOPLAY, DIK_PLAYPAUSE},
    {PK_AUDIOSTOP, DIK_MEDIASTOP},
    {PK_VOLUMEDOWN, DIK_VOLUMEDOWN},
    {PK_VOLUMEUP, DIK_VOLUMEUP},
    {PK_AC_HOME, DIK_WEBHOME},
    {PK_WWW, DIK_WEBHOME},
    {PK_KP_DIVIDE, DIK_DIVIDE},
    {PK_PRINTSCREEN, DIK_SYSRQ},
    {PK_RALT, DIK_RMENU},
    {PK_PAUSE, DIK_PAUSE},
    {PK_HOME, DIK_HOME},
    {PK_UP, DIK_UP},
    {PK_PAGEUP, DIK_PRIOR},
    {PK_LEFT, DIK_LEFT},
    {PK_RIGHT, DIK_RIGHT},
    {PK_END, DIK_END},
    {PK_DOWN, DIK_DOWN},
    {PK_PAGEDOWN, DIK_NEXT},
    {PK_INSERT, DIK_INSERT},
    {PK_DELETE, DIK_DELETE},
    {PK_LGUI, DIK_LWIN},
    {PK_RGUI, DIK_RWIN},
    {PK_APPLICATION, DIK_APPS},
    {PK_POWER, DIK_POWER},
    {PK_SLEEP, DIK_SLEEP},
    {PK_AC_SEARCH, DIK_WEBSEARCH},
    {PK_AC_BOOKMARKS, DIK_WEBFAVORITES},
    {PK_AC_REFRESH, DIK_WEBREFRESH},
    {PK_AC_STOP, DIK_WEBSTOP},
    {PK_AC_FORWARD, DIK_WEBFORWARD},
    {PK_AC_BACK, DIK_WEBBACK},
    {PK_COMPUTER, DIK_MYCOMPUTER},
    {PK_MAIL, DIK_MAIL},
    {PK_MEDIASELECT, DIK_MEDIASELECT},
};

// Spreads the pairs into an array indexed by physical key, so a lookup needs no search. The array
// starts zeroed, and a key without a pair keeps 0, which means no DIK code. Because this runs at
// compile time, a pair whose key lies outside the array would be a build error, not a stray write.
constexpr std::array<uint8_t, PK_COUNT> BuildTable() {
    std::array<uint8_t, PK_COUNT> table{};
    for (const KeyPair& pair : kKeyPairs) {
        table[pair.key] = pair.dik;
    }
    return table;
}

// Being constexpr, the table is ready before any code runs and needs no start-up call or locking.
constexpr std::array<uint8_t, PK_COUNT> kTable = BuildTable();

}  // namespace

// Gives 0 both for a key without a pair and for a number at or past PK_COUNT, so callers need only
// one test; OnKey ignores the event in that case. For example, PK_BACKSLASH and PK_NONUSHASH both
// give DIK_BACKSLASH, while PK_COUNT itself fails the bounds check and gives 0.
uint8_t DikFromPhysicalKey(uint16_t key) {
    return key < kTable.size() ? kTable[key] : 0;
}
