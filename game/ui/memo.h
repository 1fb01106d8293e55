#pragma once

#include "engine/gui/mirn_memo_field.h"

// The game's multi-line text box: the experiment's task text in the memo box and its
// description in the level-property dialog, where the player may type it. The toolkit's memo
// field with the keyboard and the drawing added: the box drawn like the level list box, the
// visible lines in white, and a blinking caret while it has the focus (also when read-only).
//
// Keys (key-down only): while editable and the caret lies within the text, every key that gives
// one character inserts it (no filter, no limit), Enter a line feed, Backspace and Delete remove
// one, and the text is laid out again. Left, Right, Up and Down move the caret in any memo; Up
// and Down keep its x as near as the other line allows, and Down does not enter the empty last
// line unless the text ends with a line feed. A caret on the first visible line scrolls up one
// line, one just below the last visible line scrolls down one. No notifications.
class CMemo : public CMirnMemoField {
    MIRN_DECLARE_CLASS(CMemo)

public:
    // The caret shows for the first 0.25 s of every 0.5 s of the application's running time.
    static constexpr double kCaretBlinkPeriod = 0.5;
    static constexpr double kCaretOnTime = 0.25;
    // The caret quad: 2 design units wide, one line high, 2 pixels below the row's top.
    static constexpr float kCaretWidth = 2.0f;
    static constexpr int32_t kCaretDrop = 2;

    CMemo() = default;

    void OnKey(const GuiEvent& event) override;
    // E_FAIL, with nothing drawn, without a UiHost (or device). The panel and the box frame, the
    // lines from the top line on (the top line also when no whole line fits) at the memo's text
    // scale and spacing, blending off, the caret, then the children; E_FAIL when a child fails.
    // Without the memo's font or the menu font texture the lines are left out.
    HRESULT Render(GuiOwner* app) override;

private:
    // Inserts or removes at the caret for the key.
    void EditText(uint32_t key);
    // The caret to the line at index, at the column nearest to its present x.
    void MoveCaretToLine(uint32_t index);
    // Down stays off an empty last line that no final line feed made.
    bool MayEnterNextLine() const;
    void FollowCaret();
};
