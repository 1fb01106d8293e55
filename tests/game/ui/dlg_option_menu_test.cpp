// The options dialog on the recording device: filling from the game and the display settings,
// the sound options acting at once, OK, Apply and Cancel, and layouts that lack or confuse
// controls. Every input goes through the root's DispatchEvent.

#include "game/ui/dlg_option_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/btn_choose.h"
#include "game/ui/slider.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_options_kit.h"

namespace {

using Option = UiHost::Option;
using Id = CDlgOptionMenu::ControlId;

// The fixture sets the game's options and display settings first and lets a test change them
// before Open, because the dialog reads them when it is opened. A later change shows only after
// another OpenDialog.
class OptionsTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        host_.AddStrings(OptionsStrings());
        // A mode record holds the height before the width, so {480, 640} is listed as "640 x 480".
        // The display settings below have the width first.
        host_.displayModes = {{480, 640}, {600, 800}, {768, 1024}};
        Settings() = DisplaySettings{800, 600, 32, 0, 0, 0, 0};
        Set(Option::SoundFX, 1);
        // This volume lies between two slider steps: (-2550 + 10000) / 100 is 74.5, shown as 74. A
        // test can therefore tell a restored value from one computed back from the slider.
        Set(Option::SoundFXVol, -2550);
        Set(Option::Music, 0);
        Set(Option::ToolTips, 1);
    }

    DisplaySettings& Settings() { return *host_.device->GetDisplaySettings(); }
    void Set(Option option, int32_t value) { host_.SetOption(option, value); }
    int32_t Get(Option option) const { return host_.GetOption(option); }

    // Loads the layout, attaches the dialog under the root and opens it.
    void Open(const UiLayout& layout = OptionsLayout()) {
        dialog_.SetOwner(&host_);
        ASSERT_EQ(dialog_.LoadLayout(WriteUiLayout(dir_, "optionmenu.vsc", layout).c_str()), S_OK);
        root_.Attach(dialog_, 1);
        dialog_.OpenDialog();
    }

    // The cast gives null both for a missing control and for one of another class, which Shown
    // turns into "(none)".
    CBtnChoose* Choice(int32_t id) { return dynamic_cast<CBtnChoose*>(dialog_.GetChildById(id)); }
    CSlider* Slider(int32_t id) { return dynamic_cast<CSlider*>(dialog_.GetChildById(id)); }
    // The current entry's text, "(none)" without one.
    std::string Shown(int32_t id) {
        const ChoiceItem* item = Choice(id) != nullptr ? Choice(id)->GetCurItem() : nullptr;
        return item != nullptr ? item->text.GetText() : "(none)";
    }
    // The entry texts in list order (the first data word is the index); the current entry
    // stays.
    std::vector<std::string> Texts(int32_t id) {
        std::vector<std::string> texts;
        CBtnChoose* choice = Choice(id);
        const ChoiceItem* current = choice->GetCurItem();
        // The index is noted first because reading the texts moves the selection through the whole
        // list.
        const uintptr_t at = current != nullptr ? current->data1 : 0;
        for (uint32_t i = 0; i < choice->GetItemCount(); ++i) {
            choice->SelectByData1(i);
            texts.push_back(choice->GetCurItem()->text.GetText());
        }
        choice->SelectByData1(at);
        return texts;
    }

    // A key on a control with the focus on it, as the player presses it.
    void KeyOn(int32_t id, uint32_t key, int times = 1) {
        // The root sends keys to the focused window, so the control needs the focus before the
        // first press.
        CMirnWnd::SetFocus(dialog_.GetChildById(id));
        for (int i = 0; i < times; ++i) {
            root_.Key(key);
        }
    }
    // Steps a choice with the keys to the first entry, then on until the entry has the value.
    void Choose(int32_t id, int32_t value) {
        CBtnChoose* choice = Choice(id);
        ASSERT_NE(choice, nullptr);
        // As many steps left as there are entries reach the first one from anywhere; the surplus
        // steps stay there. These are real key presses, so the dialog is notified on the way and a
        // sound option also takes effect for the entries passed over.
        KeyOn(id, DIK_LEFT, static_cast<int>(choice->GetItemCount()));
        // The search compares the entry's value in data2, not its index in data1, since the two
        // can differ. The bound ends it when no entry has the value, and the assertion below then
        // reports that.
        for (uint32_t i = 0; i < choice->GetItemCount() &&
                             choice->GetCurItem()->data2 != static_cast<uintptr_t>(value);
             ++i) {
            KeyOn(id, DIK_RIGHT);
        }
        ASSERT_EQ(choice->GetCurItem()->data2, static_cast<uintptr_t>(value));
    }
    void Press(int32_t id) {
        const GuiRect& r = dialog_.GetChildById(id)->GetScreenRect();
        root_.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The texture-stage calls of the journal.
    std::vector<std::string> StageCalls() { return host_.Journal().Texts("SetTextureStageState"); }

    CDlgOptionMenu dialog_;
};

