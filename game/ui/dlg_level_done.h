#pragma once

#include <cstdint>

#include "game/ui/dlg_skin_wood.h"

class UiHost;

// The dialog of a solved campaign experiment (window id 10 under the desktop, layout
// "scripts/gui/leveldone.vsc"): go on, watch the run again, or leave to the start screen. Child
// 4 is the praise line (a text control showing its name), which the goal handling names; the
// run goes on behind the dialog.
//
// Notifications, only with an owner that is a UiHost. Button ids act on codes that are not
// negative:
//   1: hide, GameLevelDoneContinue.
//   2: m_bSkipStartSpeech 1, ToggleSimulation twice (the run stops, the machine goes back, a
//     new run starts), the main clock 0.0, bCompleted 0, hide.
//   3: m_nQuestion 8 and the exit question (the table texts of "want_to_exit_q" and "exit_q",
//     Yes and No) with this dialog as receiver; the box's id becomes the desktop's pending
//     question id and the class-wide exit question id.
// After that every notification is tested against the exit question id: Yes or OK (bit 31
// ignored) while m_nQuestion is still 8 hides the dialog and shows the start screen; No, or a
// Yes after another question took m_nQuestion, leaves it open.
class CDlgLevelDone : public CDlgSkinWood {
    MIRN_DECLARE_CLASS(CDlgLevelDone)

public:
    enum ChildId : int32_t {
        kContinue = 1,
        kWatchAgain = 2,
        kExit = 3,
        kPraise = 4,
    };
    // The question code of the exit question (m_nQuestion).
    static constexpr int32_t kExitQuestion = 8;
    // The exit question's buttons: Yes and No.
    static constexpr uint32_t kExitButtons = 2 + 4;

    // Hidden, draggable and modal.
    CDlgLevelDone();
    // The exit question still open (its box a child of this dialog) goes with it.
    ~CDlgLevelDone() override;

    void OnCreate() override {}
    // Shows the dialog and focuses its first focusable child (the game names the praise line).
    void OpenDialog() override;
    void CloseDialog() override;
    void OnNotify(int32_t id, int32_t code) override;

    // The id of the last exit question asked by any level-done dialog; 0 before the first.
    static int32_t GetExitQuestionId() { return s_nExitQuestionId; }
    static void ResetExitQuestionId() { s_nExitQuestionId = 0; }

private:
    void WatchAgain(UiHost& host);
    void AskExit(UiHost& host);
    void OnExitAnswer(UiHost& host, int32_t code);

    static int32_t s_nExitQuestionId;
};
