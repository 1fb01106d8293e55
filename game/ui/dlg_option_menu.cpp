/*
 * Fills a dialog's choices and sliders from the device's display settings and the host's options,
 * and writes them back. Tables drive both ways: one lists what each control shows, the other which
 * sound controls store their value as soon as they notify. Display, texture, cursor, CD order and
 * tool tip choices wait for OK or Apply. Opening takes a snapshot of the sound options, Apply
 * renews it, and Cancel puts it back.
 */
#include "game/ui/dlg_option_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/core/proto.h"
#include "engine/core/string_table.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "engine/sound/cd_audio_player.h"
#include "engine/sound/music_stream.h"
#include "engine/sound/sound_library.h"
#include "game/ui/btn_choose.h"
#include "game/ui/slider.h"

MIRN_IMPLEMENT_CLASS(CDlgOptionMenu, CDlgSkinWood)

namespace {

using Option = UiHost::Option;

// Lower end of the volume options, 10000 steps below kFull; the slider and CD conversions count
// from here.
constexpr int32_t kSilent = -10000;
constexpr int32_t kFull = 0;
// Direct3D 8 has texture stages 0 to 7, and the chosen filter is set on each of them.
constexpr uint32_t kTextureStages = 8;

// The seven sound options the dialog saves, in the order of its saved fields.
constexpr Option kSavedOptions[CDlgOptionMenu::kSavedCount] = {
    Option::SoundFX, Option::SoundFXVol,   Option::Speech,     Option::SpeechVol,
    Option::Music,   Option::MusicGameVol, Option::MusicCDVol,
};

// One entry of a choice: its text, looked up in the string table unless shown as it stands.
struct EntryText {
    // A string-table key when lookup is true, otherwise the label itself.
    const char* text;
    bool lookup;
    // Becomes the item's second data word, by which the entry is selected and later read back.
    int32_t value;
};

constexpr EntryText kOffOn[] = {{"off", true, 0}, {"on", true, 1}};
constexpr EntryText kDepths[] = {{"16 bit", false, 16}, {"32 bit", false, 32}};
constexpr EntryText kSamples[] = {{"off", true, 0},  {"2x", false, 2}, {"4x", false, 4},
                                  {"6x", false, 6},  {"8x", false, 8}, {"10x", false, 10},
                                  {"12x", false, 12}};
// The scale runs downwards: "high" is 0 and "low" is 1, the number ApplySettings hands to
// SetTextureLod.
constexpr EntryText kQualities[] = {{"low", true, 1}, {"high", true, 0}};
constexpr EntryText kFilters[] = {
    {"bilinear", true, 0}, {"trilinear", true, 1}, {"anisotropic", true, 2}};
constexpr EntryText kCursors[] = {{"hardware", true, 0}, {"software", true, 1}};
constexpr EntryText kSources[] = {{"off", true, 0}, {"Game_music", true, 1}, {"CD", true, 2}};
constexpr EntryText kOrders[] = {{"normal", true, 0}, {"shuffle", true, 1}};

// Where a choice's value comes from: the device's display settings or an option of the game.
enum class Source { Depth, Fullscreen, Multisample, Vsync, Option };

// One step of the fill: a choice with its entries, or (no entries) the slider of a volume.
struct FillStep {
    int32_t id;
    // Null marks a slider step; FillChoices tests this and not the id.
    const EntryText* entries;
    size_t count;
    Source source;
    // Read only when source is Option; display steps carry the default without using it.
    Option option;
    // Left false for the music source and the texture choices, whose values are distinct and must
    // not be folded to 0 or 1.
    bool onOff;  // any non-zero value selects "on"
};

// Takes the array by reference, so the entry count comes from its type and cannot drift from the
// table.
template <size_t N>
constexpr FillStep ChoiceStep(int32_t id, const EntryText (&entries)[N], Source source,
                              Option option = Option::TextureQuality, bool onOff = false) {
    return {id, entries, N, source, option, onOff};
}
constexpr FillStep SliderStep(int32_t id, Option option) {
    return {id, nullptr, 0, Source::Option, option, false};
}

using Id = CDlgOptionMenu::ControlId;

// The order the dialog fills its controls in; each slider after the choice before it.
constexpr FillStep kFillSteps[] = {
    ChoiceStep(Id::kColourDepth, kDepths, Source::Depth),
    ChoiceStep(Id::kFullscreen, kOffOn, Source::Fullscreen),
    ChoiceStep(Id::kMultisampling, kSamples, Source::Multisample),
    ChoiceStep(Id::kVsync, kOffOn, Source::Vsync),
    ChoiceStep(Id::kTextureQuality, kQualities, Source::Option, Option::TextureQuality),
    ChoiceStep(Id::kTextureFilter, kFilters, Source::Option, Option::TextureFilter),
    ChoiceStep(Id::kShadows, kOffOn, Source::Option, Option::Shadows, true),
    ChoiceStep(Id::kSoftwareCursor, kCursors, Source::Option, Option::SoftwareCursor, true),
    ChoiceStep(Id::kSoundFx, kOffOn, Source::Option, Option::SoundFX, true),
    SliderStep(Id::kSoundFxVolume, Option::SoundFXVol),
    ChoiceStep(Id::kSpeech, kOffOn, Source::Option, Option::Speech, true),
    SliderStep(Id::kSpeechVolume, Option::SpeechVol),
    ChoiceStep(Id::kMusic, kSources, Source::Option, Option::Music),
    SliderStep(Id::kMusicGameVolume, Option::MusicGameVol),
    SliderStep(Id::kMusicCdVolume, Option::MusicCDVol),
    ChoiceStep(Id::kMusicCdOrder, kOrders, Source::Option, Option::MusicCDOrder, true),
    ChoiceStep(Id::kToolTips, kOffOn, Source::Option, Option::ToolTips, true),
};

// What a notification of a sound control does: its value into the option, then (for all but
// speech, which takes effect when the game next speaks) the sound settings at once.
struct StoreRule {
    int32_t id;
    Option option;
    bool slider;
    // False for speech and its volume: their options are stored, but ApplySoundSettings is not run
    // for them.
    bool applies;
};
constexpr StoreRule kStoreRules[] = {
    {Id::kSoundFx, Option::SoundFX, false, true},
    {Id::kSoundFxVolume, Option::SoundFXVol, true, true},
    {Id::kSpeech, Option::Speech, false, false},
    {Id::kSpeechVolume, Option::SpeechVol, true, false},
    {Id::kMusic, Option::Music, false, true},
    {Id::kMusicGameVolume, Option::MusicGameVol, true, true},
    {Id::kMusicCdVolume, Option::MusicCDVol, true, true},
};

int32_t ClampVolume(int32_t volume) {
    return std::clamp(volume, kSilent, kFull);
}

CMirnString EntryLabel(const UiHost& host, const EntryText& entry) {
    if (!entry.lookup) {
        return CMirnString(entry.text);
    }
    // The host arrives const while GetStringTable is called on a non-const one. A missing table or
    // key gives an empty label, yet the entry is still added and keeps its value.
    const StringTable* strings = const_cast<UiHost&>(host).GetStringTable();
    const char* text = strings != nullptr ? strings->Lookup(entry.text) : nullptr;
    return CMirnString(text != nullptr ? text : "");
}

int32_t ValueOf(const UiHost& host, const DisplaySettings* settings, const FillStep& step) {
    // Without a device the display choices are selected from a default-constructed set of
    // settings.
    const DisplaySettings none;
    const DisplaySettings& shown = settings != nullptr ? *settings : none;
    switch (step.source) {
        case Source::Depth:
            return shown.bpp;
        case Source::Fullscreen:
            return shown.fullscreen != 0 ? 1 : 0;
        case Source::Multisample:
            return static_cast<int32_t>(shown.multiSampleType);
        case Source::Vsync:
            return shown.vsync != 0 ? 1 : 0;
        case Source::Option:
            break;
    }
    const int32_t value = host.GetOption(step.option);
    // An on/off option holding 5, say, is turned into 1, as the entries carry only 0 and 1.
    return step.onOff ? (value != 0 ? 1 : 0) : value;
}

// The current entry's value, or false without a choice or a current entry.
bool CurrentValue(const CBtnChoose* choice, int32_t* value) {
    const ChoiceItem* item = choice != nullptr ? choice->GetCurItem() : nullptr;
    if (item == nullptr) {
        // The caller's value stays untouched here; ApplyDisplayMode relies on that to keep the
        // device's current setting.
        return false;
    }
    *value = static_cast<int32_t>(item->data2);
    return true;
}

DisplaySettings* DeviceSettings(UiHost& host) {
    Mirn3D* device = host.GetMirn3D();
    return device != nullptr ? device->GetDisplaySettings() : nullptr;
}

}  // namespace

