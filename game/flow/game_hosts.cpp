// What the user interface (UiHost) and the simulation (GameHost) take from the application,
// answered from its members, the application frame and the game controller.

#include <new>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/core/proto.h"
#include "engine/sound/sound_library.h"
#include "game/flow/game.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_message_box.h"
#include "game/ui/hint_tooltip.h"
#include "game/ui/message_list.h"

namespace {

// The option of the user interface as the application's member (the UI has no "Professor").
GameOption MemberOf(UiHost::Option option) {
    switch (option) {
        case UiHost::Option::TextureQuality:
            return GameOption::TextureQuality;
        case UiHost::Option::TextureFilter:
            return GameOption::TextureFilter;
        case UiHost::Option::Shadows:
            return GameOption::Shadows;
        case UiHost::Option::SoftwareCursor:
            return GameOption::SoftwareCursor;
        case UiHost::Option::SoundFX:
            return GameOption::SoundFX;
        case UiHost::Option::SoundFXVol:
            return GameOption::SoundFXVol;
        case UiHost::Option::Speech:
            return GameOption::Speech;
        case UiHost::Option::SpeechVol:
            return GameOption::SpeechVol;
        case UiHost::Option::Music:
            return GameOption::Music;
        case UiHost::Option::MusicGameVol:
            return GameOption::MusicGameVol;
        case UiHost::Option::MusicCDVol:
            return GameOption::MusicCDVol;
        case UiHost::Option::MusicCDOrder:
            return GameOption::MusicCDOrder;
        case UiHost::Option::ToolTips:
            return GameOption::ToolTips;
    }
    // Count marks a value without a counterpart: GetOption then answers 0 and SetOption does
    // nothing. A new UI option needs its own case above to have an effect.
    return GameOption::Count;
}

// A sound of the sound library as the simulation plays it; without a sound every call does
// nothing.
class LibrarySound : public GameSound {
public:
    // Keeps only the pointer, which may be null; the sound is not owned and must outlive this
    // wrapper.
    explicit LibrarySound(SoundObject* sound) : m_pSound(sound) {}
    // Without a sound the answer is -1, since 0 could be taken for a slot.
    int32_t Play(int32_t slot) override { return m_pSound != nullptr ? m_pSound->Play(slot) : -1; }
    void Stop(int32_t slot) override {
        if (m_pSound != nullptr) {
            m_pSound->Stop(slot);
        }
    }
    int32_t IsPlaying(int32_t slot) const override {
        return m_pSound != nullptr ? m_pSound->IsPlaying(slot) : 0;
    }
    void SetFrequency(uint32_t frequency, int32_t slot) override {
        if (m_pSound != nullptr) {
            m_pSound->SetFrequency(frequency, slot);
        }
    }
    void SetVolumeScale(float scale) override {
        if (m_pSound != nullptr) {
            m_pSound->SetVolumeScale(scale);
        }
    }

private:
    SoundObject* m_pSound;
};

// Every handle answers, even when memory runs out for a new one.
LibrarySound g_silentSound(nullptr);

}  // namespace

// Boxes and the controller.

int32_t Game::MessageBox(const char* text, const char* caption, CMirnWnd* receiver,
                         uint32_t buttons) {
    // The application passes itself as the host of the box, so the box's own requests come back to
    // the entries here.
    return OpenMessageBox(this, text, caption, receiver, buttons);
}

int32_t Game::InputBox(const char* caption, const char* text, CMirnString* target,
                       int32_t maxLength, CMirnWnd* receiver, uint32_t buttons,
                       const char* initialText, const char* allowedChars) {
    return OpenInputBox(this, caption, text, target, maxLength, receiver, buttons, initialText,
                        allowedChars);
}

// UiHost.

const StringTable* Game::GetStringTable() {
    // The table is a member of the controller, so the pointer is good only as long as the
    // controller lives.
    return m_pGame != nullptr ? &m_pGame->m_StringTable : nullptr;
}

// An option without a counterpart reads as 0, the same as one that is switched off.
int32_t Game::GetOption(Option option) const {
    const GameOption member = MemberOf(option);
    return member != GameOption::Count ? GetOptionValue(member) : 0;
}

