/*
 * Checks window geometry, focus stepping, the child tree and modal layers on windows built without
 * a graphics device. Geometry cases compare layout rectangles with the screen rectangles derived
 * from them. Focus and modal depth are static, shared by all windows, so tests that touch them
 * reset the state before and after. The modal tests share one tree, ModalTree, and send mouse
 * events through its root, which routes them by the position last given to the owner.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gui/mirn_button.h"
#include "engine/gui/mirn_dlg.h"
#include "engine/gui/mirn_wnd.h"
#include "tests/engine/gui/gui_test_support.h"

namespace {

TEST(WindowGeometry, ScaleTruncatesTowardZero) {
    struct Case {
        GuiRect layout;
        float sx, sy;
        GuiRect screen;
    };
    // Each edge is scaled on its own and then cut toward zero: 110 * 0.625 = 68.75 gives 68, and
    // 60 * 0.625 = 37.5 gives 37. The negative case tells truncation from rounding down: -10 *
    // 0.625 = -6.25 must give -6, not -7.
    const Case cases[] = {
        {{10, 10, 110, 60}, 0.625f, 0.625f, {6, 6, 68, 37}},
        {{10, 10, 110, 60}, 1.0f, 1.0f, {10, 10, 110, 60}},
        {{-10, -3, 7, 9}, 0.625f, 0.5f, {-6, -1, 4, 4}},
        {{100, 100, 200, 200}, 1.6f, 1.25f, {160, 125, 320, 250}},
    };
    for (const Case& c : cases) {
        CMirnWnd parent;
        CMirnWnd child;
        parent.AddChild(&child, 1);
        child.SetLayoutRect(c.layout.left, c.layout.top, c.layout.right, c.layout.bottom);
        // The scale is set on the parent alone, after the child has its layout, so the child's
        // screen rectangle must be recomputed through the tree.
        parent.SetScale(c.sx, c.sy);
        EXPECT_EQ(child.GetScreenRect(), c.screen) << c.layout.left << " at " << c.sx;
        // The layout rectangle stays.
        EXPECT_EQ(child.GetLayoutRect(), c.layout);
    }
}

TEST(WindowGeometry, HitTestIncludesAllEdges) {
    CMirnWnd w;
    w.SetScreenRect(10, 20, 110, 60);
    struct Case {
        int32_t x, y, result;
    };
    // Four corners and an inner point give 2, then one point a single pixel beyond each side gives
    // 1. Right and bottom edges count as inside, so x from 10 to 110 covers 101 columns.
    const Case cases[] = {{10, 20, 2}, {110, 60, 2}, {110, 20, 2}, {10, 60, 2}, {50, 40, 2},
                          {9, 40, 1},  {111, 40, 1}, {50, 19, 1},  {50, 61, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(w.HitTest(c.x, c.y), c.result) << c.x << "," << c.y;
    }
}

TEST(WindowGeometry, MoveByMovesTheSubtreeLayoutOnly) {
    CMirnWnd parent;
    CMirnWnd child;
    parent.AddChild(&child, 1);
    Place(parent, 0, 0, 100, 100);
    Place(child, 10, 10, 20, 20);
    // Both layouts shift by (5, -3), so the child's left and top go from (10, 10) to (15, 7). Its
    // screen rectangle keeps the old place.
    parent.MoveBy(5, -3);
    EXPECT_EQ(parent.GetLayoutRect(), (GuiRect{5, -3, 105, 97}));
    EXPECT_EQ(child.GetLayoutRect(), (GuiRect{15, 7, 25, 17}));
    EXPECT_EQ(child.GetScreenRect(), (GuiRect{10, 10, 20, 20}));
}

// Focus moves over a parent whose children carry the given flags.
TEST(WindowFocus, NextAndPrevious) {
    // A child is a focus stop only with both flags. V and H each lack one of them.
    constexpr uint32_t F = kGuiVisible | kGuiFocusable;
    constexpr uint32_t V = kGuiVisible;
    constexpr uint32_t H = kGuiFocusable;  // focusable but hidden
    // Both markers are negative so that they cannot be mistaken for a child index.
    constexpr int kNone = -1;
    constexpr int kOutside = -2;
    struct Case {
        const char* what;
        std::vector<uint32_t> flags;
        int focus;  // child index, kNone or kOutside
        bool next;
        int expected;
    };
    // The walk goes round the list from the focused child and stops at the first usable one. In
    // {F, V, H, F} from 0 it passes 1 and 2 and lands on 3. Going back from 0 in {F, F, V} it
    // wraps to 2, which cannot take focus, and settles on 1. A parent with a single child leaves
    // the focus as it was, even when it is null.
    const Case cases[] = {
        {"one child keeps a null focus", {F}, kNone, true, kNone},
        {"one child keeps its focus", {F}, 0, true, 0},
        {"focus outside is cleared", {F, F, F}, kOutside, true, kNone},
        {"null focus takes the first", {V, F, F}, kNone, true, 1},
        {"steps to the next", {F, F, F}, 0, true, 1},
        {"skips what is not a stop", {F, V, H, F}, 0, true, 3},
        {"wraps to the head", {F, F, F}, 2, true, 0},
        {"may come back to itself", {F, V, V}, 0, true, 0},
        {"nothing focusable clears", {V, V}, 0, true, kNone},
        {"previous steps back", {F, F, F}, 2, false, 1},
        {"previous wraps to the tail", {F, F, V}, 0, false, 1},
        {"previous skips hidden", {F, H, F}, 2, false, 0},
        {"previous with focus outside", {F, F}, kOutside, false, kNone},
        {"previous with nothing focusable", {V, V, V}, 1, false, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Focus outlives a single case, so without this a case would start from what the previous
        // one left.
        ResetGuiState();
        CMirnWnd parent;
        CMirnWnd outside;
        // Windows are linked by address, so each child is allocated separately and stays put while
        // the vector grows. Declared after the parent, the children are also destroyed before it.
        std::vector<std::unique_ptr<CMirnWnd>> children;
        for (size_t i = 0; i < c.flags.size(); ++i) {
            children.push_back(std::make_unique<CMirnWnd>());
            children.back()->SetFlags(c.flags[i]);
            parent.AddChild(children.back().get(), static_cast<int32_t>(i));
        }
        // The index is used only after both negative markers have been ruled out.
        CMirnWnd::SetFocus(c.focus == kOutside ? &outside
                           : c.focus == kNone  ? nullptr
                                               : children[c.focus].get());
        if (c.next) {
            parent.FocusNextChild();
        } else {
            parent.FocusPrevChild();
        }
        CMirnWnd* expected = c.expected == kNone ? nullptr : children[c.expected].get();
        EXPECT_EQ(CMirnWnd::GetFocus(), expected);
    }
    ResetGuiState();
}

TEST(WindowTree, ChildIds) {
    CMirnWnd parent;
    CMirnWnd a, b, c, d;
    parent.AddChild(&a, 10);
    parent.AddChild(&b, 3);
    // This is the id of the child at the end of the list, not the largest one. The automatic ids
    // below continue from the largest: 10 gives 11, then 12.
    EXPECT_EQ(parent.GetLastChildId(), 3);
    // An automatic id never repeats one in use.
    parent.AddChildAutoId(&c);
    EXPECT_EQ(c.GetId(), 11);
    parent.AddChildAutoId(&d);
    EXPECT_EQ(d.GetId(), 12);
    EXPECT_EQ(parent.GetChildById(3), &b);
    EXPECT_EQ(parent.GetChildById(4), nullptr);
    EXPECT_EQ(c.GetParent(), &parent);
}

TEST(WindowTree, DestroyingInAnyOrderDetaches) {
    auto parent = std::make_unique<CMirnWnd>();
    auto child = std::make_unique<CMirnWnd>();
    // Lives on the stack, so it outlasts both its parent and the root and can still be asked for
    // its parent afterwards.
    CMirnWnd grandchild;
    parent->AddChild(child.get(), 1);
    child->AddChild(&grandchild, 1);
    child.reset();  // leaves the parent's list
    EXPECT_EQ(parent->GetChildCount(), 0u);
    EXPECT_EQ(grandchild.GetParent(), nullptr);
    parent.reset();
}

// Records the order in which windows update and draw.
class OrderWnd : public CMirnWnd {
public:
    // The log is borrowed and must outlive the window. A failing result makes both Update and
    // Render report failure.
    OrderWnd(std::vector<int>* log, int tag, HRESULT result = S_OK)
        : m_log(log), m_tag(tag), m_result(result) {}
    // The tag is logged before the result is looked at, so a failing window still shows up in the
    // log. Its children are then not updated.
    HRESULT Update(double dt) override {
        m_log->push_back(m_tag);
        return FAILED(m_result) ? m_result : CMirnWnd::Update(dt);
    }
    // Children are drawn even when this window is set to fail, and their result is dropped in
    // favour of its own.
    HRESULT Render(GuiOwner* app) override {
        m_log->push_back(m_tag);
        CMirnWnd::Render(app);
        return m_result;
    }

private:
    std::vector<int>* m_log;
    int m_tag;
    HRESULT m_result;
};

TEST(WindowTree, UpdateInListOrderRenderBackToFront) {
    std::vector<int> log;
    CMirnWnd root;
    // Only b fails. Update runs 1, then 2, and never reaches c. Render goes from the tail: c is
    // still hidden and is skipped, b logs 2, and a logs 1 in spite of b's failure.
    OrderWnd a(&log, 1), b(&log, 2, E_FAIL), c(&log, 3);
    root.AddChild(&a, 1);
    root.AddChild(&b, 2);
    root.AddChild(&c, 3);
    // Hidden windows update too; the first failure stops the rest.
    EXPECT_EQ(root.Update(0.01), E_FAIL);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));

    log.clear();
    a.Show();
    b.Show();  // its failure is ignored
    EXPECT_EQ(root.Render(nullptr), S_OK);
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

// The desktop with one plain control, a modal dialog with two controls, and a modal box that
// the dialog adopts.
struct ModalTree {
    // The tree is assembled first and the owner set on the root afterwards, so windows that join
    // later are given their owner by hand. Focus ends on the desktop control, which is where the
    // tests expect it to return once the last modal window is gone.
    ModalTree() {
        ResetGuiState();
        Place(desktop, 0, 0, 1024, 768);
        root.AddChild(&desktop, 0);
        Place(desktopControl, 0, 700, 100, 760);
        desktopControl.SetFlags(kGuiFocusable);
        desktop.AddChild(&desktopControl, 1);
        Place(dialog, 100, 100, 500, 400);
        dialog.SetFlags(CMirnDlg::kDialogFlags | kGuiModal);
        desktop.AddChild(&dialog, 2);
        Place(first, 110, 110, 200, 140);
        Place(second, 110, 150, 200, 180);
        dialog.AddChild(&first, 1);
        dialog.AddChild(&second, 2);
        root.SetOwner(&owner);
        desktop.Show();
        dialog.Hide();
        CMirnWnd::SetFocus(&desktopControl);
    }
    // Runs before any member is destroyed, so the shared state is cleared while the windows still
    // exist. The members then go in reverse order, children before their parents.
    ~ModalTree() { ResetGuiState(); }

    // A box made at run time, freed by Close.
    CMirnWnd* OpenBox() {
        // Created with new because Close frees it. The returned pointer must not be used after
        // that.
        auto* box = new CMirnWnd;
        box->SetFlags(CMirnDlg::kDialogFlags | kGuiModal);
        box->SetOwner(&owner);
        box->SetLayoutRect(200, 200, 300, 300);
        box->SetScreenRect(200, 200, 300, 300);
        dialog.AddChildAutoId(box);
        box->Show();
        return box;
    }

    TestOwner owner;
    CMirnWnd root;
    RecordingWnd desktop;
    CMirnButton desktopControl;
    CMirnDlg dialog;
    CMirnButton first;
    CMirnButton second;
};

// Modal depth goes 0, 1, 2, 1, 0. Only windows under the newest modal one are active, so the
// dialog's own controls go inactive while the box is up. Each closing step gives the focus back to
// the window that had it before.
TEST(WindowModal, DialogWithABoxOverIt) {
    ModalTree t;
    t.dialog.Show();
    t.dialog.FocusFirstChild();
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 1);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.first);
    EXPECT_EQ(t.first.IsModalActive(), 1);
    EXPECT_EQ(t.desktopControl.IsModalActive(), 0);

    CMirnWnd* box = t.OpenBox();
    EXPECT_EQ(box->GetId(), 3);
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 2);
    // A modal child comes to the front even of a dialog that keeps its order.
    EXPECT_EQ(*t.dialog.GetChildren()->GetHead(), box);
    EXPECT_EQ(box->IsModalActive(), 1);
    EXPECT_EQ(t.first.IsModalActive(), 0);

    box->Close();
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 1);
    EXPECT_EQ(t.first.IsModalActive(), 1);
    EXPECT_EQ(t.second.IsModalActive(), 1);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.first);
    EXPECT_EQ(t.dialog.GetChildCount(), 2u);

    t.dialog.Hide();
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.desktopControl);
}

TEST(WindowModal, ClicksKeepTheDialogsOrderButRaiseTheDialog) {
    ModalTree t;
    CMirnWnd other;
    Place(other, 600, 600, 700, 700);
    t.desktop.AddChild(&other, 3);
    other.Show();
    t.dialog.Show();
    // The dialog came to the front of the desktop's children when it was shown.
    EXPECT_EQ(*t.desktop.GetChildren()->GetHead(), &t.dialog);
    // The point (150, 160) lies inside the second control, which spans y 150 to 180, and below the
    // first, which ends at 140. Focus moves to the second, yet the first stays at the head of the
    // dialog's list.
    t.owner.MoveMouse(150, 160);  // over the second control
    t.root.DispatchEvent(Ev(kGuiButtonDown, 0));
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.second);
    EXPECT_EQ(*t.dialog.GetChildren()->GetHead(), &t.first);
    t.dialog.Hide();
}

TEST(WindowModal, ShowingTwiceAndHidingOnceLeavesTheGuiUsable) {
    ModalTree t;
    t.dialog.Show();
    t.dialog.FocusFirstChild();
    t.dialog.Show();
    // The second Show must not add a layer. With a depth of 2, the single Hide below would leave 1
    // and the desktop would stay blocked.
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 1);
    t.dialog.Hide();
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.desktopControl);
    // Hiding a hidden dialog changes nothing.
    t.dialog.Hide();
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.desktopControl);
    // The desktop is reached again.
    t.owner.MoveMouse(50, 50);
    // The point (50, 50) misses the desktop control, which starts at y = 700, and the dialog is
    // hidden, so the desktop itself takes the focus.
    t.root.DispatchEvent(Ev(kGuiButtonDown, 0));
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.desktop);
}

TEST(WindowModal, HidingAnOlderModalLeavesTheLayerWithTheNewest) {
    ModalTree t;
    CMirnDlg later;
    later.SetFlags(CMirnDlg::kDialogFlags | kGuiModal);
    Place(later, 600, 100, 900, 400);
    t.desktop.AddChild(&later, 5);
    later.SetOwner(&t.owner);
    t.dialog.Show();
    later.Show();
    // Removes the lower of two layers. The depth drops from 2 to 1, and the later dialog stays
    // active and still receives the click at (700, 200).
    t.dialog.Hide();
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 1);
    EXPECT_EQ(later.IsModalActive(), 1);
    t.owner.MoveMouse(700, 200);
    t.root.DispatchEvent(Ev(kGuiButtonDown, 0));
    EXPECT_EQ(CMirnWnd::GetFocus(), &later);
    later.Hide();
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
}

// A button that still uses itself after it reported its click.
class CountingButton : public CMirnButton {
public:
    void OnMouse(const GuiEvent& event) override {
        CMirnButton::OnMouse(event);
        // Writes to the button after the base handler has returned, when the box that holds it may
        // already have closed. This is valid only if the box is freed after the event has been
        // dispatched.
        ++m_events;
    }
    int m_events = 0;
};

// A box that closes itself when its button is clicked, from inside the button's report.
class SelfClosingBox : public CMirnWnd {
public:
    explicit SelfClosingBox(int* closed) : m_closed(closed) {
        SetFlags(CMirnDlg::kDialogFlags | kGuiModal);
        AddChild(&m_button, 1);
    }
    // Counts destructions in a variable outside the box, which can still be read once the box is
    // gone.
    ~SelfClosingBox() override { ++*m_closed; }
    void OnNotify(int32_t id, int32_t code) override {
        if (id == 1 && code == GN_CLICK) {
            // The parent is told first, while the box is still its child and can be reported under
            // its id. Close comes last.
            NotifyParent(GuiAnswerCode(8));
            Close();
        }
    }
    CountingButton m_button;

private:
    int* m_closed;
};

TEST(WindowModal, AWindowClosedFromItsOwnHandlerIsFreedAfterTheDispatch) {
    ModalTree t;
    int closed = 0;
    // Ownership passes to Close, so the test never deletes the box and does not touch it after the
    // events are sent.
    auto* box = new SelfClosingBox(&closed);
    Place(*box, 200, 200, 300, 300);
    Place(box->m_button, 210, 210, 250, 230);
    t.desktop.AddChildAutoId(box);
    box->SetOwner(&t.owner);
    box->Show();
    // The desktop already holds ids 1 and 2, so the automatic one is 3.
    EXPECT_EQ(box->GetId(), 3);
    t.owner.MoveMouse(220, 220);
    t.root.DispatchEvent(Ev(kGuiButtonDown, 0));
    t.root.DispatchEvent(Ev(kGuiButtonUp, 0));
    // Exactly 1: the box was freed by the time the dispatch returned, and freed once.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    EXPECT_EQ(CMirnWnd::GetFocus(), &t.desktopControl);
    ASSERT_EQ(t.desktop.notes.size(), 1u);
    EXPECT_EQ(t.desktop.notes[0].first, 3);
    // The answer code is the number 8 with the top bit set, which makes it negative as a signed
    // value.
    EXPECT_EQ(t.desktop.notes[0].second, static_cast<int32_t>(0x80000008u));
    EXPECT_EQ(t.desktop.GetChildById(3), nullptr);
}

}  // namespace
