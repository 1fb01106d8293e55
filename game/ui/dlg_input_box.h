#pragma once

#include <cstdint>
#include <memory>

#include "game/ui/dlg_answer_box.h"

class CEditInputBox;

// The input box: a text, a one-line field (id 10, named "Edit") that writes its text into the
// caller's target after every key, and up to three answer buttons whose names are the
// string-table texts of "Yes", "No" and "Cancel" and the literal "OK". The box carries out the
// game's side of the name it is given through the host (what m_nInputKind says it is for):
//
// - Yes, or Enter in the field: accept. The name is the field's text cut to its maximum length;
//   an empty name does nothing. In rename mode (m_nInputKind 2) the host's rename step runs
//   with the name and m_pRenameItem, else its save-as step with the name; the box closes when
//   the step answers so (not when it opened the overwrite question, not for a duplicate name).
// - No: outside rename mode the game's pending action is dropped (OnQuestionResult (no)); the
//   box closes.
// - OK and Cancel: the box closes.
//
// Closing answers the receiver with (box id, 0x80000000 + the id that closed it): Enter in the
// field reports 0x8000000A.
class CDlgInputBox : public CDlgAnswerBox {
    MIRN_DECLARE_CLASS(CDlgInputBox)

public:
    // The box's height besides the text.
    static constexpr float kFixedHeight = 160;
    static constexpr int32_t kEditId = 10;
    // The field: 30 inside the box's sides, 20 high, its top 40 above the buttons' top.
    static constexpr float kEditInset = 30;
    static constexpr float kEditHeight = 20;
    static constexpr float kEditAboveButtons = 40;

    CDlgInputBox();
    ~CDlgInputBox() override;

    // Builds the box with its field and lets the receiver adopt it with the next id; as
    // CDlgMessageBox::Create. The field starts with initialText (null: empty), takes at most
    // maxLength characters of allowedChars (null: the edit's default set) and writes its text
    // into target (owned by the caller; null: nowhere).
    HRESULT Create(const char* text, CMirnString* target, int32_t maxLength, CMirnWnd* receiver,
                   uint32_t buttons, const char* caption, const char* allowedChars,
                   const char* initialText, UiHost* host);

    // The answers above; nothing without an owner that is a UiHost, or for other ids.
    void OnNotify(int32_t id, int32_t code) override;

    // The field, null before Create.
    CEditInputBox* GetEdit() const { return m_pEdit.get(); }

private:
    // The accept of Yes (childId 2) or Enter (childId 10).
    void Accept(UiHost& host, int32_t childId);

    std::unique_ptr<CEditInputBox> m_pEdit;
};

// Opens an input box on host (its owner) for receiver, as OpenMessageBox does, after copying the
// initial text into target. 0 with no box when caption, text, target, receiver, initial text or
// allowed characters are missing, or when the box cannot be built.
int32_t OpenInputBox(UiHost* host, const char* caption, const char* text, CMirnString* target,
                     int32_t maxLength, CMirnWnd* receiver, uint32_t buttons,
                     const char* initialText, const char* allowedChars);
