#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/gui_owner.h"
#include "engine/core/ptr_list.h"
#include "platform/result.h"

class CdAudioPlayer;
class CDlgFileOpen;
class ExperimentRecord;
class LabArchive;
class CMirnString;
class CMirnWnd;
class CWndDesktop;
class MusicStream;
class SoundLibrary;
class GfxEntry;
class GfxHandler;
class HintTooltip;
class MessageList;
class StringTable;

// What the game's user interface takes from the game. The windows get it as their owner and as
// the application of Render; a plain GuiOwner (no UiHost) draws nothing skinned, as for a missing
// application. The game application implements the whole interface; tests give a scripted one.
//
// Every accessor of a resource may give null (a resource or table the game does not have); the
// skinned controls then skip what needs it. Further game state and actions that the game's
// dialogs call are added here as the dialogs come.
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
    // The game's message ticker and its element tooltip (null until the game has made them).
    virtual MessageList* GetMessages() { return nullptr; }
    virtual HintTooltip* GetTooltip() { return nullptr; }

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
    // (The application frame's slot 8 has the same form: LRESULT is intptr_t.)
    virtual intptr_t OnSetCursor() = 0;
    // The game's state that the desktop and the boxes read and write (fields of the game).
    // nMode, the pending screen: 0 none, 1 experiment choice open, 3 certificate shown, 4
    // laboratory choice opened.
    virtual int32_t GetMode() const = 0;
    virtual void SetMode(int32_t nMode) = 0;
    // GameMode: 1 while the campaign is played, 0 in the player's laboratory.
    virtual int32_t GetGameMode() const = 0;
    // m_nInputKind, what the open input box is for: 0 save as, 1 the overwrite question is open,
    // 2 rename.
    virtual int32_t GetInputKind() const = 0;
    virtual void SetInputKind(int32_t m_nInputKind) = 0;
    // m_pRenameItem: the experiment list's item whose experiment is being renamed.
    virtual PtrListPos GetRenameItem() const = 0;

    // The game's actions the desktop and the boxes set off. The three Accept steps are the
    // game's side of the input box's answers.
    // Carries out (yes) or drops the action that waits for the pending question.
    virtual void OnQuestionResult(bool yes) = 0;
    virtual void ShowStartScreen() = 0;
    // Goes on to the next campaign experiment (after a certificate).
    virtual void InitNextLevel() = 0;
    // The input box's accept in save-as mode, with the name typed (never empty). When another
    // experiment bears the name it opens the overwrite question (the desktop's pending question,
    // m_nInputKind 1) and answers false; otherwise it saves the experiment under the name, sets
    // m_nInputKind 0, runs OnQuestionResult (yes) and answers true. True: the box closes.
    virtual bool AcceptSaveAs(const CMirnString& name) = 0;
    // The accept in rename mode: the experiment of the list item takes the name and the
    // laboratory is saved (true, m_nInputKind 0); when another experiment bears the name the
    // ticker says so and the answer is false, m_nInputKind staying 2 for the next try.
    virtual bool AcceptRename(const CMirnString& name, PtrListPos item) = 0;
    // The overwrite question answered Yes: the current experiment takes the place of the one
    // that bears the name, is saved, the list is filled again, and m_nInputKind becomes 0. False
    // when the save failed: the pending action must not go on as if the experiment were safe.
    virtual bool AcceptOverwrite() = 0;

    // Opens a message box or an input box (OpenMessageBox of game/ui/dlg_message_box.h and
    // OpenInputBox of game/ui/dlg_input_box.h, with this host); the box's id, 0 when none
    // opened.
    virtual int32_t MessageBox(const char* text, const char* caption, CMirnWnd* receiver,
                               uint32_t buttons) = 0;
    virtual int32_t InputBox(const char* caption, const char* text, CMirnString* target,
                             int32_t maxLength, CMirnWnd* receiver, uint32_t buttons,
                             const char* initialText, const char* allowedChars) = 0;
    // The desktop window under every dialog, the receiver of the game's questions; null
    // before it exists.
    virtual CWndDesktop* GetDesktop() = 0;

    // The import and export of single experiments (game/ui/dlg_file_open.h, the desktop's
    // report branch). m_bImport: 1 while the file dialog is open for an import, 0 for an export.
    virtual int32_t GetImport() const = 0;
    virtual void SetImport(int32_t m_bImport) = 0;
    // The game's file dialog (Game::GetDlgFileOpen), the desktop's child 9; null when none.
    virtual CDlgFileOpen* GetDlgFileOpen() = 0;
    // The laboratory key (a setting) that scrambles the blocks of an experiment file.
    virtual const char* GetLabKey() = 0;
    // The "IEPath" setting: the folder the file dialog starts in; it takes the folder chosen
    // there (the game keeps at most 511 characters of it, and logs a cut).
    virtual const char* GetIEPath() const = 0;
    virtual void SetIEPath(const char* folder) = 0;
    // The chosen path is a program path (platform/win/paths.h) without extension, such as
    // "c:/games/level 3". The receiver appends ".pwe" and opens the file through
    // PlatformResolvePath, which finds it whatever the letter case of its name ("X.PWE" for a
    // reported "X"). Failures are the game's to report.
    virtual void ImportExperiment(const char* path, const char* labKey) = 0;
    virtual void ExportExperiment(const char* path, const char* labKey) = 0;

    // The level dialogs' side of the game (the experiment, laboratory and start-level choices,
    // level done, level property, memo box and credits). The game's fields first.
    // m_pSelectedRecord: the experiment record the next load takes.
    virtual ExperimentRecord* GetSelectedRecord() const = 0;
    virtual void SetSelectedRecord(ExperimentRecord* record) = 0;
    // m_nLevelID: the index of the current experiment in the laboratory.
    virtual int32_t GetLevelID() const = 0;
    virtual void SetLevelID(int32_t id) = 0;
    // m_nQuestion: what the pending question is for: the LeaveLevel actions 1 to 5, 7 the delete
    // question, 8 the level-done dialog's exit question.
    virtual int32_t GetQuestion() const = 0;
    virtual void SetQuestion(int32_t question) = 0;
    // m_pRecordToDelete: the record the delete question names.
    virtual ExperimentRecord* GetRecordToDelete() const = 0;
    virtual void SetRecordToDelete(ExperimentRecord* record) = 0;
    // m_bSkipStartSpeech: the next experiment start plays no task speech and opens no memo box.
    virtual int32_t GetSkipStartSpeech() const = 0;
    virtual void SetSkipStartSpeech(int32_t skip) = 0;
    // The laboratory in use (the player's own in the editor, the campaign's in play); null
    // when none is loaded.
    virtual LabArchive* GetLab() = 0;
    // The "LabNameGame" setting (the campaign laboratory's name; the game keeps at most 127
    // characters of it). "IEPath" and the file dialog are the import's entries above.
    virtual void SetLabNameGame(const char* name) = 0;
    // The application's main clock in seconds.
    virtual void SetMainClock(double seconds) = 0;

    // The game's actions the level dialogs set off.
    // Leaves the experiment in the laboratory for action 1 (load m_pSelectedRecord), 2 (a new
    // experiment), 3 and 4 (the start screen) or 5 (the experiment choice), or first asks to
    // save a changed experiment; true when it asked.
    virtual bool LeaveLevel(int32_t action) = 0;
    // Refills the experiment choice's list ("%d. %s" from 1, the record the first data word).
    virtual void FillExperimentList() = 0;
    // Saves the player's laboratory; the bytes written, 0 on failure.
    virtual uint32_t SaveLab() = 0;
    // Asks for a new name for the experiment of the list item (the rename input box).
    virtual void RenameExperiment(PtrListPos item) = 0;
    // Loads the campaign laboratory "LabNameGame" names.
    virtual void LoadGameLab() = 0;
    // Starts the campaign at the experiment of that index in the campaign laboratory.
    virtual void StartCampaign(int32_t index) = 0;
    // Goes on after a solved campaign experiment: a certificate or the next experiment.
    virtual void GameLevelDoneContinue() = 0;
    // Ends the program through its normal shut-down (CMirnGame::Quit).
    virtual void Quit() = 0;

    // The experiment in the laboratory (the game's current level).
    // Starts the run, or stops it and puts the machine back to its state before the run.
    virtual void ToggleSimulation() = 0;
    virtual void SetCompleted(int32_t completed) = 0;  // bCompleted, solved
    virtual void SetChanged(int32_t changed) = 0;      // bChanged, edited since loaded or saved
    virtual void SetTaskText(const CMirnString& text) = 0;
    virtual void SetLevelValue(int32_t value) = 0;
    // The background 0 to 7 in place of the object under "mo_background"; outside play mode the
    // experiment is flagged as changed.
    virtual void SetBackground(int32_t index) = 0;
    // Whether the game is in play mode (the campaign, or a test run of the editor's experiment).
    virtual bool IsPlayMode() const = 0;
};

// The host behind a window's application, or null when it is none (or not a UiHost).
inline UiHost* AsUiHost(GuiOwner* app) {
    return dynamic_cast<UiHost*>(app);
}