TEST_F(OptionsTest, IsARegisteredDraggableModalWoodDialogThatOpensShownAndFocused) {
    EXPECT_EQ(CMirnClass::FindClass("CDlgOptionMenu"), CDlgOptionMenu::GetThisClass());
    std::unique_ptr<CMirnObject> made(CDlgOptionMenu::GetThisClass()->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(CDlgSkinWood::GetThisClass()));
    // The flags are checked before a layout is loaded, so they come from the constructor.
    EXPECT_NE(dialog_.GetFlags() & kGuiDraggable, 0u);
    EXPECT_NE(dialog_.GetFlags() & kGuiModal, 0u);

    Open();
    EXPECT_TRUE(dialog_.IsVisible());
    EXPECT_EQ(CMirnWnd::GetFocus(), dialog_.GetChildById(4)) << "the first child has the focus";
    dialog_.CloseDialog();
    EXPECT_FALSE(dialog_.IsVisible());
}

TEST_F(OptionsTest, VolumesMapToSliderPositionsAndCdVolumes) {
    struct Row {
        int32_t volume;
        int32_t slider;
        uint32_t cd;
    } rows[] = {
        {-2550, 74, 48823},  // truncated, not rounded
        {-10000, 0, 0},      // silent
        {0, 100, 65535},     // full
        {-5000, 50, 32767},  // half way, truncated
        {500, 100, 65535},   // above full: clamped, not 105
        {-20000, 0, 0},      // below silent: clamped, not wrapped through the modulo
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.volume);
        EXPECT_EQ(CDlgOptionMenu::SliderOfVolume(row.volume), row.slider);
        EXPECT_EQ(CDlgOptionMenu::CdVolumeOf(row.volume), row.cd);
    }
    // The way back is 100 * slider - 10000, so 75 gives -2500. It does not recover what was cut
    // off: -2550 becomes 74, and 74 becomes -2600.
    EXPECT_EQ(CDlgOptionMenu::VolumeOfSlider(75), -2500);
    EXPECT_EQ(CDlgOptionMenu::VolumeOfSlider(0), -10000);
}

TEST_F(OptionsTest, SlidersShowTheVolumesAndStoreWhatThePlayerMoves) {
    Set(Option::SpeechVol, 20);
    Set(Option::MusicGameVol, -10000);
    Set(Option::MusicCDVol, 0);
    Open();
    EXPECT_EQ(Slider(41)->GetValue(), 74);
    EXPECT_EQ(Slider(43)->GetValue(), 100) << "SpeechVol 20 clamped";
    EXPECT_EQ(Slider(45)->GetValue(), 0);
    EXPECT_EQ(Slider(46)->GetValue(), 100);
    EXPECT_EQ(Get(Option::SpeechVol), 20) << "stored values change only when a control moves";

    KeyOn(41, DIK_RIGHT);
    EXPECT_EQ(Slider(41)->GetValue(), 75);
    // The stored value follows from the new position 75, giving -2500. It is not the old volume
    // plus one step, which would be -2450.
    EXPECT_EQ(Get(Option::SoundFXVol), -2500);
    // The clamped 20 is shown as position 100; one step left is 99, which stores -100.
    KeyOn(43, DIK_LEFT);
    EXPECT_EQ(Get(Option::SpeechVol), -100);
}