void Game::SetOption(Option option, int32_t value) {
    const GameOption member = MemberOf(option);
    if (member != GameOption::Count) {
        SetOptionValue(member, value);
    }
}

bool Game::HasSoundDevice() {
    // The manager is asked first, so its device is touched only after it has been initialised.
    return m_soundManager.IsInitialised() && m_soundManager.GetDevice().GetDevice() != nullptr;
}

MusicStream* Game::GetThemeStream() {
    return m_pGame != nullptr ? &m_pGame->m_MusicStream : nullptr;
}

HRESULT Game::ChangeDisplayMode(int32_t width, int32_t height, int32_t bpp, int32_t fullscreen,
                                int32_t multiSampleType, int32_t vsync) {
    // The class name is required: without it the call would find this override and recurse without
    // end.
    return CMirn3DGame::ChangeDisplayMode(width, height, bpp, fullscreen, multiSampleType, vsync);
}

int32_t Game::GetMode() const {
    // 0 also stands for a missing controller, so callers cannot tell that from a real mode 0.
    return m_pGame != nullptr ? m_pGame->nMode : 0;
}

void Game::SetMode(int32_t nMode) {
    if (m_pGame != nullptr) {
        m_pGame->nMode = nMode;
    }
}

int32_t Game::GetGameMode() const {
    return m_pGame != nullptr ? m_pGame->GameMode : 0;
}

int32_t Game::GetLevelID() const {
    return m_pGame != nullptr ? m_pGame->m_nLevelID : 0;
}

// Without a controller the value is dropped, and a later GetLevelID answers 0.
void Game::SetLevelID(int32_t id) {
    if (m_pGame != nullptr) {
        m_pGame->m_nLevelID = id;
    }
}

LabArchive* Game::GetLab() {
    // The controller keeps ownership; callers only borrow the archive.
    return m_pGame != nullptr ? m_pGame->m_pLab.get() : nullptr;
}

const char* Game::GetLabKey() {
    // Comes from the setting and not from the controller, so it answers even before the controller
    // exists.
    return LabKeySetting().text;
}

// The controller's fields the dialogs keep their state in.
int32_t Game::GetInputKind() const {
    return m_pGame != nullptr ? m_pGame->m_nInputKind : 0;
}

void Game::SetInputKind(int32_t kind) {
    if (m_pGame != nullptr) {
        m_pGame->m_nInputKind = kind;
    }
}

PtrListPos Game::GetRenameItem() const {
    return m_pGame != nullptr ? m_pGame->m_pRenameItem : nullptr;
}

ExperimentRecord* Game::GetSelectedRecord() const {
    return m_pGame != nullptr ? m_pGame->m_pSelectedRecord : nullptr;
}

// Only the pointer is stored, so the record has to stay alive while it is selected. Null clears
// the selection.
void Game::SetSelectedRecord(ExperimentRecord* record) {
    if (m_pGame != nullptr) {
        m_pGame->m_pSelectedRecord = record;
    }
}

int32_t Game::GetQuestion() const {
    return m_pGame != nullptr ? m_pGame->m_nQuestion : 0;
}

void Game::SetQuestion(int32_t question) {
    if (m_pGame != nullptr) {
        m_pGame->m_nQuestion = question;
    }
}

ExperimentRecord* Game::GetRecordToDelete() const {
    return m_pGame != nullptr ? m_pGame->m_pRecordToDelete : nullptr;
}

// Remembers the record and deletes nothing. It is kept apart from the selected record, so either
// can change without the other.
void Game::SetRecordToDelete(ExperimentRecord* record) {
    if (m_pGame != nullptr) {
        m_pGame->m_pRecordToDelete = record;
    }
}

int32_t Game::GetSkipStartSpeech() const {
    return m_pGame != nullptr ? m_pGame->m_bSkipStartSpeech : 0;
}

void Game::SetSkipStartSpeech(int32_t skip) {
    if (m_pGame != nullptr) {
        // Any non-zero value is stored as 1, so 5 reads back as 1.
        m_pGame->m_bSkipStartSpeech = skip != 0 ? 1 : 0;
    }
}

int32_t Game::GetImport() const {
    return m_pGame != nullptr ? m_pGame->m_bImport : 0;
}

void Game::SetImport(int32_t import) {
    if (m_pGame != nullptr) {
        m_pGame->m_bImport = import != 0 ? 1 : 0;
    }
}

