#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/gui_owner.h"
#include "platform/result.h"

class CdAudioPlayer;
class MusicStream;
class SoundLibrary;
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

    // The options dialog's side of the game (game/ui/dlg_option_menu.h).
    // The option values of the game that the dialog edits, named by their configuration keys.
    enum class Option : int32_t {
        TextureQuality,  // 0 high, 1 low
        TextureFilter,   // 0 bilinear, 1 trilinear, 2 anisotropic
        Shadows,
        SoftwareCursor,
        SoundFX,
        SoundFXVol,  // hundredths of a decibel, -10000 to 0, like the other volumes
        Speech,
        SpeechVol,
        Music,  // 0 off, 1 the streamed theme, 2 CD audio
        MusicGameVol,
        MusicCDVol,
        MusicCDOrder,  // 0 normal, 1 shuffle
        ToolTips,
    };
    // One record of the game's display-mode list, in the list's field order.
    struct DisplayMode {
        int32_t height;
        int32_t width;
    };
    virtual int32_t GetOption(Option option) const = 0;
    virtual void SetOption(Option option, int32_t value) = 0;
    // Whether the sound device is up; without it the sound options change nothing.
    virtual bool HasSoundDevice() = 0;
    // The effects library, the theme music stream and the CD player (null when none).
    virtual SoundLibrary* GetSoundLibrary() = 0;
    virtual MusicStream* GetThemeStream() = 0;
    virtual CdAudioPlayer* GetCdPlayer() = 0;
    // The game's current CD track, which the next track follows.
    virtual void SetCdTrack(int32_t track) = 0;
    // The display sizes the game offers (the 4:3 sizes of the device's modes); null when none.
    virtual const std::vector<DisplayMode>* GetDisplayModes() = 0;
    // The application's display-mode change (CMirn3DGame::ChangeDisplayMode: resets the device
    // and writes "3DInit"); negative when the device refused the mode.
    virtual HRESULT ChangeDisplayMode(int32_t width, int32_t height, int32_t bpp,
                                      int32_t fullscreen, int32_t multiSampleType,
                                      int32_t vsync) = 0;
    // The application's cursor handler (Game::OnSetCursor), run after a cursor option change.
    virtual int32_t OnSetCursor() = 0;
};

// The host behind a window's application, or null when it is none (or not a UiHost).
inline UiHost* AsUiHost(GuiOwner* app) {
    return dynamic_cast<UiHost*>(app);
}