CDlgOptionMenu::CDlgOptionMenu() {
    SetFlags(GetFlags() | kGuiDraggable | kGuiModal);
}

// Maps -10000 to 0 onto 0 to 100 and drops the remainder: -2550 gives 7450 / 100 = 74.
int32_t CDlgOptionMenu::SliderOfVolume(int32_t volume) {
    return (ClampVolume(volume) - kSilent) / 100;
}

// Inverse of SliderOfVolume for whole steps only: 74 gives -2600, so an option of -2550 changes
// once its slider is stored. The result is not clamped here; ApplySoundSettings clamps when it
// uses the option.
int32_t CDlgOptionMenu::VolumeOfSlider(int32_t value) {
    return value * 100 + kSilent;
}

// Spreads the 10000 steps over a 16-bit range: -5000 gives 5000 * 6.5535 = 32767.5, cut to 32767.
// After the clamp the product stays below 65536, so the fmod leaves it as it is.
uint32_t CDlgOptionMenu::CdVolumeOf(int32_t volume) {
    const double scaled = std::trunc((ClampVolume(volume) - kSilent) * 6.5535);
    return static_cast<uint32_t>(std::fmod(scaled, 65536.0));
}

CBtnChoose* CDlgOptionMenu::Choice(int32_t id) const {
    return dynamic_cast<CBtnChoose*>(GetChildById(id));
}