TEST_F(OptionsTest, ChoicesShowTheOptionsAndTheDisplaySettings) {
    struct Row {
        Option option;
        int32_t value;
        int32_t id;
        const char* shown;
    } rows[] = {
        {Option::TextureQuality, 0, Id::kTextureQuality, "High"},
        {Option::TextureQuality, 1, Id::kTextureQuality, "Low"},
        {Option::TextureFilter, 2, Id::kTextureFilter, "Anisotropic"},
        {Option::Shadows, 7, Id::kShadows, "On"},  // any non-zero value is "on"
        {Option::SoftwareCursor, 1, Id::kSoftwareCursor, "Software"},
        {Option::Music, 1, Id::kMusic, "Theme"},
        {Option::Music, 5, Id::kMusic, "(none)"},  // no entry of that value
        {Option::MusicCDOrder, 1, Id::kMusicCdOrder, "Shuffle"},
        {Option::ToolTips, 0, Id::kToolTips, "Off"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        Set(row.option, row.value);
        dialog_.CloseDialog();
        // The first pass loads the layout and attaches the dialog. Later passes only reopen it,
        // which must fill the choices afresh from the changed option.
        if (dialog_.GetParent() == nullptr) {
            Open();
        } else {
            dialog_.OpenDialog();
        }
        EXPECT_EQ(Shown(row.id), row.shown);
    }
    EXPECT_EQ(Texts(Id::kMultisampling),
              (std::vector<std::string>{"Off", "2x", "4x", "6x", "8x", "10x", "12x"}));
    EXPECT_EQ(Texts(Id::kColourDepth), (std::vector<std::string>{"16 bit", "32 bit"}));
    EXPECT_EQ(Texts(Id::kTextureQuality), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(Texts(Id::kMusic), (std::vector<std::string>{"Off", "Theme", "CD audio"}));
    EXPECT_EQ(Shown(Id::kColourDepth), "32 bit");
    EXPECT_EQ(Shown(Id::kFullscreen), "Off");
    EXPECT_EQ(Texts(Id::kDisplayMode),
              (std::vector<std::string>{"640 x 480", "800 x 600", "1024 x 768"}));
    EXPECT_EQ(Shown(Id::kDisplayMode), "800 x 600");
    // The entries carry their index and value; the mode its record.
    EXPECT_EQ(Choice(Id::kDisplayMode)->GetCurItem()->data1, 1u);
    EXPECT_EQ(Choice(Id::kDisplayMode)->GetCurItem()->data2,
              reinterpret_cast<uintptr_t>(&host_.displayModes[1]));
}

TEST_F(OptionsTest, AMissingStringShowsAnEmptyEntry) {
    StringTable empty;
    // The empty table must be in place before Open, as the entry texts are looked up while the
    // choices are filled.
    host_.strings = &empty;
    Open();
    EXPECT_EQ(Shown(Id::kShadows), "");
    EXPECT_EQ(Shown(Id::kColourDepth), "32 bit") << "shown as it stands";
}

TEST_F(OptionsTest, ADisplaySizeNotInTheListSelectsNoModeAndOkKeepsTheMode) {
    Settings().width = 1280;
    Settings().height = 960;
    Open();
    EXPECT_EQ(Shown(Id::kDisplayMode), "(none)");
    Press(Id::kOk);
    // With no entry selected there is no new size to ask for, and the other values are unchanged,
    // so OK closes without a mode change.
    EXPECT_TRUE(host_.modeChanges.empty());
    EXPECT_FALSE(dialog_.IsVisible());

    // With another depth chosen, the current size is kept.
    dialog_.OpenDialog();
    Choose(Id::kColourDepth, 16);
    Press(Id::kOk);
    // The depth alone differs, but a request carries a complete mode, so width and height come
    // from the current settings.
    EXPECT_EQ(host_.modeChanges, (std::vector<std::vector<int32_t>>{{1280, 960, 16, 0, 0, 0}}));
}

TEST_F(OptionsTest, TheDisplayModeChangesOnlyWhenItDiffersAndARefusalIsLogged) {
    // Values other than 0 make it visible that a request carries the unchanged settings too, in
    // the order width, height, depth, full screen, multisampling, vsync.
    Settings().fullscreen = 1;
    Settings().multiSampleType = 4;
    Settings().vsync = 1;
    Open();
    Press(Id::kOk);
    EXPECT_TRUE(host_.modeChanges.empty()) << "unchanged values";

    dialog_.OpenDialog();
    Choose(Id::kColourDepth, 16);
    Press(Id::kOk);
    EXPECT_EQ(host_.modeChanges, (std::vector<std::vector<int32_t>>{{800, 600, 16, 1, 4, 1}}));

    const std::string log = dir_.Path("engine.log");
    ASSERT_EQ(EngineLog().Open(log.c_str(), nullptr), 1);
    host_.modeChangeResult = E_FAIL;
    dialog_.OpenDialog();
    // The dialog opens on "800 x 600" at index 1. The first step left reaches "640 x 480" and the
    // other two stay there.
    KeyOn(Id::kDisplayMode, DIK_LEFT, 3);
    Press(Id::kOk);
    // The log is closed before it is read, so that the refusal is in the file.
    EngineLog().Close();
    EXPECT_EQ(host_.modeChanges.size(), 2u);
    // The depth is 32 again although 16 was requested before: the host records a request without
    // changing the display settings, and reopening reads those.
    EXPECT_EQ(host_.modeChanges.back(), (std::vector<int32_t>{640, 480, 32, 1, 4, 1}));
    const std::string text = ReadBytes(log);
    EXPECT_NE(text.find("display mode 640 x 480, 32 bit, full screen 1, multisampling 4, vsync 1 "
                        "refused"),
              std::string::npos)
        << text;
}

TEST_F(OptionsTest, TheTextureFilterSetsStagesZeroToSevenOnOkOnly) {
    struct Row {
        int32_t filter;
        uint32_t min, mag, mip;
    } rows[] = {
        {0, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
        {1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {2, D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
    };
    Open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.filter);
        dialog_.OpenDialog();
        Choose(Id::kTextureFilter, row.filter);
        // Clearing after the choice leaves only the calls made by OK in the journal.
        host_.Journal().Clear();
        Press(Id::kOk);
        std::vector<std::string> expected;
        // Eight stages with three filter types make 24 calls. The order counts as well:
        // minification, magnification and mip filter of one stage before the next stage begins.
        for (uint32_t stage = 0; stage < 8; ++stage) {
            for (const auto& [type, value] :
                 {std::pair<uint32_t, uint32_t>{D3DTSS_MINFILTER, row.min},
                  {D3DTSS_MAGFILTER, row.mag},
                  {D3DTSS_MIPFILTER, row.mip}}) {
                expected.push_back(std::to_string(stage) + ", " + std::to_string(type) + ", " +
                                   std::to_string(value));
            }
        }
        const std::vector<std::string> calls = StageCalls();
        ASSERT_EQ(calls.size(), 24u);
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_NE(calls[i].find(expected[i]), std::string::npos) << calls[i];
        }
        EXPECT_EQ(Get(Option::TextureFilter), row.filter);
    }

    // A filter of another value sets nothing; a changed and cancelled filter neither.
    Set(Option::TextureFilter, 3);
    dialog_.OpenDialog();
    host_.Journal().Clear();
    Press(Id::kOk);
    EXPECT_TRUE(StageCalls().empty());
    EXPECT_EQ(Get(Option::TextureFilter), 3);

    Set(Option::TextureFilter, 0);
    dialog_.OpenDialog();
    Choose(Id::kTextureFilter, 2);
    host_.Journal().Clear();
    Press(Id::kCancel);
    EXPECT_TRUE(StageCalls().empty());
    EXPECT_EQ(Get(Option::TextureFilter), 0);
}

TEST_F(OptionsTest, OkAndApplyTakeTheOtherSettingsAndRunTheCursorHandlerOnce) {
    Open();
    Choose(Id::kShadows, 1);
    Choose(Id::kSoftwareCursor, 1);
    Choose(Id::kMusicCdOrder, 1);
    Choose(Id::kToolTips, 0);
    Choose(Id::kTextureQuality, 1);
    EXPECT_EQ(Get(Option::Shadows), 0) << "nothing before OK or Apply";
    // Apply takes the settings like OK but leaves the dialog open, so the OK further down applies
    // them a second time and the cursor handler count goes to 2.
    Press(Id::kApply);
    EXPECT_TRUE(dialog_.IsVisible()) << "Apply keeps the dialog open";
    EXPECT_EQ(host_.cursorCalls, 1);
    EXPECT_EQ(Get(Option::Shadows), 1);
    EXPECT_EQ(Get(Option::SoftwareCursor), 1);
    EXPECT_EQ(Get(Option::MusicCDOrder), 1);
    EXPECT_EQ(Get(Option::ToolTips), 0);
    EXPECT_EQ(Get(Option::TextureQuality), 1);
    Press(Id::kOk);
    EXPECT_EQ(host_.cursorCalls, 2);
    EXPECT_FALSE(dialog_.IsVisible());
}

TEST_F(OptionsTest, WithoutAnOwnerNothingHappens) {
    Open();
    dialog_.SetOwner(nullptr);
    // OK would normally hide the dialog, but without an owner the click is dropped before that, so
    // the dialog stays visible.
    dialog_.OnNotify(Id::kOk, GN_CLICK);
    dialog_.ApplySettings();
    EXPECT_EQ(host_.cursorCalls, 0);
    EXPECT_TRUE(dialog_.IsVisible());
}

// The sound options act at once on the manual-clock mixer and the scripted disc.
class OptionsSoundTest : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        ASSERT_TRUE(sound_.Ready());
        ASSERT_TRUE(sound_.DeviceUp());
        // The base set-up comes first for the options and strings. The sound side is attached to
        // the host before a test opens the dialog, because moving a control reaches the mixer and
        // the disc through the host.
        sound_.Attach(host_);
    }
    // Disc() cannot be called on a const object, hence the cast; the journal is only read.
    size_t CdCommands() const { return const_cast<OptionsSound&>(sound_).Disc().Commands().size(); }
    bool Has(const std::string& command) {
        const auto& commands = sound_.Disc().Commands();
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }

    // Built from the base fixture's directory, which exists by then because base members are
    // constructed first.
    OptionsSound sound_{dir_};
};

