/*
 * Drives the name input box with mouse and keyboard and checks what reaches the scripted host and
 * the desktop. Open creates a box through the host and registers its id with the desktop; Type and
 * Click then act on its field and buttons. The host's m_nInputKind selects the mode, and its
 * "taken" flags decide whether an accepted name closes the box. Typed text goes straight into
 * target_, which the boxes of a test share.
 */
#include "game/ui/dlg_input_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/edit_skin_wood.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_desktop_kit.h"

namespace {

using Notes = std::vector<std::pair<int32_t, int32_t>>;
using Calls = std::vector<std::string>;

// An input box on the desktop of the start-up, the game's side scripted through the host.
class InputBoxTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        // Gives the desktop the focus first, so that a closing box has a known window to return it
        // to.
        desk_.TakeFocus();
    }
    // Opens the box (Yes, No, Cancel unless said otherwise) and keeps it as the game does.
    CDlgInputBox* Open(const char* initial = "", int32_t maxLength = 24, uint32_t mask = 22) {
        const int32_t id =
            host_.InputBox("Save as", "Save the experiment as?", &target_, maxLength,
                           &desk_.desktop, mask, initial, CMirnEdit::kDefaultAllowedChars);
        desk_.desktop.SetOpenInputBox(id);
        return desk_.BoxOf<CDlgInputBox>(id);
    }
    // Moves the mouse onto the field (it takes the focus) and types text.
    void Type(const CDlgInputBox& box, const std::string& text) {
        const GuiRect& r = box.GetChildById(10)->GetScreenRect();
        root_.MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // Each character is sent with the key code of A, because the text passed along decides
        // what is entered. An empty text presses no key and just moves the focus to the field.
        for (const char c : text) {
            const char typed[2] = {c, '\0'};
            root_.Key(DIK_A, typed);
        }
    }
    void Click(const CDlgInputBox& box, int32_t childId) {
        const GuiRect& r = box.GetChildById(childId)->GetScreenRect();
        root_.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Looks the box up by id, so it can be asked after the box has closed, when a kept pointer
    // would no longer do. Tests therefore read the id beforehand.
    bool IsOpen(int32_t id) const { return desk_.BoxOf<CDlgInputBox>(id) != nullptr; }

    UiTestDesktop desk_{root_};
    CMirnString target_;
};

enum class Accept { kYes, kEnter };

struct AcceptRow {
    const char* what;
    // 0 is saving under a new name and 2 renaming; 1 appears in kindAfter alone, while the
    // overwrite question is pending.
    int32_t inputKind;
    bool taken;  // another experiment bears the name
    Accept how;
    Calls calls;
    bool open;  // the box stays open
    int32_t kindAfter;
};

TEST_F(InputBoxTest, AcceptCallsTheGameSideByModeAndClosesWhenItSaysSo) {
    const AcceptRow rows[] = {
        {"save as, a new name", 0, false, Accept::kYes, {"AcceptSaveAs(Bridge)"}, false, 0},
        {"save as by Enter", 0, false, Accept::kEnter, {"AcceptSaveAs(Bridge)"}, false, 0},
        {"save as, a taken name asks", 0, true, Accept::kYes, {"AcceptSaveAs(Bridge)"}, true, 1},
        {"rename", 2, false, Accept::kYes, {"AcceptRename(Bridge)"}, false, 0},
        {"rename to a taken name", 2, true, Accept::kEnter, {"AcceptRename(Bridge)"}, true, 2},
    };
    int item = 0;
    for (const AcceptRow& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        desk_.desktop.notes.clear();
        host_.m_nInputKind = row.inputKind;
        // Just a recognisable address to compare with renamedItem later; the test does not read
        // through it.
        host_.m_pRenameItem = reinterpret_cast<PtrListPos>(&item);
        // Both flags get the row's value, so a row need not say which one its mode consults.
        host_.nameTaken = row.taken;
        host_.renameTaken = row.taken;
        CDlgInputBox* box = Open("Bri");
        ASSERT_NE(box, nullptr);
        const int32_t id = box->GetId();
        Type(*box, "dge");
        // The target already holds the full name before anything is accepted: "Bri" from the
        // opening plus the typed "dge".
        EXPECT_EQ(target_, "Bridge");
        if (row.how == Accept::kYes) {
            Click(*box, 2);
        } else {
            root_.Key(DIK_RETURN);
        }
        EXPECT_EQ(host_.calls, row.calls);
        EXPECT_EQ(host_.m_nInputKind, row.kindAfter);
        EXPECT_EQ(IsOpen(id), row.open);
        if (row.inputKind == 2) {
            EXPECT_EQ(host_.renamedItem, host_.m_pRenameItem);
        }
        if (!row.open) {
            // The closing note is bit 31 plus the id of the child that caused it: 2 for the Yes
            // button, 10 (hex A) for Enter in the field.
            const int32_t closer = row.how == Accept::kYes ? 0x80000002 : 0x8000000A;
            EXPECT_EQ(desk_.desktop.notes, (Notes{{id, closer}}));
            EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
            EXPECT_EQ(CMirnWnd::GetFocus(), &desk_.desktop);
            continue;
        }
        if (row.inputKind == 2) {
            // Still renaming: a second try calls the rename step again.
            host_.renameTaken = false;
            root_.Key(DIK_RETURN);
            EXPECT_EQ(host_.calls, (Calls{"AcceptRename(Bridge)", "AcceptRename(Bridge)"}));
            EXPECT_FALSE(IsOpen(id));
        } else {
            // The overwrite question is open above the box; No drops it and keeps the box.
            const int32_t question = desk_.desktop.GetPendingQuestion();
            // The question gets the next id after the box, as it is opened while the box still
            // exists.
            EXPECT_EQ(question, id + 1);
            CDlgMessageBox* ask = desk_.BoxOf<CDlgMessageBox>(question);
            ASSERT_NE(ask, nullptr);
            const GuiRect& r = ask->GetChildById(4)->GetScreenRect();
            root_.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            // Answering No takes the mode from 1 back to 0, so the box can save under another
            // name.
            EXPECT_EQ(host_.m_nInputKind, 0);
            EXPECT_TRUE(IsOpen(id));
            Click(*box, 16);
            EXPECT_FALSE(IsOpen(id));
        }
        EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    }
}