CSlider* CDlgOptionMenu::Slider(int32_t id) const {
    return dynamic_cast<CSlider*>(GetChildById(id));
}

// Both this and RestoreSoundOptions pair m_saved[i] with kSavedOptions[i], so the order of that
// table fixes the meaning of each saved field.
void CDlgOptionMenu::SaveSoundOptions(UiHost& host) {
    for (int i = 0; i < kSavedCount; ++i) {
        m_saved[i] = host.GetOption(kSavedOptions[i]);
    }
}

void CDlgOptionMenu::RestoreSoundOptions(UiHost& host) {
    for (int i = 0; i < kSavedCount; ++i) {
        host.SetOption(kSavedOptions[i], m_saved[i]);
    }
}

void CDlgOptionMenu::OpenDialog() {
    UiHost* host = AsUiHost(GetOwner());
    if (host != nullptr) {
        // Taken at each opening, before the player can touch a control, since sound controls write
        // their options at once and Cancel needs the earlier values.
        SaveSoundOptions(*host);
        const DisplaySettings* settings = DeviceSettings(*host);
        FillDisplayModes(*host, settings);
        FillChoices(*host, settings);
    }
    Show();
    FocusFirstChild();
}

void CDlgOptionMenu::CloseDialog() {
    Hide();
}

void CDlgOptionMenu::FillDisplayModes(UiHost& host, const DisplaySettings* settings) {
    CBtnChoose* choice = Choice(kDisplayMode);
    if (choice == nullptr) {
        return;
    }
    choice->RemoveAllItems();
    const std::vector<UiHost::DisplayMode>* modes = host.GetDisplayModes();
    if (modes == nullptr) {
        return;
    }
    uintptr_t index = 0;
    for (const UiHost::DisplayMode& mode : *modes) {
        CMirnString text;
        text.Format("%d x %d", mode.width, mode.height);
        // The second data word is the address of the host's own mode entry, not a copy.
        // ApplyDisplayMode reads through it, so the vector must keep its elements in place while
        // the items exist.
        choice->AddItem(text, index++, reinterpret_cast<uintptr_t>(&mode));
    }
    if (settings != nullptr) {
        CMirnString current;
        // The format must stay the same as for the entries, because the selection compares text:
        // 1024 by 768 has to become "1024 x 768" in both places.
        current.Format("%d x %d", static_cast<int32_t>(settings->width),
                       static_cast<int32_t>(settings->height));
        choice->SelectByText(current);
    }
}

void CDlgOptionMenu::FillChoices(UiHost& host, const DisplaySettings* settings) {
    for (const FillStep& step : kFillSteps) {
        if (step.entries == nullptr) {
            if (CSlider* slider = Slider(step.id)) {
                slider->SetValue(SliderOfVolume(host.GetOption(step.option)));
            }
            continue;
        }
        CBtnChoose* choice = Choice(step.id);
        if (choice == nullptr) {
            continue;
        }
        choice->RemoveAllItems();
        for (size_t i = 0; i < step.count; ++i) {
            const EntryText& entry = step.entries[i];
            choice->AddItem(EntryLabel(host, entry), i, static_cast<uintptr_t>(entry.value));
        }
        // Selected by value and not by position: "4x" is the third entry but carries 4.
        choice->SelectByData2(static_cast<uintptr_t>(ValueOf(host, settings, step)));
    }
}