MessageList* Game::GetMessages() {
    // Null until InitGfx has built the ticker, even when the controller exists; AddMessage relies
    // on this to choose the log.
    return m_pGame != nullptr ? m_pGame->m_pMessages.get() : nullptr;
}

HintTooltip* Game::GetTooltip() {
    return m_pGame != nullptr ? m_pGame->m_pTooltip.get() : nullptr;
}

void Game::ShowStartScreen() {
    if (m_pGame != nullptr) {
        m_pGame->ShowStartScreen();
    }
}

bool Game::IsPlayMode() const {
    return m_pGame != nullptr && m_pGame->m_bPlayMode != 0;
}

// The experiment in the laboratory.
CZORLevel* Game::Level() const {
    return m_pGame != nullptr ? m_pGame->m_pLevel.get() : nullptr;
}

void Game::SetCompleted(int32_t completed) {
    if (CZORLevel* level = Level()) {
        level->bCompleted = completed != 0 ? 1 : 0;
    }
}

void Game::SetChanged(int32_t changed) {
    if (CZORLevel* level = Level()) {
        level->bChanged = changed != 0 ? 1 : 0;
    }
}

void Game::SetTaskText(const CMirnString& text) {
    if (CZORLevel* level = Level()) {
        level->m_strTask = text;
    }
}

// The experiment's value is its time allowance as the record stores it.
void Game::SetLevelValue(int32_t value) {
    if (CZORLevel* level = Level()) {
        // Stored as given, unlike the two flags above, which are reduced to 0 or 1.
        level->m_nTimeValue = value;
    }
}

// GameHost.

GameSound* Game::FindSound(const char* key) {
    if (key == nullptr) {
        return &g_silentSound;
    }
    auto found = m_sounds.find(key);
    if (found != m_sounds.end()) {
        return found->second.get();
    }
    // If the library has no sound for the key, the wrapper holds null and is cached too, so the
    // key stays silent without another search.
    std::unique_ptr<GameSound> sound(new (std::nothrow) LibrarySound(m_soundLibrary.Find(key)));
    // The shared silent sound is not put into the map, so a later request for this key tries
    // again.
    if (sound == nullptr) {
        return &g_silentSound;
    }
    // Taken before the move, which leaves sound empty. The object itself stays where it is on the
    // heap, so the pointer remains good as the map grows.
    GameSound* handle = sound.get();
    m_sounds.emplace(key, std::move(sound));
    return handle;
}

void Game::StopAllSounds() {
    // Goes to the library directly, so it does not depend on which handles have been given out;
    // those stay usable.
    m_soundLibrary.StopAll();
}

// The line goes to the controller's ticker, and to the log until the ticker exists.
void Game::AddMessage(const char* text) {
    if (text == nullptr) {
        return;
    }
    MessageList* ticker = GetMessages();
    if (ticker != nullptr) {
        ticker->Add(text, false);
    } else {
        // The text is an argument and not the format, so a percent sign in a message is logged as
        // it is.
        EngineLog().Log(kLogInfo, "Message: %s", text);
    }
}

bool Game::IsKeyDown(uint8_t dik) const {
    // Names the base class to reach its version; a bare call would be this function again.
    return CMirnGame::IsKeyDown(dik);
}

bool Game::IsButtonDown(int32_t button) const {
    return IsMouseButtonDown(button);
}

void Game::ClearSelection() {
    if (m_pGame != nullptr) {
        m_pGame->ClearSelection();
    }
}

// Both results are written without a test, so callers must pass two valid addresses.
void Game::GetMousePos(int32_t* x, int32_t* y) const {
    POINT point;
    m_input.GetMousePos(&point);
    *x = point.x;
    *y = point.y;
}

void Game::ShowLevelDone(const char* text) {
    CMirnWnd* line = m_dlgLevelDone.GetChildById(CDlgLevelDone::kPraise);
    // If the dialog has no praise line, only the text is lost and the dialog still opens.
    if (line != nullptr) {
        // A null text becomes an empty one, which also clears the praise of an earlier level.
        line->SetName(CMirnString(text != nullptr ? text : ""));
    }
    m_dlgLevelDone.OpenDialog();
}
