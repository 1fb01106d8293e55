/*
 * Drives a small window tree through its root's DispatchEvent and checks which window each event
 * reaches and what it does to focus, capture and position. Events carry a type and one parameter
 * but no mouse position: the windows ask TestOwner for the mouse, buttons and held keys, so a test
 * has to script the owner before it sends. Recording windows keep the event types that reached
 * them, and the tests compare those lists. Focus, capture and modal depth are static state of
 * CMirnWnd, which is why DispatchTree resets on construction and on destruction.
 */
#include <gtest/gtest.h>

#include "engine/gui/mirn_button.h"
#include "engine/gui/mirn_dlg.h"
#include "engine/gui/mirn_wnd.h"
#include "platform/input/dik.h"
#include "platform/win/keyboard_text.h"
#include "tests/engine/gui/gui_test_support.h"

namespace {

// A recording window that can be dragged by its frame, like a dialog.
class RecordingDlg : public RecordingWnd {
public:
    // The flags are all it borrows from CMirnDlg; the handlers are those of RecordingWnd and only
    // record.
    RecordingDlg() { SetFlags(CMirnDlg::kDialogFlags); }
};

// Root, desktop with a focusable control, and a draggable dialog with two controls.
struct DispatchTree {
    DispatchTree() {
        ResetGuiState();
        root.AddChild(&desktop, 0);
        Place(desktop, 0, 0, 1024, 768);
        desktop.AddChild(&dialog, 1);
        Place(dialog, 100, 100, 300, 300);
        dialog.AddChild(&a, 1);
        dialog.AddChild(&b, 2);
        Place(a, 110, 110, 150, 130);
        Place(b, 110, 150, 150, 170);
        a.SetFlags(kGuiFocusable);
        b.SetFlags(kGuiFocusable);
        desktop.AddChild(&desktopControl, 2);
        Place(desktopControl, 500, 500, 600, 600);
        root.SetOwner(&owner);
        desktop.Show();
    }
    ~DispatchTree() {
        // A test may end with the dialog still shown as modal, and that state is shared beyond
        // this tree, so the dialog is hidden before the windows go.
        dialog.Hide();
        ResetGuiState();
    }
    void Send(uint32_t type, int32_t param) { root.DispatchEvent(Ev(type, param)); }
    void Press(int32_t x, int32_t y) {
        owner.MoveMouse(x, y);
        // The owner must report the button as down before the event goes out and until Release,
        // because a drag asks it on each move.
        owner.buttons.insert(0);
        Send(kGuiButtonDown, 0);
    }
    void Release() {
        owner.buttons.erase(0);
        Send(kGuiButtonUp, 0);
    }