TEST_F(OptionsSoundTest, TheEffectsSliderActsAtOnceAndCancelRestoresTheSavedVolume) {
    Open();
    KeyOn(41, DIK_RIGHT);
    EXPECT_EQ(sound_.Library().GetVolume(), -2500);
    Press(Id::kCancel);
    // Cancel writes back the value saved at opening, -2550 exactly, and not the -2600 that
    // position 74 would give.
    EXPECT_EQ(Get(Option::SoundFXVol), -2550);
    EXPECT_EQ(sound_.Library().GetVolume(), -2550);

    // Apply makes the current values the saved ones.
    dialog_.OpenDialog();
    // Four steps down from position 74 give 70, which is -3000. After Apply that is the saved
    // value, so the further step to 69 (-3100) is undone by Cancel to -3000 and not to -2550.
    KeyOn(41, DIK_LEFT, 4);
    Press(Id::kApply);
    EXPECT_EQ(dialog_.GetSaved(1), -3000);
    KeyOn(41, DIK_LEFT);
    Press(Id::kCancel);
    EXPECT_EQ(Get(Option::SoundFXVol), -3000);
    EXPECT_EQ(sound_.Library().GetVolume(), -3000);

    // Effects off.
    dialog_.OpenDialog();
    Choose(Id::kSoundFx, 0);
    EXPECT_FALSE(sound_.Library().IsEnabled());
}

