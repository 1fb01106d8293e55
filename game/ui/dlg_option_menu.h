#pragma once

#include <cstdint>

#include "game/ui/dlg_skin_wood.h"
#include "game/ui/ui_host.h"

class CBtnChoose;
class CSlider;
struct DisplaySettings;

// The game's options dialog: display mode, colour depth, full screen, vertical sync,
// multisampling, texture quality and filter, shadows, cursor, sound effects, speech, music
// source and volumes, CD track order and tool tips. A draggable, modal wood-skinned dialog whose
// controls come from "scripts/gui/optionmenu.vsc"; the option values are the game's (UiHost
// options), the display settings the device's.
//
// Controls by id: 1 OK, 2 Cancel, 3 Apply; choices (CBtnChoose) 4 display mode, 5 colour depth,
// 6 full screen, 7 vsync, 8 multisampling, 9 "TextureQuality", 10 "TextureFilter", 11
// "Shadows", 12 "SoftwareCursor", 40 "SoundFX", 42 "Speech", 44 "Music", 47 "MusicCDOrder",
// 71 "ToolTips"; sliders (CSlider, 0 to 100) 41 "SoundFXVol", 43 "SpeechVol", 45
// "MusicGameVol", 46 "MusicCDVol". A control that is missing or of another class is skipped,
// its setting left as it is; so is a choice without a current entry. A slider shows a volume as
// trunc((volume + 10000) / 100), the volume clamped to -10000 .. 0 first, and gives v x 100 -
// 10000.
//
// The sound options act while the player moves their controls and Cancel puts back the seven
// saved at opening (or at the last Apply); every other setting waits for OK or Apply. Nothing
// happens while the dialog's owner is not a UiHost.
class CDlgOptionMenu : public CDlgSkinWood {
    MIRN_DECLARE_CLASS(CDlgOptionMenu)

public:
    // The choice and slider ids.
    enum ControlId : int32_t {
        kOk = 1,
        kCancel = 2,
        kApply = 3,
        kDisplayMode = 4,
        kColourDepth = 5,
        kFullscreen = 6,
        kVsync = 7,
        kMultisampling = 8,
        kTextureQuality = 9,
        kTextureFilter = 10,
        kShadows = 11,
        kSoftwareCursor = 12,
        kSoundFx = 40,
        kSoundFxVolume = 41,
        kSpeech = 42,
        kSpeechVolume = 43,
        kMusic = 44,
        kMusicGameVolume = 45,
        kMusicCdVolume = 46,
        kMusicCdOrder = 47,
        kToolTips = 71,
    };
    static constexpr int32_t kSavedCount = 7;

    // Hidden, draggable and modal.
    CDlgOptionMenu();

    // The controls are the layout's; nothing to make.
    void OnCreate() override {}
    // Saves the seven sound options, fills every choice and slider from the game and the
    // device's display settings, shows the dialog and focuses its first child.
    void OpenDialog() override;
    void CloseDialog() override;
    // By the control id alone (every notification of a control counts).
    void OnNotify(int32_t id, int32_t code) override;

    // The display mode (changed only when it differs from the device's settings; a refused
    // change is logged), texture detail and filter on stages 0 to 7, shadows and cursor (then
    // the cursor handler), CD order and tool tips, from the current entries.
    void ApplySettings();
    // With the sound device up: effects on or off and their volume, the theme and CD volumes,
    // then the music source: 0 stops both, 1 plays the theme looping (the CD stopped), 2 plays
    // CD track 1 once (the theme stopped), unless what is asked for plays already.
    void ApplySoundSettings();

    // The saved sound options, in the order "SoundFX", "SoundFXVol", "Speech", "SpeechVol",
    // "Music", "MusicGameVol", "MusicCDVol".
    int32_t GetSaved(int index) const { return m_saved[index]; }

    // The slider position of a volume and the volume of a slider position.
    static int32_t SliderOfVolume(int32_t volume);
    static int32_t VolumeOfSlider(int32_t value);
    // The CD line volume of a "MusicCDVol", 0 to 65535.
    static uint32_t CdVolumeOf(int32_t volume);

private:
    CBtnChoose* Choice(int32_t id) const;
    CSlider* Slider(int32_t id) const;
    void SaveSoundOptions(UiHost& host);
    void RestoreSoundOptions(UiHost& host);
    void FillDisplayModes(UiHost& host, const DisplaySettings* settings);
    void FillChoices(UiHost& host, const DisplaySettings* settings);
    // The current entry's value into the option; nothing without a current entry.
    void StoreChoice(UiHost& host, int32_t id, UiHost::Option option);
    void StoreSlider(UiHost& host, int32_t id, UiHost::Option option);
    // A sound control's notification: its value stored, then applied where it acts at once.
    void StoreAndApply(UiHost& host, int32_t id);
    void ApplyDisplayMode(UiHost& host);
    void ApplyTextureFilter(UiHost& host, int32_t filter);

    int32_t m_saved[kSavedCount] = {};
};