TEST_F(InputBoxTest, AnEmptyNameDoesNothing) {
    for (int32_t kind : {0, 2}) {
        SCOPED_TRACE(kind);
        host_.m_nInputKind = kind;
        CDlgInputBox* box = Open("");
        ASSERT_NE(box, nullptr);
        Click(*box, 2);
        // The click on Yes moved the mouse off the field; this brings it back so that Enter goes
        // there.
        Type(*box, "");
        root_.Key(DIK_RETURN);
        EXPECT_TRUE(host_.calls.empty());
        EXPECT_TRUE(IsOpen(box->GetId()));
        Click(*box, 16);
    }
    // A field that takes no character gives no name, whatever it starts with.
    CDlgInputBox* none = Open("abc", 0);
    ASSERT_NE(none, nullptr);
    Type(*none, "");
    root_.Key(DIK_RETURN);
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_TRUE(IsOpen(none->GetId()));
    Click(*none, 16);
}

struct CloseRow {
    const char* what;
    int32_t inputKind;
    int32_t button;
    uint32_t mask;
    Calls calls;
};

TEST_F(InputBoxTest, NoOkAndCancelClose) {
    // The same No button is told to the host in mode 0 but not in mode 2. The last row has mask 8
    // because OK is not among the buttons of mask 22.
    const CloseRow rows[] = {
        {"No in save-as mode drops the action", 0, 4, 22, {"OnQuestionResult(no)"}},
        {"No in rename mode", 2, 4, 22, {}},
        {"Cancel", 0, 16, 22, {}},
        {"OK", 0, 8, 8, {}},
    };
    for (const CloseRow& row : rows) {
        SCOPED_TRACE(row.what);
        host_.calls.clear();
        desk_.desktop.notes.clear();
        host_.m_nInputKind = row.inputKind;
        CDlgInputBox* box = Open("Name", 24, row.mask);
        ASSERT_NE(box, nullptr);
        const int32_t id = box->GetId();
        Click(*box, row.button);
        EXPECT_EQ(host_.calls, row.calls);
        EXPECT_FALSE(IsOpen(id));
        EXPECT_EQ(desk_.desktop.notes, (Notes{{id, GuiAnswerCode(row.button)}}));
    }
}

TEST_F(InputBoxTest, FieldReportsOtherThanEnterDoNothingToTheBox) {
    struct Row {
        const char* what;
        const char* initial;
        int32_t maxLength;
        uint32_t key;
        const char* text;
        const char* after;
    };
    const Row rows[] = {
        {"Backspace in an empty field", "", 24, DIK_BACK, "\b", ""},
        {"a key in a full field", "abc", 3, DIK_A, "d", "abc"},
        {"length 0 takes no key", "", 0, DIK_A, "d", ""},
        {"length 0, Backspace", "", 0, DIK_BACK, "\b", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CDlgInputBox* box = Open(row.initial, row.maxLength);
        ASSERT_NE(box, nullptr);
        Type(*box, "");
        ASSERT_TRUE(box->GetEdit()->IsFocused());
        // Repeats the key, so that a report which wrongly acts on the box a second time would show
        // as well.
        for (int i = 0; i < 3; ++i) {
            root_.Key(row.key, row.text);
        }
        EXPECT_EQ(box->GetEdit()->GetText(), row.after);
        // target_ carries over between rows: the second leaves "abc" there and the third expects
        // it empty, so a new box has to write its own start text.
        EXPECT_EQ(target_, row.after);
        EXPECT_TRUE(IsOpen(box->GetId()));
        EXPECT_TRUE(box->GetEdit()->IsFocused());
        EXPECT_TRUE(desk_.desktop.notes.empty());
        EXPECT_TRUE(host_.calls.empty());
        Click(*box, 16);
        // Cancel has just left its closing note, and the next row expects none.
        desk_.desktop.notes.clear();
    }
}

TEST_F(InputBoxTest, IdsOtherThanTheAnswersAndAnOwnerThatIsNoHostDoNothing) {
    CDlgInputBox* box = Open("Name");
    ASSERT_NE(box, nullptr);
    const int32_t id = box->GetId();
    // None of these is an answer id (2, 4, 8, 16) or the field's 10. The 3 and 11 are sums that
    // contain answer bits, so ids must be compared whole, not as masks.
    for (int32_t child : {0, 1, 3, 9, 11, 32}) {
        box->OnNotify(child, GN_CLICK);
    }
    for (int32_t code : {GN_ACTIVATE, GN_CLICK, GN_TEXT_FULL, GN_BACK_EMPTY}) {
        box->OnNotify(10, code);
    }
    box->SetOwner(nullptr);
    // Id 16 with code 0 is a plain Cancel, yet without a host as owner the box stays open.
    box->OnNotify(16, 0);
    EXPECT_TRUE(IsOpen(id));
    EXPECT_TRUE(host_.calls.empty());
    // With the host back as owner the same button closes the box, so the owner alone made the
    // difference.
    box->SetOwner(&host_);
    Click(*box, 16);
    EXPECT_FALSE(IsOpen(id));
}

}  // namespace
