#pragma once

#include <cstdint>

#include "game/ui/dlg_answer_box.h"

// The message box: a text and up to three answer buttons named "Yes", "No", "OK" and "Cancel"
// (their labels are the string-table texts under those names). Any report of a button (a click
// or Enter) closes the box and answers with the button's bit.
class CDlgMessageBox : public CDlgAnswerBox {
    MIRN_DECLARE_CLASS(CDlgMessageBox)

public:
    // The box's height besides the text.
    static constexpr float kFixedHeight = 110;

    CDlgMessageBox() = default;

    // Builds the box for receiver and lets the receiver adopt it with the next id (the box is
    // then its child). S_OK, or E_FAIL with nothing attached and the box unchanged for the
    // receiver: without text or receiver, with no answer bit in buttons, without host or
    // device, or when memory runs out. The box's owner (set first) passes to its buttons.
    HRESULT Create(const char* text, const char* caption, CMirnWnd* receiver, uint32_t buttons,
                   UiHost* host);

    // A button (2, 4, 8 or 16) closes the box and the receiver hears (box id, 0x80000000 + the
    // button's id); nothing without owner or for other ids.
    void OnNotify(int32_t id, int32_t code) override;
};

// Opens a message box on host (its owner) for receiver: made, built, shown (it takes the modal
// layer and saves the focus), the focus on its first button. The box's id, or 0 with no box
// when text or receiver is missing or the box cannot be built.
int32_t OpenMessageBox(UiHost* host, const char* text, const char* caption, CMirnWnd* receiver,
                       uint32_t buttons);