    // Declared first and so destroyed last: the windows that refer to the owner go before it.
    TestOwner owner;
    CMirnWnd root;
    RecordingWnd desktop;
    RecordingDlg dialog;
    RecordingWnd a;
    RecordingWnd b;
    RecordingWnd desktopControl;
};

TEST(GuiDispatch, PickingTheTarget) {
    DispatchTree t;
    // The deepest visible window under the mouse, front-most first.
    t.owner.MoveMouse(120, 120);
    EXPECT_EQ(t.root.WindowFromPoint(Ev(kGuiButtonDown, 0)), &t.a);
    t.owner.MoveMouse(250, 250);
    EXPECT_EQ(t.root.WindowFromPoint(Ev(kGuiButtonDown, 0)), &t.dialog);
    // The desktop ends at 1024 by 768 and the root was given no rectangle, so not even the root is
    // returned.
    t.owner.MoveMouse(2000, 2000);
    EXPECT_EQ(t.root.WindowFromPoint(Ev(kGuiButtonDown, 0)), nullptr);
    // Hidden windows are not hit.
    t.a.Hide();
    t.owner.MoveMouse(120, 120);
    EXPECT_EQ(t.root.WindowFromPoint(Ev(kGuiButtonDown, 0)), &t.dialog);
}

TEST(GuiDispatch, MouseMovesReportWhatIsUnderTheMouseToTheOwner) {
    DispatchTree t;
    t.a.SetName("mo_button_load");
    t.dialog.SetName("Options");
    using Keys = std::vector<std::string>;
    const struct {
        int32_t x, y;
        uint32_t type;
        Keys hovers;
    } rows[] = {
        {120, 120, kGuiMouseMoveX, {"mo_button_load"}},
        {250, 250, kGuiMouseMoveY, {"Options"}},
        {2000, 2000, kGuiMouseMoveX, {"<null>"}},  // over no window
        {50, 50, kGuiMouseMoveX, {"<null>"}},      // the desktop has no name
        {120, 120, kGuiButtonDown, {}},            // only moves report
        {120, 120, kGuiWheel, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y << " type " << row.type);
        // The rows share one tree and owner, so the names noted for the previous row have to go
        // first.
        t.owner.hovers.clear();
        t.owner.MoveMouse(row.x, row.y);
        t.Send(row.type, 0);
        EXPECT_EQ(t.owner.hovers, row.hovers);
    }
    // While a modal window is shown nothing is pointed at, also over the modal window itself.
    t.desktopControl.SetName("panel");
    // The modal flag is added while the dialog is hidden, so that the following Show opens it as
    // modal and raises the depth to 1.
    t.dialog.Hide();
    t.dialog.SetFlags(t.dialog.GetFlags() | kGuiModal);
    t.dialog.Show();
    ASSERT_EQ(CMirnWnd::GetModalDepth(), 1);
    t.owner.hovers.clear();
    t.owner.MoveMouse(120, 120);
    t.Send(kGuiMouseMoveX, 1);
    t.owner.MoveMouse(550, 550);
    t.Send(kGuiMouseMoveY, 1);
    // The first point lies on a, inside the modal dialog, and the second on the named panel
    // outside it; both report null.
    EXPECT_EQ(t.owner.hovers, (Keys{"<null>", "<null>"}));
    t.dialog.Hide();
    t.owner.hovers.clear();
    // The mouse still stands at (550, 550), so only the closing of the modal dialog changes the
    // answer.
    t.Send(kGuiMouseMoveY, 1);
    EXPECT_EQ(t.owner.hovers, (Keys{"panel"}));
}

TEST(GuiDispatch, Routing) {
    {
        SCOPED_TRACE("a press focuses even what is not focusable");
        DispatchTree t;
        t.Press(250, 250);
        EXPECT_EQ(CMirnWnd::GetFocus(), &t.dialog);
        // Without this release the dialog would keep the capture it took on the press, and the
        // next press would go to it instead of desktopControl.
        t.Release();
        t.Press(550, 550);
        EXPECT_EQ(CMirnWnd::GetFocus(), &t.desktopControl);
        EXPECT_EQ(t.desktopControl.mouse, (std::vector<uint32_t>{kGuiButtonDown}));
    }
    {
        SCOPED_TRACE("keys go to the focus, and are dropped without one");
        DispatchTree t;
        t.Send(kGuiKeyDown, DIK_A);
        CMirnWnd::SetFocus(&t.b);
        t.Send(kGuiKeyDown, DIK_A);
        t.Send(kGuiChar, 'a');
        // Two entries, not three: the key sent before SetFocus was dropped, not kept for the
        // window focused later.
        EXPECT_EQ(t.b.keys, (std::vector<uint32_t>{kGuiKeyDown, kGuiChar}));
        EXPECT_TRUE(t.a.keys.empty());
    }
    {
        SCOPED_TRACE("the capture takes keys and mouse events");
        DispatchTree t;
        CMirnWnd::SetFocus(&t.b);
        t.Press(250, 250);  // the dialog's frame: it takes the capture
        EXPECT_EQ(CMirnWnd::GetCapture(), &t.dialog);
        t.Send(kGuiKeyDown, DIK_A);
        t.owner.MoveMouse(550, 550);
        // The mouse is over desktopControl now, but the wheel event still goes to the dialog
        // because of the capture.
        t.Send(kGuiWheel, 120);
        EXPECT_EQ(t.dialog.keys, (std::vector<uint32_t>{kGuiKeyDown}));
        EXPECT_EQ(t.dialog.mouse, (std::vector<uint32_t>{kGuiButtonDown, kGuiWheel}));
        EXPECT_TRUE(t.desktopControl.mouse.empty());
        t.Release();
        EXPECT_EQ(CMirnWnd::GetCapture(), nullptr);
    }
    {
        SCOPED_TRACE("a modal dialog drops presses outside it, keys still reach the focus");
        DispatchTree t;
        t.dialog.Hide();
        t.dialog.SetFlags(t.dialog.GetFlags() | kGuiModal);
        CMirnWnd::SetFocus(&t.desktopControl);
        t.dialog.Show();
        t.Press(550, 550);
        EXPECT_TRUE(t.desktopControl.mouse.empty());
        EXPECT_TRUE(t.desktop.mouse.empty());
        // The dropped press does not move the focus either, so a control outside the modal dialog
        // can keep it and go on receiving keys.
        EXPECT_EQ(CMirnWnd::GetFocus(), &t.desktopControl);
        t.Send(kGuiKeyDown, DIK_A);
        EXPECT_EQ(t.desktopControl.keys, (std::vector<uint32_t>{kGuiKeyDown}));
        t.Release();
        t.Press(120, 120);
        EXPECT_EQ(t.a.mouse, (std::vector<uint32_t>{kGuiButtonDown}));
    }
    {
        SCOPED_TRACE("a release over a button pressed elsewhere clicks it");
        DispatchTree t;
        CMirnButton button;
        Place(button, 200, 110, 250, 130);
        t.dialog.AddChild(&button, 7);
        button.SetOwner(&t.owner);
        button.Show();
        t.Press(120, 120);
        // The press landed on a, which takes no capture, so the release is sent to the window now
        // under the mouse.
        t.owner.MoveMouse(210, 120);
        t.Release();
        // The click arrives at the button's parent as a pair of the id given to AddChild and the
        // code.
        EXPECT_EQ(t.dialog.notes, (std::vector<std::pair<int32_t, int32_t>>{{7, GN_CLICK}}));
    }
}

TEST(GuiDispatch, DragTruncatesTheStep) {
    struct Case {
        float scale;
        uint32_t type;
        int32_t movement;
        int32_t dx, dy;
    };
    // The step is the movement divided by the scale, cut toward zero: -3 / 0.625 = -4.8 gives -4,
    // where rounding down would give -5, and 5 / 2 = 2.5 gives 2.
    const Case cases[] = {
        {0.625f, kGuiMouseMoveX, 3, 4, 0},                                      // 4.8
        {0.625f, kGuiMouseMoveX, -3, -4, 0}, {1.25f, kGuiMouseMoveX, 1, 0, 0},  // 0.8
        {0.625f, kGuiMouseMoveY, 3, 0, 4},   {2.0f, kGuiMouseMoveY, 5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.movement);
        DispatchTree t;
        // The scale is set twice, in the owner that answers GetGuiScale and in the tree, whose
        // screen rectangles SetScale works out.
        t.owner.sx = c.scale;
        t.owner.sy = c.scale;
        t.root.SetScale(c.scale, c.scale);
        const GuiRect& screen = t.dialog.GetScreenRect();
        // The lower right corner is inside the dialog but clear of both controls at every scale
        // used, so the press takes hold of the frame.
        t.Press(screen.right - 1, screen.bottom - 1);
        ASSERT_EQ(CMirnWnd::GetCapture(), &t.dialog);
        t.Send(c.type, c.movement);
        EXPECT_EQ(t.dialog.GetLayoutRect(),
                  (GuiRect{100 + c.dx, 100 + c.dy, 300 + c.dx, 300 + c.dy}));
        // Layout rectangles of children are not relative to the parent, so a move has to shift
        // them too: 110 + 4 = 114 in the first case.
        EXPECT_EQ(t.a.GetLayoutRect().left, 110 + c.dx);
        // The screen rectangles follow the move.
        EXPECT_EQ(t.a.GetScreenRect().left,
                  static_cast<int32_t>(static_cast<float>(110 + c.dx) * c.scale));
        t.Release();
    }
}

TEST(GuiDispatch, DragNeedsTheButtonTheCaptureAndTheApplication) {
    DispatchTree t;
    t.Press(250, 250);
    // The set is emptied without a button-up event, so the capture stays and only the owner's
    // answer stops the drag.
    t.owner.buttons.clear();
    t.Send(kGuiMouseMoveX, 10);
    EXPECT_EQ(t.dialog.GetLayoutRect().left, 100);
    t.owner.buttons.insert(0);
    t.owner.allowDrag = 0;
    t.Send(kGuiMouseMoveX, 10);
    EXPECT_EQ(t.dialog.GetLayoutRect().left, 100);
    t.owner.allowDrag = 1;
    t.Send(kGuiMouseMoveX, 10);
    EXPECT_EQ(t.dialog.GetLayoutRect().left, 110);
    t.Release();
    // Without capture a move does nothing.
    t.owner.buttons.insert(0);
    // The point still lies on the moved dialog and the button is down again; the capture ended by
    // Release is the one thing lacking.
    t.owner.MoveMouse(250, 250);
    t.Send(kGuiMouseMoveX, 10);
    EXPECT_EQ(t.dialog.GetLayoutRect().left, 110);
}

TEST(GuiDispatch, TabMovesTheFocusOnAKeyUpWhileHeld) {
    DispatchTree t;
    CMirnWnd::SetFocus(&t.a);
    // Tab alone: at its key up it is no longer held.
    t.Send(kGuiKeyDown, DIK_TAB);
    // Send does not touch the owner's key set, so the owner reports Tab as up throughout this
    // pair.
    t.Send(kGuiKeyUp, DIK_TAB);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.a);
    // Another key released while Tab is held.
    t.owner.keys.insert(DIK_TAB);
    t.Send(kGuiKeyDown, DIK_A);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.a);
    t.Send(kGuiKeyUp, DIK_A);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.b);
    // From b, the last focusable control of the dialog, the focus wraps round to a; desktopControl
    // is outside the dialog and takes no part.
    t.Send(kGuiKeyUp, DIK_A);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.a);
}

TEST(GuiDispatch, KeyToAsciiUsesThePlatformTranslation) {
    // The noted keys and texts outlive a single call, so the test clears them before and after
    // itself.
    PlatformResetKeyText();
    uint8_t chars[2] = {0, 0};
    PlatformNoteKeyPressed(DIK_A);
    PlatformNoteKeyText("a");
    EXPECT_EQ(CMirnWnd::KeyToAscii(DIK_A, chars), 1);
    EXPECT_EQ(chars[0], 'a');
    // This press is followed by no text, so Shift yields no character; the code 300 below does not
    // even fit in a byte.
    PlatformNoteKeyPressed(DIK_LSHIFT);
    EXPECT_EQ(CMirnWnd::KeyToAscii(DIK_LSHIFT, chars), 0);
    EXPECT_EQ(CMirnWnd::KeyToAscii(300, chars), 0);
    PlatformResetKeyText();
}

}  // namespace