TEST_F(OptionsSoundTest, SpeechIsStoredOnlyAndMakesNoSoundCall) {
    Open();
    // The commands sent so far are counted after opening, so only what the speech controls cause
    // could change the number.
    const size_t before = CdCommands();
    const int32_t volume = sound_.Library().GetVolume();
    Choose(Id::kSpeech, 1);
    KeyOn(43, DIK_LEFT);
    EXPECT_EQ(Get(Option::Speech), 1);
    EXPECT_EQ(Get(Option::SpeechVol), -100);
    EXPECT_EQ(CdCommands(), before);
    EXPECT_EQ(sound_.Library().GetVolume(), volume);
}

TEST_F(OptionsSoundTest, TheMusicSourceSwitchesBetweenThemeAndCd) {
    Set(Option::Music, 1);
    Set(Option::MusicGameVol, -1000);
    Set(Option::MusicCDVol, -5000);
    dialog_.SetOwner(&host_);
    // The sound settings can be applied with an owner alone; no layout has been loaded or attached
    // at this point.
    dialog_.ApplySoundSettings();  // as at start-up
    EXPECT_TRUE(sound_.Theme().IsPlaying());
    EXPECT_EQ(sound_.ThemeVolume(), -1000);
    EXPECT_EQ(sound_.CdVolume(), 32767u);

    Open();
    // The keys go from "Theme" left to "Off", then right over "Theme" to "CD audio", and each stop
    // acts at once. The theme must therefore be stopped again on the last step.
    Choose(Id::kMusic, 2);
    EXPECT_FALSE(sound_.Theme().IsPlaying());
    EXPECT_TRUE(sound_.Disc().IsPlaying());
    EXPECT_TRUE(Has("play cdaudio from 1 to 2 notify"));
    EXPECT_EQ(host_.cdTrack, 1);

    Choose(Id::kMusic, 1);
    EXPECT_FALSE(sound_.Disc().IsPlaying());
    EXPECT_TRUE(sound_.Theme().IsPlaying());

    Choose(Id::kMusic, 0);
    EXPECT_FALSE(sound_.Disc().IsPlaying());
    EXPECT_FALSE(sound_.Theme().IsPlaying());

    // The CD slider: silent and full.
    KeyOn(46, DIK_LEFT, 50);
    EXPECT_EQ(sound_.CdVolume(), 0u);
    KeyOn(46, DIK_RIGHT, 100);
    EXPECT_EQ(sound_.CdVolume(), 65535u);
}

