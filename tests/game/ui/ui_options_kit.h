#pragma once

// The game UI test kit, options part: the options dialog's layout as the data tree has it
// ("scripts/gui/optionmenu.vsc", its labels left out), the strings of its entries, and the
// sound parts it drives: the manual-clock mixer with a sound manager, the effects library, a
// looping theme stream and a CD player on a scripted 12-track disc.
//
//     CDlgOptionMenu dialog;
//     ASSERT_EQ(root_.Open(dialog, WriteUiLayout(dir_, "optionmenu.vsc", OptionsLayout())), S_OK);
//     OptionsSound sound(dir_);  sound.Attach(host_);

#include <memory>
#include <string>

#include "engine/sound/cd_audio_player.h"
#include "engine/sound/music_stream.h"
#include "engine/sound/sound_library.h"
#include "engine/sound/sound_manager.h"
#include "platform/cd/cd_audio.h"
#include "tests/engine/sound/sound_test_util.h"
#include "tests/game/ui/ui_test_kit.h"

// The controls of the options layout, in its order; `without` drops a control, `swap` turns
// choice 40 into a slider and slider 41 into a choice.
inline UiLayout OptionsLayout(int without = 0, bool swap = false) {
    UiLayout layout{112, 84, 800, 612, "caption_options"};
    const struct {
        const char* cls;
        int id;
        float x, y;
    } rows[] = {
        {"CBtnChoose", 4, 214, 96},   {"CBtnChoose", 5, 214, 136},  {"CBtnChoose", 6, 214, 176},
        {"CBtnChoose", 7, 214, 216},  {"CBtnChoose", 8, 214, 256},  {"CBtnChoose", 9, 214, 296},
        {"CBtnChoose", 10, 214, 336}, {"CBtnChoose", 11, 214, 376}, {"CBtnChoose", 12, 214, 416},
        {"CBtnChoose", 71, 214, 456}, {"CBtnChoose", 40, 594, 96},  {"CSlider", 41, 594, 136},
        {"CBtnChoose", 42, 594, 176}, {"CSlider", 43, 594, 216},    {"CBtnChoose", 44, 594, 256},
        {"CSlider", 45, 594, 296},    {"CSlider", 46, 594, 336},    {"CBtnChoose", 47, 594, 376},
    };
    for (const auto& row : rows) {
        if (row.id == without) {
            continue;
        }
        const char* cls = row.cls;
        if (swap && (row.id == 40 || row.id == 41)) {
            cls = row.id == 40 ? "CSlider" : "CBtnChoose";
        }
        const bool slider = std::string(cls) == "CSlider";
        layout.controls.push_back(
            {cls, row.id, row.x, row.y, 168, 25, slider ? "option_slider" : "option_choice"});
    }
    layout.controls.push_back({"CBtnMessageBox", 1, 120, 548, 160, 32, "button_ok"});
    layout.controls.push_back({"CBtnMessageBox", 3, 320, 548, 160, 32, "button_apply"});
    layout.controls.push_back({"CBtnMessageBox", 2, 520, 548, 160, 32, "button_cancel"});
    return layout;
}

// The entry texts of the string table ("Game_music" shown as "Theme" to tell key from text).
inline const char* OptionsStrings() {
    return "off\r\n{\r\nOff\r\n}\r\non\r\n{\r\nOn\r\n}\r\nlow\r\n{\r\nLow\r\n}\r\n"
           "high\r\n{\r\nHigh\r\n}\r\nbilinear\r\n{\r\nBilinear\r\n}\r\n"
           "trilinear\r\n{\r\nTrilinear\r\n}\r\nanisotropic\r\n{\r\nAnisotropic\r\n}\r\n"
           "hardware\r\n{\r\nHardware\r\n}\r\nsoftware\r\n{\r\nSoftware\r\n}\r\n"
           "Game_music\r\n{\r\nTheme\r\n}\r\nCD\r\n{\r\nCD audio\r\n}\r\n"
           "normal\r\n{\r\nNormal\r\n}\r\nshuffle\r\n{\r\nShuffle\r\n}\r\n"
           "caption_options\r\n{\r\nOptions\r\n}\r\nbutton_ok\r\n{\r\nOK\r\n}\r\n"
           "button_apply\r\n{\r\nApply\r\n}\r\nbutton_cancel\r\n{\r\nCancel\r\n}\r\n";
}

// The sound parts of the game for one test; the default backends come back afterwards.
class OptionsSound {
public:
    static constexpr uint32_t kTracks = 12;

    explicit OptionsSound(const TempFolder& dir, bool device = true)
        : disc_(std::make_shared<ScriptedDisc>(kTracks)) {
        disc_->AddMixer(true, 0);
        SetCdAudioBackend(disc_);
        cd_ = std::make_unique<CdAudioPlayer>();
        if (device) {
            deviceUp_ = manager_.Init(0, nullptr, 0, 2, 22050, 16, nullptr) != 0;
            library_.Init(&manager_);
            if (deviceUp_) {
                const std::string path = WriteOggSine(dir, "theme.ogg", 22050);
                opened_ = theme_.Open(manager_.GetDevice().GetDevice(), 0, path.c_str(), 2, 30);
            }
        }
    }
    ~OptionsSound() {
        theme_.Close();
        cd_.reset();
        SetCdAudioBackend(nullptr);
    }

    // Hands the parts to the host; the device counts as up only when it was asked for.
    void Attach(UiTestHost& host) {
        host.soundDevice = deviceUp_;
        host.soundLibrary = &library_;
        host.themeStream = &theme_;
        host.cdPlayer = cd_.get();
    }
    bool Ready() const { return !deviceUp_ || opened_ == S_OK; }
    bool DeviceUp() const { return deviceUp_; }

    // The theme's buffer volume, the CD line's volume.
    int32_t ThemeVolume() const {
        int32_t volume = 1;
        if (theme_.GetBuffer() != nullptr) {
            theme_.GetBuffer()->GetVolume(&volume);
        }
        return volume;
    }
    uint32_t CdVolume() const { return disc_->MixerVolume(0); }

    ScriptedDisc& Disc() { return *disc_; }
    SoundLibrary& Library() { return library_; }
    MusicStream& Theme() { return theme_; }
    CdAudioPlayer& Cd() { return *cd_; }

private:
    ManualBackend backend_;
    std::shared_ptr<ScriptedDisc> disc_;
    std::unique_ptr<CdAudioPlayer> cd_;
    SoundManager manager_;
    SoundLibrary library_;
    MusicStream theme_;
    bool deviceUp_ = false;
    HRESULT opened_ = E_FAIL;
};
