#pragma once

#include <cstdint>

#include "engine/gui/mirn_wnd.h"

class UiHost;

// The full-screen window between the GUI root and the game's dialogs: the parent of the nine
// dialogs (ids 1 to 3 and 5 to 10), the receiver of the game's questions, and "continue" while
// a certificate is shown. It draws only its children. Flags 0: neither draggable nor focusable,
// and a clicked dialog comes to the front of the others.
//
// The game keeps in it the id of the question box whose answer it waits for and the id of the
// input box it opened last. Answers to the pending question, by their bit:
// - Yes outside the campaign: an open overwrite question (m_nInputKind 1) is completed first (the
//   host's overwrite step, then the open input box is closed as by Cancel); then the game's
//   pending action runs (OnQuestionResult (yes)). An overwrite whose save failed stops there:
//   the input box stays open for another try and the pending action waits. In the campaign Yes
//   returns to the start screen.
// - No: nMode 0; outside the campaign an overwrite question is dropped (m_nInputKind 0, the
//   input box stays open for another name), any other question answered no.
// - Cancel: nMode 0. OK and anything else: nothing.
// The file dialog's report (child 9, a code not below 0): the game imports the experiment file at
// the dialog's chosen path when m_bImport is 1, else exports the selected experiment to it, both
// with the laboratory key; then "IEPath" takes the dialog's folder.
// Every other notification does nothing; all of it needs an owner that is a UiHost.
//
// The message and input boxes still open among its children go with it (they are made by the
// opening functions, and only closing frees them otherwise).
class CWndDesktop : public CMirnWnd {
    MIRN_DECLARE_CLASS(CWndDesktop)

public:
    // The file dialog's child id.
    static constexpr int32_t kFileDialogId = 9;

    CWndDesktop() = default;
    ~CWndDesktop() override;

    // A release of any button while a certificate is shown (nMode 3) continues: nMode 0 and the
    // next experiment. A mouse move takes the focus when the desktop does not have it, so the
    // keyboard comes back to it whenever the mouse is over free space.
    void OnMouse(const GuiEvent& event) override;
    // Any key down continues past a certificate as a release does.
    void OnKey(const GuiEvent& event) override;
    void OnNotify(int32_t id, int32_t code) override;

    int32_t GetPendingQuestion() const { return m_nPendingQuestion; }
    void SetPendingQuestion(int32_t id) { m_nPendingQuestion = id; }
    int32_t GetOpenInputBox() const { return m_nOpenInputBox; }
    void SetOpenInputBox(int32_t id) { m_nOpenInputBox = id; }

private:
    void ContinuePastCertificate();
    void OnFileChosen(UiHost& host);
    void OnYes(UiHost& host);
    // The open input box, when it is still a child, closes as by Cancel.
    void CloseOpenInputBox();

    int32_t m_nPendingQuestion = 0;
    int32_t m_nOpenInputBox = 0;
};
