#pragma once

#include <cstdint>

#include "game/ui/dlg_memo_box.h"

class CBtnChoose;
class CMirnEdit;

// The editor's property sheet of the experiment in the laboratory (window id 8 under the
// desktop, layout "scripts/gui/levelproperty.vsc"): its task text (the memo, child 2, editable),
// its value (edit field 5, a whole number) and its background (choice 7, eight entries). The
// background changes the scene as soon as the player turns the choice; the texts are taken
// over only by OK. There is no cancel.
//
// Notifications, only with an owner that is a UiHost, on any code without bit 31 (answers):
//   1: the task text := the memo's text, the value := GetNumber, hide.
//   3, 4: the memo one line up or down.
//   7: SetBackground with the current entry's index; nothing without a current entry.
//   others nothing.
class CDlgLevelProperty : public CDlgMemoHolder {
    MIRN_DECLARE_CLASS(CDlgLevelProperty)

public:
    enum PropertyId : int32_t {
        kValue = 5,
        kBackground = 7,
    };
    // The backgrounds the choice offers, by index (the index CZORLevel::SetBackground takes).
    static constexpr int32_t kBackgroundCount = 8;

    CDlgLevelProperty() = default;

    // Fills the choice with the eight backgrounds (the table texts of "Brick", "Sandstone",
    // "Scale_paper", "Wall_paper", "Metal", "Granite", "Cork" and "Bathroom"; first data word the
    // index, second 0), selects the one of index (none for an index outside 0 to 7), shows the
    // dialog and focuses its first focusable child.
    void OpenDialog(int32_t background);
    using CDlgMemoHolder::OpenDialog;
    void OnNotify(int32_t id, int32_t code) override;

    // The value as decimal text (a minus sign for negatives) into edit field 5.
    void SetNumberText(int32_t value);
    // Edit field 5's text as a number, read like atoi (leading blanks, a sign, the leading
    // digits; 0 without digits) but kept within the 32-bit range; 0 without the field.
    int32_t GetNumber() const;
    // The conversion GetNumber applies.
    static int32_t ParseNumber(const char* text);

    CMirnEdit* GetValueEdit() const;
    CBtnChoose* GetBackgroundChoice() const;

private:
    void FillBackgrounds(UiHost* host, int32_t background);
    void TakeOver(UiHost& host);
    void ChangeBackground(UiHost& host);
};
