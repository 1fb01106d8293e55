// Game::MessageBox and Game::InputBox on a started game: the ids the desktop hands out, the
// missing arguments, the input box's target.

#include <gtest/gtest.h>

#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_message_box.h"
#include "tests/game/flow/flow_runner.h"

namespace {

// Each test runs against a game that SetUp has already started, so the desktop holds its own
// dialogs before the first box is asked for. The desktop pointer is fetched only after a
// successful start.
class GameBoxes : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        // Set before Start, which runs the game without a picture.
        recording = true;
        ASSERT_EQ(Start(), S_OK);
        desktop = game().GetDesktop();
    }
    void TearDown() override {
        Finish();
        GameFlowTest::TearDown();
    }
    CWndDesktop* desktop = nullptr;
};

TEST_F(GameBoxes, BoxesToTheDesktopTakeTheIdsAfterItsDialogs) {
    EXPECT_EQ(desktop->GetChildCount(), 9u);
    // The id is not the child count plus one: nine children are there, yet the first box gets 11
    // and the next one 12.
    EXPECT_EQ(game().MessageBox("Sure?", "Question", desktop, kUiAnswerYes | kUiAnswerNo), 11);
    CMirnString target;
    EXPECT_EQ(
        game().InputBox("Name", "Your name?", &target, 24, desktop, kUiAnswerYes | kUiAnswerCancel,
                        "Bridge", "abcdefghijklmnopqrstuvwxyz"),
        12);
    auto* box = dynamic_cast<CDlgMessageBox*>(desktop->GetChildById(11));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsVisible());
    // The desktop is the parent passed in, but the answer goes to the game, which is the box's
    // owner.
    EXPECT_EQ(box->GetOwner(), static_cast<GuiOwner*>(&game()));
    ASSERT_NE(dynamic_cast<CDlgInputBox*>(desktop->GetChildById(12)), nullptr);
    // The start text is in the target as soon as the box is made, before any answer.
    EXPECT_STREQ(target.GetText(), "Bridge");
}

TEST_F(GameBoxes, MissingArgumentsMakeNoBox) {
    CMirnString target;
    const char* letters = "abc";
    EXPECT_EQ(game().MessageBox(nullptr, "Caption", desktop, kUiAnswerOk), 0);
    EXPECT_EQ(game().MessageBox("Text", "Caption", nullptr, kUiAnswerOk), 0);
    // Each of the input box's six pointers in turn.
    for (int missing = 0; missing < 6; ++missing) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(
            game().InputBox(missing == 0 ? nullptr : "Caption", missing == 1 ? nullptr : "Text",
                            missing == 2 ? nullptr : &target, 10, missing == 3 ? nullptr : desktop,
                            kUiAnswerOk, missing == 4 ? nullptr : "start",
                            missing == 5 ? nullptr : letters),
            0);
    }
    // A refused call must not leave a half-made box on the desktop, so the count is still that of
    // the start.
    EXPECT_EQ(desktop->GetChildCount(), 9u);
    // Nothing was handed out: the next box still gets 11.
    EXPECT_EQ(game().MessageBox("Text", "Caption", desktop, kUiAnswerOk), 11);
}

}  // namespace