// Without the choice or a current entry the option keeps its old value.
void CDlgOptionMenu::StoreChoice(UiHost& host, int32_t id, Option option) {
    int32_t value = 0;
    if (CurrentValue(Choice(id), &value)) {
        host.SetOption(option, value);
    }
}

void CDlgOptionMenu::StoreSlider(UiHost& host, int32_t id, Option option) {
    if (const CSlider* slider = Slider(id)) {
        host.SetOption(option, VolumeOfSlider(slider->GetValue()));
    }
}

void CDlgOptionMenu::OnNotify(int32_t id, int32_t /*code*/) {
    UiHost* host = AsUiHost(GetOwner());
    if (host == nullptr) {
        return;
    }
    switch (id) {
        case kOk:
            // Sound needs nothing more on OK, as each sound control has already stored its value;
            // the snapshot is simply taken anew at the next opening.
            ApplySettings();
            CloseDialog();
            break;
        case kCancel:
            // The options go back first, because ApplySoundSettings reads them from the host.
            // Display and texture settings already taken over by Apply are not undone.
            RestoreSoundOptions(*host);
            ApplySoundSettings();
            CloseDialog();
            break;
        case kApply:
            // Makes the present sound options the ones a later Cancel returns to.
            SaveSoundOptions(*host);
            ApplySettings();
            break;
        default:
            StoreAndApply(*host, id);
            break;
    }
}

// An id without a rule, such as a display choice, falls through the loop and changes nothing until
// OK or Apply.
void CDlgOptionMenu::StoreAndApply(UiHost& host, int32_t id) {
    for (const StoreRule& rule : kStoreRules) {
        if (rule.id != id) {
            continue;
        }
        if (rule.slider) {
            StoreSlider(host, id, rule.option);
        } else {
            StoreChoice(host, id, rule.option);
        }
        if (rule.applies) {
            ApplySoundSettings();
        }
        // Each id has one rule, so the search ends at the first match.
        return;
    }
}

void CDlgOptionMenu::ApplySettings() {
    UiHost* host = AsUiHost(GetOwner());
    if (host == nullptr) {
        return;
    }
    // The mode goes before the filters: resetting a Direct3D 8 device loses its texture stage
    // states, so filters set earlier would be gone if the change resets the device.
    ApplyDisplayMode(*host);

    int32_t value = 0;
    if (CurrentValue(Choice(kTextureQuality), &value)) {
        host->SetOption(Option::TextureQuality, value);
        if (GfxHandler* gfx = host->GetGfxHandler()) {
            gfx->SetTextureLod(static_cast<uint32_t>(value));
        }
    }
    if (CurrentValue(Choice(kTextureFilter), &value)) {
        host->SetOption(Option::TextureFilter, value);
        ApplyTextureFilter(*host, value);
    }
    StoreChoice(*host, kShadows, Option::Shadows);
    StoreChoice(*host, kSoftwareCursor, Option::SoftwareCursor);
    // Called after the cursor option is stored, so that the host finds the new value if it reads
    // the option here.
    host->OnSetCursor();
    StoreChoice(*host, kMusicCdOrder, Option::MusicCDOrder);
    StoreChoice(*host, kToolTips, Option::ToolTips);
}