TEST_F(OptionsSoundTest, OutOfRangeVolumesAreClampedWhereApplied) {
    Set(Option::SoundFXVol, 500);
    Set(Option::MusicCDVol, -20000);
    Open();
    EXPECT_EQ(Slider(41)->GetValue(), 100);
    dialog_.ApplySoundSettings();
    EXPECT_EQ(sound_.Library().GetVolume(), 0);
    EXPECT_EQ(sound_.CdVolume(), 0u);
    // Clamping happens on the way to the slider and the mixer. The stored option keeps its 500
    // until the player moves the control.
    EXPECT_EQ(Get(Option::SoundFXVol), 500);
}

TEST_F(OptionsTest, WithoutASoundDeviceTheValuesAreStoredAndNothingSounds) {
    // This uses the plain options fixture, so the only sound side attached is this one, made
    // without a device.
    OptionsSound sound(dir_, false);
    sound.Attach(host_);
    Open();
    const size_t before = sound.Disc().Commands().size();
    const uint32_t cdVolume = sound.CdVolume();
    Choose(Id::kMusic, 2);
    KeyOn(41, DIK_RIGHT);
    KeyOn(46, DIK_RIGHT);
    // Cancel applies the saved sound settings again, so it is a further path that must stay silent
    // without a device.
    Press(Id::kCancel);
    dialog_.OpenDialog();
    Choose(Id::kMusic, 1);
    EXPECT_EQ(Get(Option::Music), 1);
    EXPECT_EQ(sound.Disc().Commands().size(), before);
    EXPECT_EQ(sound.CdVolume(), cdVolume);
    EXPECT_FALSE(sound.Theme().IsPlaying());
    EXPECT_EQ(sound.Library().GetVolume(), 0);
}

