/*
 * Drives a desktop window with mouse and key events and checks how it reacts to boxes,
 * certificates and hovers. The fixture sets a desktop on the kit's root and gives it the focus; a
 * test opens a box through the host, tells the desktop its id as the pending question or the open
 * input box, and then answers by click or Return. The outcome is read from the host's call list,
 * nMode and m_nInputKind, and from the static focus and modal depth of CMirnWnd. The host lives as
 * long as the test, so the table tests reset the state they compare before a row runs.
 */
#include "game/ui/wnd_desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/mirn_button.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_message_box.h"
#include "game/ui/edit_skin_wood.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_desktop_kit.h"

namespace {

using Calls = std::vector<std::string>;

// The members added here are destroyed before those of UiKitTest, so root_ and host_ outlive the
// desktop built on them.
class DesktopTest : public UiKitTest {
protected:
    // The base SetUp clears the focus, so the desktop has to take it afterwards; in the other
    // order the test would start with no focused window.
    void SetUp() override {
        UiKitTest::SetUp();
        desk_.TakeFocus();
    }
    // The centre of a window in pixels.
    static std::pair<int32_t, int32_t> CentreOf(const CMirnWnd& window) {
        // Half the sum of opposite edges: a window at (150, 150, 250, 180) gives (200, 165).
        const GuiRect& r = window.GetScreenRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The box must have a child with this id, since the result of the lookup is used directly.
    void ClickChild(const CMirnWnd& box, int32_t childId) {
        const auto [x, y] = CentreOf(*box.GetChildById(childId));
        root_.Click(x, y);
    }
    // A question on the desktop with the one button, made the pending one.
    int32_t Ask(uint32_t button) {
        // With a single button on the box, Return can stand for whichever answer the caller passes
        // in.
        const int32_t id = host_.MessageBox("Sure?", "Question", &desk_.desktop, button);
        desk_.desktop.SetPendingQuestion(id);
        return id;
    }

    UiTestDesktop desk_{root_};
    CMirnString target_;
};

// The full path of a name that is taken: accepting the input box raises a question with the next
// id while the input box stays open below it, Yes overwrites, then the input box closes and the
// waiting action goes on.
TEST_F(DesktopTest, OverwriteYesSavesClosesTheInputBoxAndThenCarriesOn) {
    host_.GameMode = 0;
    host_.nameTaken = true;
    // The desktop writes its "heard" entries into the host's own call list, so one comparison
    // proves the order of notifications and host calls together. Without this the list holds the
    // host's calls alone.
    desk_.desktop.journal = &host_.calls;
    const int32_t input = host_.InputBox("Save as", "Save as?", &target_, 24, &desk_.desktop, 22,
                                         "Bridge", CMirnEdit::kDefaultAllowedChars);
    desk_.desktop.SetOpenInputBox(input);
    ClickChild(*desk_.BoxOf<CDlgInputBox>(input), 2);
    const int32_t question = desk_.desktop.GetPendingQuestion();
    ASSERT_EQ(question, input + 1);
    // The kind is 1 while the overwrite question waits; that is how a later answer is told from
    // one to an ordinary question.
    EXPECT_EQ(host_.m_nInputKind, 1);
    ASSERT_NE(desk_.BoxOf<CDlgInputBox>(input), nullptr);
    // The question's Yes has the focus.
    root_.Key(DIK_RETURN);
    // The entries pair an id with a code: the question (12) reports bit 31 plus 2, and the input
    // box (11) reports its own closing after the overwrite has succeeded. OnQuestionResult has to
    // come last, once the save is done.
    EXPECT_EQ(host_.calls, (Calls{"AcceptSaveAs(Bridge)", "heard 12 0x80000002", "AcceptOverwrite",
                                  "heard 11 0x80000010", "OnQuestionResult(yes)"}));
    EXPECT_EQ(host_.m_nInputKind, 0);
    EXPECT_EQ(desk_.desktop.GetChildById(input), nullptr);
    EXPECT_EQ(desk_.desktop.GetChildById(question), nullptr);
    // Both boxes have left the child list, not just been hidden.
    EXPECT_EQ(desk_.desktop.GetChildCount(), 9u);
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    EXPECT_EQ(CMirnWnd::GetFocus(), &desk_.desktop);
}

// A failed save of the overwrite leaves the name box open and the pending action waiting.
TEST_F(DesktopTest, AFailedOverwriteKeepsTheInputBoxAndDoesNotCarryOn) {
    host_.GameMode = 0;
    host_.nameTaken = true;
    host_.overwriteFails = true;
    desk_.desktop.journal = &host_.calls;
    const int32_t input = host_.InputBox("Save as", "Save as?", &target_, 24, &desk_.desktop, 22,
                                         "Bridge", CMirnEdit::kDefaultAllowedChars);
    desk_.desktop.SetOpenInputBox(input);
    ClickChild(*desk_.BoxOf<CDlgInputBox>(input), 2);
    root_.Key(DIK_RETURN);
    // No entry from the input box and no OnQuestionResult follow the failed overwrite, yet the
    // input kind still returns to 0, so the question itself is finished.
    EXPECT_EQ(host_.calls,
              (Calls{"AcceptSaveAs(Bridge)", "heard 12 0x80000002", "AcceptOverwrite"}));
    EXPECT_NE(desk_.BoxOf<CDlgInputBox>(input), nullptr);
    EXPECT_EQ(host_.m_nInputKind, 0);
}

TEST_F(DesktopTest, OverwriteNoKeepsTheInputBoxForAnotherName) {
    host_.nameTaken = true;
    const int32_t input = host_.InputBox("Save as", "Save as?", &target_, 24, &desk_.desktop, 22,
                                         "Bridge", CMirnEdit::kDefaultAllowedChars);
    desk_.desktop.SetOpenInputBox(input);
    ClickChild(*desk_.BoxOf<CDlgInputBox>(input), 2);
    // Set to 1 so that the reset to 0 by the No answer can be seen.
    host_.nMode = 1;
    ClickChild(*desk_.BoxOf<CDlgMessageBox>(desk_.desktop.GetPendingQuestion()), 4);
    EXPECT_EQ(host_.nMode, 0);
    EXPECT_EQ(host_.m_nInputKind, 0);
    EXPECT_EQ(host_.calls, (Calls{"AcceptSaveAs(Bridge)"}));
    CDlgInputBox* box = desk_.BoxOf<CDlgInputBox>(input);
    ASSERT_NE(box, nullptr);
    // The question has given up its modal level; the one left is the input box's.
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 1);
    // Another name, free this time, saves and closes.
    host_.nameTaken = false;
    const auto [x, y] = CentreOf(*box->GetEdit());
    root_.MoveTo(x, y);
    // The typed character comes from the text, not from the key code, so this appends "s" and
    // turns "Bridge" into "Bridges".
    root_.Key(DIK_A, "s");
    root_.Key(DIK_RETURN);
    EXPECT_EQ(host_.calls, (Calls{"AcceptSaveAs(Bridge)", "AcceptSaveAs(Bridges)"}));
    EXPECT_EQ(desk_.desktop.GetChildById(input), nullptr);
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
}

// One answer with the state before it and the expected state after it. The answer doubles as the
// single button of the question.
struct AnswerRow {
    const char* what;
    int32_t gameMode;
    int32_t inputKind;
    uint32_t answer;
    Calls calls;
    int32_t modeAfter;  // from 1
    int32_t kindAfter;
};

TEST_F(DesktopTest, AnswersToThePendingQuestion) {
    // Game mode 0 passes Yes and No on to OnQuestionResult, unless the input kind is 1, where No
    // just drops the question. Game mode 1 ignores the input kind, which is why its row keeps the
    // 1. No and Cancel bring nMode to 0, while Yes and OK leave it at 1.
    const AnswerRow rows[] = {
        {"Yes in the laboratory", 0, 0, kUiAnswerYes, {"OnQuestionResult(yes)"}, 1, 0},
        {"No in the laboratory", 0, 0, kUiAnswerNo, {"OnQuestionResult(no)"}, 0, 0},
        {"No to the overwrite question", 0, 1, kUiAnswerNo, {}, 0, 0},
        {"Yes in the campaign", 1, 0, kUiAnswerYes, {"ShowStartScreen"}, 1, 0},
        {"Yes in the campaign, whatever the input kind",
         1,
         1,
         kUiAnswerYes,
         {"ShowStartScreen"},
         1,
         1},
        {"No in the campaign", 1, 0, kUiAnswerNo, {}, 0, 0},
        {"Cancel", 0, 0, kUiAnswerCancel, {}, 0, 0},
        {"OK", 0, 0, kUiAnswerOk, {}, 1, 0},
    };
    for (const AnswerRow& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        host_.GameMode = row.gameMode;
        host_.m_nInputKind = row.inputKind;
        host_.nMode = 1;
        Ask(row.answer);
        root_.Key(DIK_RETURN);
        EXPECT_EQ(host_.calls, row.calls);
        EXPECT_EQ(host_.nMode, row.modeAfter);
        EXPECT_EQ(host_.m_nInputKind, row.kindAfter);
        // The box must be gone before the next row opens another, or modal levels would pile up.
        EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    }
}

TEST_F(DesktopTest, OtherNotificationsAndAnOwnerThatIsNoHostDoNothing) {
    const int32_t pending = Ask(kUiAnswerYes);
    host_.nMode = 1;
    desk_.desktop.OnNotify(pending, kUiAnswerYes);  // no bit 31: no answer
    // The code is a proper answer, but the id is not that of the pending question.
    desk_.desktop.OnNotify(pending + 1, GuiAnswerCode(kUiAnswerYes));
    desk_.desktop.OnNotify(9, 1);  // the file dialog's report is not handled here
    desk_.desktop.SetOwner(nullptr);
    // Had this No been handled, nMode would drop to 0 and the question would no longer be pending.
    desk_.desktop.OnNotify(pending, GuiAnswerCode(kUiAnswerNo));
    desk_.desktop.SetOwner(&host_);
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_EQ(host_.nMode, 1);
    // The real answer still works, which shows that the ignored notifications did not use up the
    // pending question.
    root_.Key(DIK_RETURN);
    EXPECT_EQ(host_.calls, (Calls{"OnQuestionResult(yes)"}));
}

// Mode 3 is left for mode 0 with a single InitNextLevel per input, although a click sends both a
// press and a release and a key sends down, character and up.
TEST_F(DesktopTest, ReleasesAndKeysContinuePastACertificate) {
    enum class Input { kRightRelease, kLeftRelease, kKeyDown };
    const struct {
        const char* what;
        Input input;
        int32_t mode;
        Calls calls;
        int32_t modeAfter;
    } rows[] = {
        {"right release, certificate", Input::kRightRelease, 3, {"InitNextLevel"}, 0},
        {"left release, certificate", Input::kLeftRelease, 3, {"InitNextLevel"}, 0},
        {"key, certificate", Input::kKeyDown, 3, {"InitNextLevel"}, 0},
        {"right release, nothing shown", Input::kRightRelease, 0, {}, 0},
        {"key, nothing shown", Input::kKeyDown, 0, {}, 0},
        {"key, experiment choice open", Input::kKeyDown, 1, {}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        host_.nMode = row.mode;
        switch (row.input) {
            case Input::kRightRelease:
                root_.Press(600, 700, 1);
                root_.Release(1);
                break;
            case Input::kLeftRelease:
                root_.Press(600, 700, 0);
                root_.Release(0);
                break;
            case Input::kKeyDown:
                root_.Key(DIK_SPACE, " ");
                break;
        }
        EXPECT_EQ(host_.calls, row.calls);
        EXPECT_EQ(host_.nMode, row.modeAfter);
    }
}

// A shown dialog "Options" at (100, 100, 400, 300) (the stand-in with id 2) with the button
// "mo_button_load" at (150, 150, 250, 180).
class DesktopDialogTest : public DesktopTest {
protected:
    // The rectangles are left, top, right, bottom, and the button's is not relative to the dialog:
    // a click at (200, 165) hits its centre. The button is added to the dialog directly, so
    // Rescale has to be called by hand.
    void SetUp() override {
        DesktopTest::SetUp();
        dialog_.SetLayoutRect(100, 100, 400, 300);
        dialog_.SetName("Options");
        button_.SetName("mo_button_load");
        button_.SetLayoutRect(150, 150, 250, 180);
        button_.SetOwner(&host_);
        dialog_.AddChild(&button_, 1);
        dialog_.Show();
        root_.Rescale();
    }
    void TearDown() override {
        // button_ is destroyed before desk_, so it is taken out of the dialog while both still
        // exist.
        dialog_.DestroyChildren();
        DesktopTest::TearDown();
    }
    CDlgSkinWood& dialog_ = desk_.dialogs[1];
    CMirnButton button_;
};

TEST_F(DesktopDialogTest, AMouseMoveOverFreeSpaceBringsTheKeyboardBack) {
    EXPECT_EQ(desk_.desktop.GetFlags(), static_cast<uint32_t>(kGuiVisible));
    // In mode 3 a key that reaches the desktop leaves a trace, InitNextLevel, so an empty list
    // proves that the button kept the key.
    host_.nMode = 3;
    root_.Click(200, 165);
    ASSERT_TRUE(button_.IsFocused());
    root_.Key(DIK_SPACE, " ");  // the button's
    EXPECT_TRUE(host_.calls.empty());
    root_.MoveTo(700, 600);
    EXPECT_TRUE(desk_.desktop.IsFocused());
    root_.Key(DIK_SPACE, " ");
    EXPECT_EQ(host_.calls, (Calls{"InitNextLevel"}));
}

TEST_F(DesktopDialogTest, HoverReportsTheNameUnderTheMouse) {
    const std::string none = UiGameSideHost::kNoHover;
    const struct {
        int32_t x, y;
        std::string key;
    } rows[] = {
        {200, 165, "mo_button_load"},
        {120, 280, "Options"},
        {700, 600, "Desktop"},
        {1100, 900, none},  // outside every window
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        host_.hovers.clear();
        root_.MoveTo(row.x, row.y);
        EXPECT_EQ(host_.hovers, (Calls{row.key, row.key}));  // one for x, one for y
    }
    // While the box is modal, hovers report no name even over the button. Two moves with two
    // events each make the four entries.
    const int32_t box = host_.MessageBox("Sure?", "Question", &desk_.desktop, 6);
    host_.hovers.clear();
    root_.MoveTo(512, 400);  // over the box
    root_.MoveTo(200, 165);
    EXPECT_EQ(host_.hovers, (Calls{none, none, none, none}));
    ClickChild(*desk_.desktop.GetChildById(box), 2);
    host_.hovers.clear();
    root_.MoveTo(201, 166);
    EXPECT_EQ(host_.hovers, (Calls{"mo_button_load", "mo_button_load"}));
}

// Destroying a desktop with two open boxes must also release their two modal levels, which are
// static and would otherwise outlive it.
TEST_F(DesktopTest, BoxesStillOpenGoWithTheDesktop) {
    {
        UiTestDesktop second(root_);
        EXPECT_EQ(host_.MessageBox("Sure?", "One", &second.desktop, 6), 11);
        EXPECT_NE(host_.InputBox("Name", "Name?", &target_, 24, &second.desktop, 22, "",
                                 CMirnEdit::kDefaultAllowedChars),
                  0);
        EXPECT_EQ(CMirnWnd::GetModalDepth(), 2);
    }
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    // The second desktop is gone, so the host is pointed back at the fixture's before TearDown.
    host_.desktop = &desk_.desktop;
}

}  // namespace
