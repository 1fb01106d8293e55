/*
 * Translates a Windows-style type word into an SDL message box and returns the answer code of the
 * pressed button. The word is split by two masks, one for the button set and one for the icon, and
 * each SDL button carries its answer code as its id, so nothing has to be mapped back. When no box
 * can be shown, or SDL fails to show it, the text goes to standard error and the first button
 * answers.
 */
#include "platform/win/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t kButtonMask = 0x0000000Fu;
constexpr uint32_t kIconMask = 0x000000F0u;

struct ButtonSet {
    const SDL_MessageBoxButtonData* buttons;
    int count;
};

// Order matters in these tables: the first button answers without a display, the last answers a
// box closed without a choice. They are static because the returned set only points at them. For
// example 0x34 leaves 4 here, Yes and No, and 0x30 in FlagsFor, the warning icon.
ButtonSet ButtonsFor(uint32_t type) {
    static const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
         "OK"}};
    static const SDL_MessageBoxButtonData okCancel[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
    static const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
    switch (type & kButtonMask) {
        case MB_OKCANCEL:
            return {okCancel, 2};
        case MB_YESNO:
            return {yesNo, 2};
        default:
            return {ok, 1};
    }
}

Uint32 FlagsFor(uint32_t type) {
    switch (type & kIconMask) {
        case MB_ICONERROR:
            return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING:
            return SDL_MESSAGEBOX_WARNING;
        default:
            return SDL_MESSAGEBOX_INFORMATION;
    }
}
}  // namespace

bool PlatformMessageBoxCanShow() {
    if (std::getenv("ZOR_NO_MESSAGE_BOX") != nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "dummy") != 0;
}

int32_t PlatformMessageBox(const char* text, const char* caption, uint32_t type) {
    const char* safeText = text != nullptr ? text : "";
    const char* safeCaption = caption != nullptr ? caption : "";
    const ButtonSet set = ButtonsFor(type);
    if (PlatformMessageBoxCanShow()) {
        const SDL_MessageBoxData data = {FlagsFor(type), nullptr,     safeCaption, safeText,
                                         set.count,      set.buttons, nullptr};
        // The answer codes start at 1, so zero or a negative value means that no button was
        // pressed.
        int chosen = 0;
        if (SDL_ShowMessageBox(&data, &chosen) == 0) {
            // Closing the box without a button answers like the escape key.
            return chosen > 0 ? chosen : set.buttons[set.count - 1].buttonid;
        }
    }
    std::fprintf(stderr, "%s: %s\n", safeCaption, safeText);
    std::fflush(stderr);
    return set.buttons[0].buttonid;
}