void CDlgOptionMenu::ApplyDisplayMode(UiHost& host) {
    const DisplaySettings* settings = DeviceSettings(host);
    if (settings == nullptr) {
        return;
    }
    // The wanted mode starts as the current one and each choice with a current entry overrides its
    // part, so a missing control leaves that part alone.
    int32_t width = static_cast<int32_t>(settings->width);
    int32_t height = static_cast<int32_t>(settings->height);
    int32_t bpp = settings->bpp;
    int32_t fullscreen = settings->fullscreen != 0 ? 1 : 0;
    int32_t samples = static_cast<int32_t>(settings->multiSampleType);
    int32_t vsync = settings->vsync != 0 ? 1 : 0;
    const CBtnChoose* modeChoice = Choice(kDisplayMode);
    if (const ChoiceItem* item = modeChoice != nullptr ? modeChoice->GetCurItem() : nullptr) {
        const auto* mode = reinterpret_cast<const UiHost::DisplayMode*>(item->data2);
        width = mode->width;
        height = mode->height;
    }
    CurrentValue(Choice(kColourDepth), &bpp);
    CurrentValue(Choice(kFullscreen), &fullscreen);
    CurrentValue(Choice(kMultisampling), &samples);
    CurrentValue(Choice(kVsync), &vsync);

    const bool same = width == static_cast<int32_t>(settings->width) &&
                      height == static_cast<int32_t>(settings->height) && bpp == settings->bpp &&
                      fullscreen == (settings->fullscreen != 0 ? 1 : 0) &&
                      samples == static_cast<int32_t>(settings->multiSampleType) &&
                      vsync == (settings->vsync != 0 ? 1 : 0);
    // Apply or OK with only other settings changed must not trigger a needless mode change.
    if (same) {
        return;
    }
    // A refusal is only logged; ApplySettings goes on with the remaining options.
    if (FAILED(host.ChangeDisplayMode(width, height, bpp, fullscreen, samples, vsync))) {
        EngineLog().Log(kLogError,
                        "options - display mode %d x %d, %d bit, full screen %d, "
                        "multisampling %d, vsync %d refused",
                        width, height, bpp, fullscreen, samples, vsync);
    }
}

void CDlgOptionMenu::ApplyTextureFilter(UiHost& host, int32_t filter) {
    struct Filters {
        uint32_t min, mag, mip;
    };
    // Indexed by the filter option, in the order of kFilters: 0 bilinear, 1 trilinear, 2
    // anisotropic. The first two differ only in the mip filter, point against linear.
    static constexpr Filters kByFilter[] = {
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_POINT},
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
    };
    Mirn3D* mirn = host.GetMirn3D();
    IDirect3DDevice8* device = mirn != nullptr ? mirn->GetDevice() : nullptr;
    // The range test guards the table, since the value is used directly as its index.
    if (device == nullptr || filter < 0 || filter > 2) {
        return;
    }
    const Filters& f = kByFilter[filter];
    for (uint32_t stage = 0; stage < kTextureStages; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_MINFILTER, f.min);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, f.mag);
        device->SetTextureStageState(stage, D3DTSS_MIPFILTER, f.mip);
    }
}

// Brings the sound objects in line with the host's options. It can run on every slider
// notification, so it starts or stops music only where the playing state differs from the chosen
// source. Without a sound device the options stay stored and nothing else happens.
void CDlgOptionMenu::ApplySoundSettings() {
    UiHost* host = AsUiHost(GetOwner());
    if (host == nullptr || !host->HasSoundDevice()) {
        return;
    }
    if (SoundLibrary* library = host->GetSoundLibrary()) {
        library->SetEnabled(host->GetOption(Option::SoundFX));
        library->SetVolume(ClampVolume(host->GetOption(Option::SoundFXVol)));
    }
    MusicStream* theme = host->GetThemeStream();
    CdAudioPlayer* cd = host->GetCdPlayer();
    if (theme != nullptr) {
        // Both music volumes are set before the source is looked at, so a stream started below
        // already has its volume.
        theme->SetVolume(ClampVolume(host->GetOption(Option::MusicGameVol)));
    }
    if (cd != nullptr) {
        cd->SetVolume(CdVolumeOf(host->GetOption(Option::MusicCDVol)));
    }
    // Each flag also implies that its pointer is not null, which is why the Stop calls below need
    // no check of their own.
    const bool themePlays = theme != nullptr && theme->IsPlaying() != 0;
    const bool cdPlays = cd != nullptr && cd->IsPlaying() != 0;
    switch (host->GetOption(Option::Music)) {
        case 0:
            if (themePlays) {
                theme->Stop();
            }
            if (cdPlays) {
                cd->Stop();
            }
            break;
        case 1:
            if (cdPlays) {
                cd->Stop();
            }
            // Starts the theme only when it is silent; otherwise moving a volume slider would
            // start it again each time.
            if (theme != nullptr && !themePlays) {
                theme->Play(1);
            }
            break;
        case 2:
            if (themePlays) {
                theme->Stop();
            }
            if (cd != nullptr && !cdPlays) {
                // The host's track number is set to the same track that Play is given.
                host->SetCdTrack(1);
                cd->Play(1, 0);
            }
            break;
        default:
            break;
    }
}
