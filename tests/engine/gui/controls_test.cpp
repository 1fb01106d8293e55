/*
 * Drives the button, list box, slider and edit box by calling OnMouse and OnKey directly, then
 * checks their state and what they report to their parent. The id given to AddChild comes back as
 * the first half of a recorded note, and the GN_ code is the second half. For the list box and
 * slider a TestOwner supplies the mouse position, so it has to be moved before the mouse event is
 * sent. Mouse capture and the text of pressed keys live outside the controls, which is why the
 * slider fixture and the edit test reset them at both ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/mirn_button.h"
#include "engine/gui/mirn_edit.h"
#include "engine/gui/mirn_list_box.h"
#include "engine/gui/mirn_slider.h"
#include "platform/input/dik.h"
#include "platform/win/keyboard_text.h"
#include "tests/engine/gui/gui_test_support.h"

namespace {

using Notes = std::vector<std::pair<int32_t, int32_t>>;

TEST(Controls, ConstructorFlags) {
    EXPECT_EQ(CMirnWnd().GetFlags(), 0u);
    EXPECT_EQ(CMirnButton().GetFlags(), 16u);
    EXPECT_EQ(CMirnEdit().GetFlags(), 16u);
    EXPECT_EQ(CMirnSlider().GetFlags(), 16u);
    EXPECT_EQ(CMirnListBox().GetFlags(), 0u);
}

TEST(Controls, ButtonReportsReleaseAndEnter) {
    RecordingWnd parent;
    CMirnButton button;
    parent.AddChild(&button, 4);
    // Only the release of button 0 and the press of Return report. The button press, the release
    // of button 1 and the release of Return leave no note.
    button.OnMouse(Ev(kGuiButtonDown, 0));
    button.OnMouse(Ev(kGuiButtonUp, 1));
    button.OnMouse(Ev(kGuiButtonUp, 0));
    button.OnKey(Ev(kGuiKeyUp, DIK_RETURN));
    button.OnKey(Ev(kGuiKeyDown, DIK_RETURN));
    EXPECT_EQ(parent.notes, (Notes{{4, GN_CLICK}, {4, GN_ACTIVATE}}));
}

// A list box that records the rows it draws.
class RowListBox : public CMirnListBox {
public:
    HRESULT DrawItem(GuiOwner*, CMirnListBoxItem* item, const GuiRect& row,
                     int32_t selected) override {
        drawn.push_back(item->text.GetText());
        rows.push_back(row);
        selections.push_back(selected);
        // The row is recorded before the result is chosen, so a failing row still counts as drawn.
        // The default "none" matches no row, since the fixture names them "item0", "item1" and so
        // on.
        return item->text == failOn ? E_FAIL : S_OK;
    }
    std::vector<std::string> drawn;
    std::vector<GuiRect> rows;
    std::vector<int32_t> selections;
    const char* failOn = "none";
};

// Places the list at x 0 to 200 with its top at y 100, and gives item i the data i + 100. The
// owner and parent are declared before the list, so they are still alive when the list is
// destroyed.
struct ListFixture {
    explicit ListFixture(int32_t height, int items) {
        parent.AddChild(&list, 3);
        Place(list, 0, 100, 200, 100 + height);
        list.SetOwner(&owner);
        for (int i = 0; i < items; ++i) {
            list.AddItem(("item" + std::to_string(i)).c_str(), static_cast<uintptr_t>(i) + 100);
        }
    }
    // Turns the current position into a row number by comparing it with each item's position; -1
    // means no item is selected.
    int32_t SelectedIndex() const {
        for (int i = 0; i < static_cast<int>(list.GetItemCount()); ++i) {
            if (list.GetItemAt(i) == list.GetCurSel()) {
                return i;
            }
        }
        return -1;
    }
    TestOwner owner;
    RecordingWnd parent;
    RowListBox list;
};

TEST(ListBox, RowsDrawnAndHit) {
    ListFixture f(88, 8);
    // Rows are 16 pixels high, so 88 pixels hold five full rows and half of a sixth. DrawItems
    // leaves the partial row out.
    EXPECT_EQ(f.list.GetFullRows(), 5);
    EXPECT_EQ(f.list.DrawItems(nullptr), S_OK);
    EXPECT_EQ(f.list.drawn,
              (std::vector<std::string>{"item0", "item1", "item2", "item3", "item4"}));
    EXPECT_EQ(f.list.rows[1], (GuiRect{0, 116, 200, 132}));

    struct Case {
        int32_t x, y;
        int32_t selected;  // -1 none
    };
    // The row is (y - 100) / 16 rounded down: y 180 gives 5, so the visible part of the sixth row
    // can be clicked although it is not drawn. Left and top edges are inside, right and bottom
    // edges outside.
    const Case cases[] = {
        {0, 100, 0},    {199, 115, 0}, {10, 116, 1}, {10, 180, 5},  // the undrawn sixth row
        {10, 187, 5},   {10, 188, -1},                              // the bottom edge is out
        {200, 120, -1}, {10, 99, -1},
    };
    // One list serves all the cases, so a miss after a hit also shows that clicking outside the
    // rows clears the selection. GN_PRESS is sent for hits and misses alike.
    for (const Case& c : cases) {
        f.owner.MoveMouse(c.x, c.y);
        f.parent.notes.clear();
        f.list.OnMouse(Ev(kGuiButtonDown, 0));
        EXPECT_EQ(f.SelectedIndex(), c.selected) << c.x << "," << c.y;
        EXPECT_EQ(f.parent.notes, (Notes{{3, GN_PRESS}}));
    }
    // Rows count from the top row.
    f.list.SetTopIndex(2);
    f.owner.MoveMouse(10, 120);
    f.list.OnMouse(Ev(kGuiButtonDown, 0));
    // (120 - 100) / 16 gives row 1, and the top index 2 makes that item 3.
    EXPECT_EQ(f.SelectedIndex(), 3);
    f.list.drawn.clear();
    f.list.selections.clear();
    f.list.DrawItems(nullptr);
    EXPECT_EQ(f.list.drawn.front(), "item2");
    // Item 3 is the second row drawn once item 2 is on top, so its selected flag is at index 1.
    EXPECT_EQ(f.list.selections[1], 1);
    // A failing row stops the drawing.
    f.list.failOn = "item3";
    f.list.drawn.clear();
    EXPECT_EQ(f.list.DrawItems(nullptr), E_FAIL);
    // Item 2 succeeds and item 3 fails after being recorded, so two rows are drawn and the rest
    // are never tried.
    EXPECT_EQ(f.list.drawn.size(), 2u);
}

TEST(ListBox, ReportsDoubleClickEnterDelete) {
    ListFixture f(80, 2);
    f.list.OnMouse(Ev(kGuiDoubleClick, 0));
    f.list.OnMouse(Ev(kGuiDoubleClick, 1));
    f.list.OnKey(Ev(kGuiKeyDown, DIK_RETURN));
    f.list.OnKey(Ev(kGuiKeyDown, DIK_DELETE));
    f.list.OnKey(Ev(kGuiKeyDown, DIK_DOWN));
    // The double click of button 1 and the Down key add nothing to the notes.
    EXPECT_EQ(f.parent.notes, (Notes{{3, GN_DOUBLE_CLICK}, {3, GN_RETURN}, {3, GN_DELETE}}));
}

TEST(ListBox, EnsureVisible) {
    struct Case {
        int32_t height;
        uint32_t top;
        int32_t index;
        uint32_t expected;
    };
    // The top moves only as far as needed. With five full rows, item 7 needs top 7 - 5 + 1 = 3,
    // and the half row at height 88 does not count as visible. An item above the top becomes the
    // top, items 4 and 6 already lie within 2 to 6, and with no full row the item itself becomes
    // the top.
    const Case cases[] = {
        {80, 0, 7, 3}, {88, 0, 7, 3}, {80, 5, 2, 2},
        {80, 2, 4, 2}, {80, 2, 6, 2}, {10, 0, 7, 7},  // not even one row fits
    };
    for (const Case& c : cases) {
        ListFixture f(c.height, 10);
        f.list.SetTopIndex(c.top);
        f.list.SetCurSel(f.list.GetItemAt(c.index));
        f.list.EnsureVisible();
        EXPECT_EQ(f.list.GetTopIndex(), c.expected) << c.height << " " << c.index;
    }
    // With nothing selected there is nothing to bring into view, so the top index stays.
    ListFixture none(80, 10);
    none.list.SetTopIndex(4);
    none.list.EnsureVisible();
    EXPECT_EQ(none.list.GetTopIndex(), 4u);
}

TEST(ListBox, ScrollLimits) {
    struct Case {
        int items;
        uint32_t top;
        int32_t down;
        int32_t moved;
        uint32_t expected;
    };
    // Scroll moves one row, down for 1 and up for 0, and returns whether it moved. Eight items in
    // five rows allow a top index of at most 8 - 5 = 3; three items fit completely and never
    // scroll.
    const Case cases[] = {
        {3, 0, 1, 0, 0}, {3, 0, 0, 0, 0}, {8, 0, 1, 1, 1}, {8, 3, 1, 0, 3},  // 5 left, 5 rows
        {8, 3, 0, 1, 2},
    };
    for (const Case& c : cases) {
        ListFixture f(80, c.items);
        f.list.SetTopIndex(c.top);
        EXPECT_EQ(f.list.Scroll(c.down), c.moved);
        EXPECT_EQ(f.list.GetTopIndex(), c.expected);
    }
    ListFixture flat(80, 8);
    // A row height of zero must give zero full rows instead of a division by zero, and scrolling
    // then does nothing.
    flat.list.SetRowHeight(0);
    EXPECT_EQ(flat.list.Scroll(1), 0);
    EXPECT_EQ(flat.list.GetFullRows(), 0);
}

TEST(ListBox, ItemsAndSorting) {
    ListFixture f(80, 0);
    int record = 0;
    // Item data may hold an address, so it has to keep the full width of a pointer. The optional
    // third argument ends up in data2.
    const PtrListPos b = f.list.AddItem("b", reinterpret_cast<uintptr_t>(&record), 5);
    f.list.AddItem("a", 2);
    f.list.AddItem("c", 3);
    EXPECT_EQ(f.list.FindItemByData(reinterpret_cast<uintptr_t>(&record)), b);
    EXPECT_EQ(f.list.GetItemData(b), reinterpret_cast<uintptr_t>(&record));
    EXPECT_EQ(CMirnListBox::GetItem(b)->data2, 5u);
    // A null position reads as data 0, and data that no item has gives a null position.
    EXPECT_EQ(f.list.GetItemData(nullptr), 0u);
    EXPECT_EQ(f.list.FindItemByData(77), nullptr);
    EXPECT_EQ(f.list.GetCurSelText(), nullptr);
    f.list.SetCurSel(b);
    EXPECT_STREQ(f.list.GetCurSelText(), "b");

    // A negative result puts x before y. The selection was set on "b" before sorting and must
    // still name "b" afterwards, although the item has moved from the first place to the second.
    f.list.SortItems([](const CMirnListBoxItem* x, const CMirnListBoxItem* y) {
        return static_cast<int32_t>(x->text.GetText()[0]) - y->text.GetText()[0];
    });
    EXPECT_EQ(f.list.GetItemText(f.list.GetItemAt(0)), "a");
    EXPECT_EQ(f.list.GetItemText(f.list.GetItemAt(1)), "b");
    EXPECT_EQ(f.list.GetItemText(f.list.GetItemAt(2)), "c");
    EXPECT_STREQ(f.list.GetCurSelText(), "b");

    // Equal items end up reversed.
    ListFixture same(80, 3);
    // The sort is therefore not stable: a comparison that needs a fixed order among equals has to
    // break the ties itself.
    same.list.SortItems([](const CMirnListBoxItem*, const CMirnListBoxItem*) { return 0; });
    EXPECT_EQ(same.list.GetItemText(same.list.GetItemAt(0)), "item2");
    EXPECT_EQ(same.list.GetItemText(same.list.GetItemAt(1)), "item1");
    EXPECT_EQ(same.list.GetItemText(same.list.GetItemAt(2)), "item0");

    f.list.SetTopIndex(1);
    // Resetting also clears the top index and the selection, which would otherwise refer to
    // removed items. SelectFirst on the empty list leaves the selection null.
    f.list.ResetContent();
    EXPECT_EQ(f.list.GetItemCount(), 0u);
    EXPECT_EQ(f.list.GetTopIndex(), 0u);
    EXPECT_EQ(f.list.GetCurSel(), nullptr);
    f.list.SelectFirst();
    EXPECT_EQ(f.list.GetCurSel(), nullptr);
}

// A slider from 0 to 100, 216 pixels wide with a 16-pixel thumb.
struct SliderFixture {
    SliderFixture() {
        ResetGuiState();
        parent.AddChild(&slider, 6);
        slider.SetOwner(&owner);
        slider.SetLayoutRect(100, 50, 316, 70);
        slider.SetRange(0, 100);
        slider.SetScale(1.0f, 1.0f);
    }
    // This body runs before the members are destroyed, so a capture left by a press is dropped
    // while the slider still exists.
    ~SliderFixture() { ResetGuiState(); }
    TestOwner owner;
    RecordingWnd parent;
    CMirnSlider slider;
};

TEST(Slider, MouseTracking) {
    struct Case {
        int32_t x;
        int32_t value;
        bool sent;
    };
    // The thumb can travel 216 - 16 = 200 pixels, and its centre runs from x 108 to 308. The value
    // is (x - 108) / 200 x 100 + 0.5, rounded down: x 110 gives 1.5 and so 1. Positions outside
    // the travel are ignored, not clamped, and a note is sent only when the value changes.
    const Case cases[] = {
        {208, 50, true},  // 100 / 200 x 100 + 0.5 = 50.5
        {107, 0, false},  // left of the half thumb: unchanged
        {108, 0, false},  // the very left end is 0, no change from 0
        {308, 100, true}, {309, 0, false}, {110, 1, true},
    };
    for (const Case& c : cases) {
        SliderFixture f;
        f.owner.MoveMouse(c.x, 60);
        f.slider.OnMouse(Ev(kGuiButtonDown, 0));
        EXPECT_EQ(f.slider.GetValue(), c.value) << c.x;
        EXPECT_EQ(f.parent.notes.size(), c.sent ? 1u : 0u) << c.x;
        // The press takes the capture even where it changes no value, so a drag can begin from
        // there.
        EXPECT_EQ(CMirnWnd::GetCapture(), &f.slider);
    }
    SliderFixture f;
    f.owner.MoveMouse(208, 60);
    f.slider.OnMouse(Ev(kGuiButtonDown, 0));
    // Value 50 puts the left edge at 100 + 50 / 100 x 200 = 200, which centres the thumb on the
    // mouse.
    EXPECT_EQ(f.slider.GetThumbRect(), (GuiRect{200, 50, 216, 70}));
}

TEST(Slider, MovesWhileDraggedReportTwiceOnAChange) {
    SliderFixture f;
    f.owner.MoveMouse(108, 60);
    f.owner.buttons.insert(0);
    f.slider.OnMouse(Ev(kGuiButtonDown, 0));
    f.parent.notes.clear();
    f.owner.MoveMouse(208, 60);
    f.slider.OnMouse(Ev(kGuiMouseMoveX, 100));
    // One note comes from the changed value and one from the x move itself. The next two moves
    // separate them: a y move without a change sends none, an x move without a change sends one.
    EXPECT_EQ(f.parent.notes, (Notes{{6, GN_ACTIVATE}, {6, GN_ACTIVATE}}));
    f.parent.notes.clear();
    f.slider.OnMouse(Ev(kGuiMouseMoveY, 3));  // no change, no x move
    EXPECT_TRUE(f.parent.notes.empty());
    f.slider.OnMouse(Ev(kGuiMouseMoveX, 0));  // no change: once
    EXPECT_EQ(f.parent.notes.size(), 1u);
    // The owner still lists button 0 as held, so it is the release event that ends the drag and
    // silences later moves.
    f.slider.OnMouse(Ev(kGuiButtonUp, 0));
    EXPECT_EQ(CMirnWnd::GetCapture(), nullptr);
    f.parent.notes.clear();
    f.slider.OnMouse(Ev(kGuiMouseMoveX, 5));
    EXPECT_TRUE(f.parent.notes.empty());
}

TEST(Slider, RangesWiderThan31BitsStayInside) {
    constexpr int32_t kLow = INT32_MIN, kHigh = INT32_MAX;
    struct Case {
        const char* name;
        int32_t minimum, maximum;
        int32_t x;  // mouse x; 0: SetValue(value) instead
        int32_t value;
        int32_t thumbLeft;
    };
    // The full range spans 4294967295, which does not fit a signed 32-bit difference. In the
    // middle, half of that plus 0.5 is 2147483648, and adding the minimum gives 0. In a reversed
    // range the left end still stands for the first bound, so values fall from left to right.
    const Case cases[] = {
        {"right end is the maximum", kLow, kHigh, 308, kHigh, 300},
        {"left end is the minimum", kLow, kHigh, 108, kLow, 100},
        {"middle", kLow, kHigh, 208, 0, 200},
        {"reversed range, right end", kHigh, kLow, 308, kLow, 300},
        {"reversed range, left end", kHigh, kLow, 108, kHigh, 100},
        {"value at the top of the range", kLow, kHigh, 0, kHigh, 300},
        {"value at the bottom of the range", kLow, kHigh, 0, kLow, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderFixture f;
        f.slider.SetRange(c.minimum, c.maximum);
        if (c.x != 0) {
            f.owner.MoveMouse(c.x, 60);
            f.slider.OnMouse(Ev(kGuiButtonDown, 0));
        } else {
            f.slider.SetValue(c.value);
        }
        EXPECT_EQ(f.slider.GetValue(), c.value);
        EXPECT_EQ(f.slider.GetThumbRect().left, c.thumbLeft);
    }
}

TEST(Slider, KeysStopAtTheEnds) {
    struct Case {
        int32_t start;
        uint32_t key;
        int32_t value;
        bool sent;
    };
    const Case cases[] = {
        {0, DIK_LEFT, 0, false},   {100, DIK_RIGHT, 100, false}, {50, DIK_LEFT, 49, true},
        {50, DIK_RIGHT, 51, true}, {50, DIK_UP, 50, false},
    };
    for (const Case& c : cases) {
        SliderFixture f;
        // SetValue sends no note, so the notes counted below come from the key alone. Left and
        // Right move by 1, stop at the bounds and report only a real change; Up is ignored.
        f.slider.SetValue(c.start);
        f.slider.OnKey(Ev(kGuiKeyDown, static_cast<int32_t>(c.key)));
        EXPECT_EQ(f.slider.GetValue(), c.value);
        EXPECT_EQ(f.parent.notes.size(), c.sent ? 1u : 0u);
    }
}

TEST(Slider, DegenerateSlidersIgnoreTheMouse) {
    SliderFixture f;
    // An empty range leaves a single possible value, which the press must keep.
    f.slider.SetRange(5, 5);
    f.slider.SetValue(5);
    f.owner.MoveMouse(208, 60);
    f.slider.OnMouse(Ev(kGuiButtonDown, 0));
    EXPECT_EQ(f.slider.GetValue(), 5);
    SliderFixture g;
    // Here the travel is 116 - 100 - 16 = 0, so a position on it cannot be turned into a fraction,
    // even at x 108, the thumb's centre.
    g.slider.SetLayoutRect(100, 50, 116, 70);  // as wide as the thumb
    g.slider.SetScale(1.0f, 1.0f);
    g.owner.MoveMouse(108, 60);
    g.slider.OnMouse(Ev(kGuiButtonDown, 0));
    EXPECT_EQ(g.slider.GetValue(), 0);
    EXPECT_TRUE(g.parent.notes.empty());
}

TEST(Slider, ScalingScalesTheThumb) {
    SliderFixture f;
    f.slider.SetValue(100);
    f.slider.SetScale(0.5f, 0.5f);
    EXPECT_EQ(f.slider.GetScaledThumbWidth(), 8);
    // The rectangle halves to x 50 to 158 and y 25 to 35, and the thumb to 8. The travel is then
    // 108 - 8 = 100, so the maximum puts the left edge at 50 + 100 = 150.
    EXPECT_EQ(f.slider.GetThumbRect(), (GuiRect{150, 25, 158, 35}));
}

// Gives the key the character the keyboard would.
void TypeOn(CMirnEdit& edit, uint32_t key, const char* text) {
    // The edit box looks up the character noted for the key, so the key and its text must be noted
    // before the key event. A null text represents a key that yields no character, such as Shift.
    PlatformNoteKeyPressed(key);
    if (text != nullptr) {
        PlatformNoteKeyText(text);
    }
    edit.OnKey(Ev(kGuiKeyDown, static_cast<int32_t>(key)));
}

TEST(Edit, Typing) {
    PlatformResetKeyText();
    RecordingWnd parent;
    CMirnEdit edit;
    parent.AddChild(&edit, 2);
    EXPECT_EQ(edit.GetMaxLength(), 16);
    EXPECT_EQ(edit.GetAllowedChars(),
              " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");

    TypeOn(edit, DIK_A, "a");
    TypeOn(edit, DIK_PERIOD, ".");  // not allowed
    TypeOn(edit, DIK_LSHIFT, nullptr);
    TypeOn(edit, DIK_1, "1");
    edit.OnKey(Ev(kGuiChar, 'x'));  // characters are not used
    EXPECT_EQ(edit.GetText(), "a1");
    EXPECT_TRUE(parent.notes.empty());

    // Two presses remove "1" and then "a" without a note. Only the third, on empty text, sends
    // GN_BACK_EMPTY.
    edit.OnKey(Ev(kGuiKeyDown, DIK_BACK));
    edit.OnKey(Ev(kGuiKeyDown, DIK_BACK));
    EXPECT_EQ(edit.GetText(), "");
    edit.OnKey(Ev(kGuiKeyDown, DIK_BACK));
    edit.OnKey(Ev(kGuiKeyDown, DIK_RETURN));
    EXPECT_EQ(parent.notes, (Notes{{2, GN_BACK_EMPTY}, {2, GN_RETURN}}));

    parent.notes.clear();
    // These sixteen letters fill the box exactly. Fullness is tested before the character is
    // looked at, so even Shift reports GN_TEXT_FULL, while Backspace still works.
    edit.SetText("abcdefghijklmnop");
    TypeOn(edit, DIK_LSHIFT, nullptr);
    TypeOn(edit, DIK_Q, "q");
    EXPECT_EQ(parent.notes, (Notes{{2, GN_TEXT_FULL}, {2, GN_TEXT_FULL}}));
    EXPECT_EQ(edit.GetText(), "abcdefghijklmnop");
    edit.OnKey(Ev(kGuiKeyDown, DIK_BACK));
    EXPECT_EQ(edit.GetText(), "abcdefghijklmno");
    PlatformResetKeyText();
}

}  // namespace
