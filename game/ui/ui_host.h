#pragma once

#include "engine/core/gui_owner.h"

class GfxEntry;
class GfxHandler;
class StringTable;

// What the game's user interface takes from the game. The windows get it as their owner and as
// the application of Render; a plain GuiOwner (no UiHost) draws nothing skinned, as for a missing
// application. The game application implements the whole interface; tests give a scripted one.
//
// Every accessor may give null (a resource or table the game does not have); the skinned
// controls then skip what needs it. Later parts of the interface (the game state and the
// actions the game's dialogs call) are added here as the dialogs come.
class UiHost : public GuiOwner {
public:
    // The handler of "scripts/gfx/gui.vsc": the skin textures by key.
    virtual GfxHandler* GetGuiGfxHandler() = 0;
    // The handler of "scripts/gfx/gfx.vsc" and the shader textures, whose entries are named by
    // their file path (the focus glow is "data/textures/light_glow.tga").
    virtual GfxHandler* GetGfxHandler() = 0;
    // The entries "FONT_MENU_FONT" (glyph metrics) and "FONT_MENU_TEXTURE" (the glyphs) of the
    // GUI graphics handler, looked up once at start-up.
    virtual GfxEntry* GetMenuFont() = 0;
    virtual GfxEntry* GetMenuFontTexture() = 0;
    // The texts of "scripts/strings/main.txt".
    virtual const StringTable* GetStringTable() = 0;
};

// The host behind a window's application, or null when it is none (or not a UiHost).
inline UiHost* AsUiHost(GuiOwner* app) {
    return dynamic_cast<UiHost*>(app);
}