TEST_F(OptionsTest, LayoutsThatLackOrConfuseControlsLeaveThoseSettingsAlone) {
    struct Row {
        const char* name;
        int without;
        bool swap;
    } rows[] = {
        {"without control 4", 4, false},  // the display mode stays
        {"40 and 41 swapped", 0, true},   // "SoundFX" and "SoundFXVol" stay
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 7 is a value that no choice entry would write; on and off are stored as 1 and 0. It
        // survives only if the dialog leaves the option untouched.
        Set(Option::SoundFX, 7);
        Set(Option::SoundFXVol, -2550);
        CDlgOptionMenu dialog;
        dialog.SetOwner(&host_);
        const std::string path =
            WriteUiLayout(dir_, "bad.vsc", OptionsLayout(row.without, row.swap));
        ASSERT_EQ(dialog.LoadLayout(path.c_str()), S_OK);
        root_.Attach(dialog, 2);
        dialog.OpenDialog();
        if (row.swap) {
            // With the two controls swapped, each id sends the notification of the other kind. The
            // dialog must check the control's class before reading a value from it.
            dialog.OnNotify(Id::kSoundFx, GN_ACTIVATE);
            dialog.OnNotify(Id::kSoundFxVolume, GN_CHOICE);
        }
        for (int32_t id : {Id::kApply, Id::kOk, Id::kCancel}) {
            // OK and Cancel hide the dialog, so it is opened again before each click.
            dialog.OpenDialog();
            dialog.OnNotify(id, GN_CLICK);
        }
        EXPECT_TRUE(host_.modeChanges.empty());
        EXPECT_EQ(Get(Option::SoundFX), 7);
        EXPECT_EQ(Get(Option::SoundFXVol), -2550);
        EXPECT_EQ(host_.cursorCalls, 2) << "OK and Apply";
        host_.cursorCalls = 0;
        dialog.Hide();
    }
}

TEST_F(OptionsTest, AListOf256ModesFillsTheModeChoice) {
    // The list is replaced before Open, since the entries keep the addresses of these records.
    host_.displayModes.clear();
    for (int32_t i = 0; i < 256; ++i) {
        // Height before width again: index 199 gives 3 * 200 = 600 and 4 * 200 = 800, the size set
        // below, so that entry must be the current one.
        host_.displayModes.push_back({3 * (i + 1), 4 * (i + 1)});
    }
    Settings().width = 4 * 200;
    Settings().height = 3 * 200;
    Open();
    EXPECT_EQ(Choice(Id::kDisplayMode)->GetItemCount(), 256u);
    EXPECT_EQ(Shown(Id::kDisplayMode), "800 x 600");
    EXPECT_EQ(Choice(Id::kDisplayMode)->GetCurItem()->data1, 199u);
}

}  // namespace
