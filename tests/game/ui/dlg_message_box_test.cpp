/*
 * Opens message and input boxes on the start-up desktop through a recording host, answers them by
 * key or mouse, and checks their layout, drawing, focus and answers. An opening function returns
 * the new box's id, or 0 on failure, and the desktop kit turns that id into a typed pointer. An
 * answer takes the box off the desktop, leaves a note of the id and the answer code there, and
 * lowers the modal depth again. Tests that look at the box after its answer therefore keep the id,
 * not the pointer. Input goes through the root in pixels, while layout rectangles are in design
 * units.
 */
#include "game/ui/dlg_message_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui/btn_message_box.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/edit_skin_wood.h"
#include "platform/input/dik.h"
#include "tests/game/ui/ui_desktop_kit.h"

namespace {

using Notes = std::vector<std::pair<int32_t, int32_t>>;

// Absolute tolerance for positions and scales that come out of float multiplication.
constexpr float kTol = 1e-3f;
constexpr uint32_t kMask22 = kUiAnswerYes | kUiAnswerNo | kUiAnswerCancel;

// Boxes on the desktop of the start-up, on the recording host (design 1024 x 768, the synthetic
// font: glyph 0 is 32 high, so a line is 16 units and a character 8 at half size).
class BoxTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        // The desktop holds the focus before the first box opens, which is why tests expect it
        // back there once the last box is answered.
        desk_.TakeFocus();
    }
    CDlgMessageBox* OpenMessage(const char* text, uint32_t mask, const char* caption = "Caption") {
        return desk_.BoxOf<CDlgMessageBox>(host_.MessageBox(text, caption, &desk_.desktop, mask));
    }
    // InputBox takes the caption before the text, whereas MessageBox takes the text first. The
    // typed text belongs to target_, a member that outlives the box.
    CDlgInputBox* OpenInput(const char* text, uint32_t mask, int32_t maxLength = 24,
                            const char* initial = "") {
        const int32_t id = host_.InputBox("Caption", text, &target_, maxLength, &desk_.desktop,
                                          mask, initial, CMirnEdit::kDefaultAllowedChars);
        return desk_.BoxOf<CDlgInputBox>(id);
    }
    // The centre of a box's child in pixels.
    static std::pair<int32_t, int32_t> CentreOf(const CMirnWnd& box, int32_t childId) {
        // The screen rectangle is already scaled to pixels, as the root's mouse input needs. The
        // child must exist, because the pointer is not checked.
        const GuiRect& r = box.GetChildById(childId)->GetScreenRect();
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void ClickChild(const CMirnWnd& box, int32_t childId) {
        const auto [x, y] = CentreOf(box, childId);
        root_.Click(x, y);
    }

    UiTestDesktop desk_{root_};
    CMirnString target_;
};

// The expected buttons for one answer mask; ids and lefts run in parallel, one entry a button.
struct ButtonRow {
    uint32_t mask;
    std::vector<int32_t> ids;  // in the child list's order
    std::vector<int32_t> lefts;
};

// The buttons are 120 wide with gaps of 20 and centred on 512, half the design width. Three take
// 400 units and start at 312, two take 260 and start at 382, and one starts at 452. The bits are
// served from the lowest up and at most three find a place, so mask 30 drops Cancel (16).
TEST_F(BoxTest, MessageBoxGeometryAndButtonsByMask) {
    const ButtonRow rows[] = {
        {22, {2, 4, 16}, {312, 452, 592}},
        {18, {2, 16}, {382, 522}},
        {6, {2, 4}, {382, 522}},
        {8, {8}, {452}},
        {30, {2, 4, 8}, {312, 452, 592}},  // four bits: the three places, no Cancel
        {2 | 4 | 8 | 16 | 64, {2, 4, 8}, {312, 452, 592}},
    };
    for (const ButtonRow& row : rows) {
        SCOPED_TRACE(row.mask);
        CDlgMessageBox* box = OpenMessage("One line.", row.mask);
        ASSERT_NE(box, nullptr);
        // The height is 110 plus 19.2 for a line of text, 129 once cut to whole units, and (768 -
        // 129) / 2 puts the top at 319. The width is the 400 of the text with 30 on either side.
        EXPECT_EQ(box->GetLayoutRect(), (GuiRect{282, 319, 742, 448}));
        EXPECT_EQ(box->GetScreenRect(), (GuiRect{282, 319, 742, 448}));
        EXPECT_EQ(box->GetFlags(), 53u | kGuiVisible);
        EXPECT_EQ(box->GetName(), "Caption");
        EXPECT_EQ(box->GetTextBlock().GetLineCount(), 1u);
        ASSERT_EQ(box->GetChildCount(), row.ids.size());
        size_t i = 0;
        // GetNextAs moves pos on before the body runs, so i is the index of the button in hand.
        // The count asserted above keeps i inside ids and lefts.
        for (PtrListPos pos = box->GetChildren()->GetHeadPosition(); pos != nullptr; ++i) {
            const auto* button =
                dynamic_cast<CBtnMessageBox*>(box->GetChildren()->GetNextAs<CMirnWnd>(pos));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->GetId(), row.ids[i]);
            const int32_t l = row.lefts[i];
            // The buttons stand 60 above the lower edge and are 30 high: 448 - 60 = 388 and 448 -
            // 30 = 418.
            EXPECT_EQ(button->GetLayoutRect(), (GuiRect{l, 388, l + 120, 418}));
            EXPECT_EQ(button->GetOwner(), &host_);
        }
        // The first button has the focus; Enter answers with it.
        EXPECT_TRUE(box->GetChildById(row.ids[0])->IsFocused());
        // The id is read before Enter, since the answer removes the box and its pointer must not
        // be used afterwards.
        const int32_t id = box->GetId();
        root_.Key(DIK_RETURN);
        EXPECT_EQ(desk_.desktop.GetChildById(id), nullptr);
        // The notes pile up over the rows, so the last one belongs to this box.
        EXPECT_EQ(desk_.desktop.notes.back(), std::make_pair(id, GuiAnswerCode(row.ids[0])));
    }
}

TEST_F(BoxTest, ButtonNamesOfBothBoxes) {
    // The table translates three names. The message box keeps its English names in spite of it,
    // while the input box looks its names up.
    host_.AddStrings(
        "Yes\r\n{\r\nJa\r\n}\r\nNo\r\n{\r\nNein\r\n}\r\nCancel\r\n{\r\nAbbruch\r\n}\r\n");
    CDlgMessageBox* message = OpenMessage("Text", 2 | 4 | 16);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetChildById(2)->GetName(), "Yes");
    EXPECT_EQ(message->GetChildById(4)->GetName(), "No");
    EXPECT_EQ(message->GetChildById(16)->GetName(), "Cancel");
    root_.Key(DIK_RETURN);
    CDlgInputBox* input = OpenInput("Text", 2 | 4 | 16);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetChildById(2)->GetName(), "Ja");
    EXPECT_EQ(input->GetChildById(4)->GetName(), "Nein");
    EXPECT_EQ(input->GetChildById(16)->GetName(), "Abbruch");
    EXPECT_EQ(input->GetChildById(10)->GetName(), "Edit");
    ClickChild(*input, 4);
    CDlgInputBox* ok = OpenInput("Text", 8);
    ASSERT_NE(ok, nullptr);
    // The table has no entry for "OK", and the input box then shows the name as it stands.
    EXPECT_EQ(ok->GetChildById(8)->GetName(), "OK");
    ClickChild(*ok, 8);
}

TEST_F(BoxTest, InputBoxGeometryAndField) {
    CDlgInputBox* box = OpenInput("One line.", 22, 24, "Start");
    ASSERT_NE(box, nullptr);
    // An input box is 50 units higher than a message box with the same text, 179 instead of 129,
    // and is centred in the same way: (768 - 179) / 2 gives 294. The field starts 100 above the
    // lower edge, at 373, and the buttons keep their distance of 60, at 413.
    EXPECT_EQ(box->GetLayoutRect(), (GuiRect{282, 294, 742, 473}));
    EXPECT_EQ(box->GetFlags(), 53u | kGuiVisible);
    CEditInputBox* edit = box->GetEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(box->GetChildById(10), edit);
    EXPECT_EQ(edit->GetLayoutRect(), (GuiRect{312, 373, 712, 393}));
    EXPECT_EQ(edit->GetText(), "Start");
    EXPECT_EQ(edit->GetMaxLength(), 24);
    EXPECT_EQ(edit->GetTarget(), &target_);
    EXPECT_EQ(target_, "Start");  // the initial text copied in by the opening function
    EXPECT_EQ(box->GetChildById(2)->GetLayoutRect(), (GuiRect{312, 413, 432, 443}));
    // The buttons come first: Yes has the focus, the field takes it when the mouse moves on it.
    EXPECT_TRUE(box->GetChildById(2)->IsFocused());
    const auto [x, y] = CentreOf(*box, 10);
    root_.MoveTo(x, y);
    EXPECT_TRUE(edit->IsFocused());
}

// Words of 30 letters, 240 units each at half size: one a line in the 400-unit text.
std::string Words(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Each word repeats one letter, 'a' for the first and 'b' for the second, so count must
        // not exceed 26 if the words are to stay letters.
        text += (i > 0 ? " " : "") + std::string(30, static_cast<char>('a' + i));
    }
    return text;
}

TEST_F(BoxTest, TheBoxGrowsToHoldItsTextUpToTheScreen) {
    const std::string five = Words(5);
    // The plain sizing: 19.2 + (1232 / 400) * 19.2 = 78.336 units, which keeps 4 of the 5 lines.
    TextBlock plain;
    // Five words of 240 and four blanks of 8 make the 1232 units. The height limit holds whole
    // lines of 16 only: 78.336 / 16 is 4.9, so the fifth line is lost.
    plain.Layout(nullptr, five.c_str(), host_.menuFont->GetFont(), 0.5f, 0.5f, 0, 0, 400, 78.336f);
    EXPECT_EQ(plain.GetLineCount(), 4u);

    CDlgMessageBox* box = OpenMessage(five.c_str(), 6);
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->GetTextBlock().GetHeight(), 96, kTol);
    EXPECT_EQ(box->GetTextBlock().GetLineCount(), 5u);
    // Five lines at 19.2 are 96, and 110 + 96 = 206. Centred, (768 - 206) / 2 = 281.
    EXPECT_EQ(box->GetLayoutRect(), (GuiRect{282, 281, 742, 487}));
    root_.Key(DIK_RETURN);

    // This is a single word without a blank, far wider than the 400-unit text, so wrapping at
    // blanks cannot help. The second text has blanks and comes to 500 times 11 characters, 5500 in
    // all.
    const std::string huge(5000, 'x');
    std::string question;
    for (int i = 0; i < 5000 / 10; ++i) {
        question += "wordy text";
        question += ' ';
    }
    for (const std::string* text : std::vector<const std::string*>{&huge, &question}) {
        for (bool input : {false, true}) {
            SCOPED_TRACE(testing::Message() << text->size() << (input ? " input" : " message"));
            // The cast gives the conditional a common type; the two box classes are siblings and
            // do not convert to each other.
            CDlgAnswerBox* tall = input ? static_cast<CDlgAnswerBox*>(OpenInput(text->c_str(), 6))
                                        : OpenMessage(text->c_str(), 6);
            ASSERT_NE(tall, nullptr);
            const GuiRect& r = tall->GetLayoutRect();
            // The height stops at 728, which leaves 40 of the 768 units of the screen free. Text
            // that does not fit is cut, not drawn over the buttons.
            EXPECT_LE(r.Height(), 728);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.bottom, 768);
            const TextBlock& block = tall->GetTextBlock();
            EXPECT_GE(block.GetLineCount(), 1u);
            // Every kept line lies above the buttons.
            EXPECT_LE(r.top + 30 + block.GetLineCount() * 16.0f, r.bottom - 60);
            // The click lands only if the button is on the screen, so it also proves that the
            // tallest box can still be answered.
            ClickChild(*tall, 4);
            EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
        }
    }
}

// The value of the last change of a render state before ops[at]; ~0 when none.
uint32_t LastState(const std::vector<UiOp>& ops, size_t at, uint32_t state) {
    uint32_t value = ~0u;
    // A later change overwrites an earlier one, so the value left is the one in force at ops[at].
    // The index must not exceed the number of operations.
    for (size_t i = 0; i < at; ++i) {
        if (ops[i].kind == UiOp::kRenderState && ops[i].state == state) {
            value = ops[i].value;
        }
    }
    return value;
}

TEST_F(BoxTest, TextAtTheInsetAndEachButtonOnceAFrame) {
    const struct { float sx, sy; } scales[] = {{1, 1}, {1.25f, 0.75f}};
    for (const auto& scale : scales) {
        SCOPED_TRACE(testing::Message() << scale.sx << " x " << scale.sy);
        host_.sx = scale.sx;
        host_.sy = scale.sy;
        // The scale has to reach the windows before the box is opened and drawn. At 1.25 x 0.75
        // the text inset of 312, 349 becomes 390, 261.75 in pixels.
        root_.Rescale();
        CDlgMessageBox* box = OpenMessage("Two words", 22, "Quit");
        ASSERT_NE(box, nullptr);
        const std::vector<UiOp> ops = Draw();
        std::vector<UiOp> texts;
        int buttonPieces = 0, glows = 0;
        for (const UiOp& op : DrawsOf(ops)) {
            // The horizontal scale sorts out the box's own text: it is drawn at half size, 0.625
            // for a scale of 1.25, and other text in the frame is passed over.
            if (op.kind == UiOp::kText && std::abs(op.scaleX - 0.5f * scale.sx) < kTol) {
                texts.push_back(op);
            }
            // rfind with position 0 tests for a prefix, so any texture whose key starts this way
            // counts as a button piece.
            buttonPieces += op.texture.rfind("TEXTURE_GUI_BUTTON", 0) == 0 ? 1 : 0;
            glows += op.texture == kUiGlowKey ? 1 : 0;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NEAR(texts[0].x, 312 * scale.sx, kTol);
        EXPECT_NEAR(texts[0].y, 349 * scale.sy, kTol);
        EXPECT_NEAR(texts[0].scaleY, 0.5f * scale.sy, kTol);
        EXPECT_EQ(texts[0].glyphs, 10u);  // a line keeps the blank after its last word
        EXPECT_EQ(texts[0].colour, 0xFFD1ECE2u);
        EXPECT_EQ(texts[0].texture, "FONT_MENU_TEXTURE");
        EXPECT_EQ(buttonPieces, 9);  // three pieces for each of the three buttons
        EXPECT_EQ(glows, 1);         // around the focused one
        // The text darkens what lies under it.
        size_t at = 0;
        // The exact float comparison is sound because texts[0] was taken from these same
        // operations, and for that reason the search also ends without a bound.
        while (!(ops[at].kind == UiOp::kText && ops[at].x == texts[0].x)) {
            ++at;
        }
        EXPECT_EQ(LastState(ops, at, D3DRS_ALPHABLENDENABLE), 1u);
        EXPECT_EQ(LastState(ops, at, D3DRS_SRCBLEND), static_cast<uint32_t>(D3DBLEND_ZERO));
        // With these factors the result is the background times one minus the text colour. Red
        // 0xD1 is 209 of 255, so about 18 percent of the red below remains.
        EXPECT_EQ(LastState(ops, at, D3DRS_DESTBLEND), static_cast<uint32_t>(D3DBLEND_INVSRCCOLOR));
        root_.Key(DIK_RETURN);
    }
}

// Enter on the focused Yes answers exactly like a click.
TEST_F(BoxTest, EnterAndClickAnswerAlikeAndGiveTheFocusBack) {
    for (bool click : {true, false}) {
        SCOPED_TRACE(click ? "click" : "Enter");
        desk_.desktop.notes.clear();
        // The focus starts on a dialog and not on the desktop, so giving it back to the previous
        // holder can be told from falling back to the desktop.
        CMirnWnd::SetFocus(&desk_.dialogs[3]);
        CDlgMessageBox* box = OpenMessage("Sure?", 6);
        ASSERT_NE(box, nullptr);
        const int32_t id = box->GetId();
        EXPECT_EQ(CMirnWnd::GetModalDepth(), 1);
        if (click) {
            ClickChild(*box, 2);
        } else {
            root_.Key(DIK_RETURN);
        }
        // An answer code is the button's bit with the top bit set. That exceeds the positive range
        // of int32_t, hence the cast. Comparing the whole list also rules out a second note.
        EXPECT_EQ(desk_.desktop.notes, (Notes{{id, static_cast<int32_t>(0x80000002)}}));
        EXPECT_EQ(desk_.desktop.GetChildById(id), nullptr);
        EXPECT_EQ(CMirnWnd::GetFocus(), &desk_.dialogs[3]);
        EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    }
}

TEST_F(BoxTest, BoxesTakeConsecutiveIdsAndOnlyThePendingOneIsHeard) {
    const int32_t first = host_.MessageBox("First?", "One", &desk_.desktop, 6);
    const int32_t second = host_.MessageBox("Second?", "Two", &desk_.desktop, 22);
    // The desktop's last child id is 10 at the start, so the first box gets 11.
    EXPECT_EQ(first, 11);
    EXPECT_EQ(second, 12);
    desk_.desktop.SetPendingQuestion(second);
    // A value other than 0 makes the reset by the pending answer visible.
    host_.nMode = 3;
    // Cancel on the second: the pending answer sets nMode 0 and calls nothing.
    ClickChild(*desk_.BoxOf<CDlgMessageBox>(second), 16);
    EXPECT_EQ(host_.nMode, 0);
    // The focus is back on the first box's Yes: Enter answers 11, which nobody waits for.
    ASSERT_NE(desk_.BoxOf<CDlgMessageBox>(first), nullptr);
    EXPECT_TRUE(desk_.BoxOf<CDlgMessageBox>(first)->GetChildById(2)->IsFocused());
    root_.Key(DIK_RETURN);
    EXPECT_EQ(desk_.desktop.notes, (Notes{{12, static_cast<int32_t>(0x80000010)},
                                          {11, static_cast<int32_t>(0x80000002)}}));
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    EXPECT_EQ(CMirnWnd::GetFocus(), &desk_.desktop);
    // The next box gets the next id: ids are not reused.
    EXPECT_EQ(host_.MessageBox("Third?", "Three", &desk_.desktop, 8), 13);
}

TEST_F(BoxTest, MasksWithoutAnAnswerFailAndAttachNothing) {
    // None of these masks contains 2, 4, 8 or 16, the bits that have a button. A box without a
    // button could never be answered and would block the desktop.
    for (uint32_t mask : {0u, 1u, 32u, 1u | 32u | 64u}) {
        SCOPED_TRACE(mask);
        for (bool input : {false, true}) {
            CDlgMessageBox message;
            CDlgInputBox box;
            message.SetOwner(&host_);
            box.SetOwner(&host_);
            const HRESULT result =
                input ? box.Create("Text", &target_, 24, &desk_.desktop, mask, "Caption", "abc", "",
                                   &host_)
                      : message.Create("Text", "Caption", &desk_.desktop, mask, &host_);
            EXPECT_EQ(result, E_FAIL);
            EXPECT_EQ(message.GetParent(), nullptr);
            EXPECT_EQ(box.GetParent(), nullptr);
            // The failed boxes leave neither a child nor a used id behind, so the valid box at the
            // end of the test still gets 11.
            EXPECT_EQ(desk_.desktop.GetChildCount(), 9u);
            EXPECT_EQ(desk_.desktop.GetLastChildId(), 10);
        }
        EXPECT_EQ(host_.MessageBox("Text", "Caption", &desk_.desktop, mask), 0);
        EXPECT_EQ(host_.InputBox("Caption", "Text", &target_, 24, &desk_.desktop, mask, "", "abc"),
                  0);
    }
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    EXPECT_EQ(CMirnWnd::GetFocus(), &desk_.desktop);
    EXPECT_EQ(host_.MessageBox("Text", "Caption", &desk_.desktop, 2), 11);
    root_.Key(DIK_RETURN);
}

TEST_F(BoxTest, OpeningFunctionsRefuseMissingArguments) {
    CMirnWnd* desk = &desk_.desktop;
    EXPECT_EQ(OpenMessageBox(&host_, nullptr, "Caption", desk, 6), 0);
    EXPECT_EQ(OpenMessageBox(&host_, "Text", "Caption", nullptr, 6), 0);
    EXPECT_EQ(OpenMessageBox(nullptr, "Text", "Caption", desk, 6), 0);  // no host: no device
    const char* kAllowed = "abc";
    const struct {
        const char *caption, *text;
        CMirnString* target;
        CMirnWnd* receiver;
        const char *initial, *allowed;
        const char* missing;
    } rows[] = {
        {nullptr, "Text", &target_, desk, "", kAllowed, "caption"},
        {"Caption", nullptr, &target_, desk, "", kAllowed, "text"},
        {"Caption", "Text", nullptr, desk, "", kAllowed, "target"},
        {"Caption", "Text", &target_, nullptr, "", kAllowed, "receiver"},
        {"Caption", "Text", &target_, desk, nullptr, kAllowed, "initial text"},
        {"Caption", "Text", &target_, desk, "", nullptr, "allowed characters"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.missing);
        // The opening function copies the initial text into the target. "kept" shows that it does
        // so only after the arguments are checked, since the rows with "" as initial text would
        // otherwise empty it.
        target_ = "kept";
        EXPECT_EQ(OpenInputBox(&host_, row.caption, row.text, row.target, 24, row.receiver, 6,
                               row.initial, row.allowed),
                  0);
        EXPECT_EQ(target_, "kept");
    }
    EXPECT_EQ(desk_.desktop.GetChildCount(), 9u);
    EXPECT_EQ(desk_.desktop.GetLastChildId(), 10);
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
}

TEST_F(BoxTest, NoDeviceFailsAndNoMenuFontGivesABoxWithoutLinesThatAnswers) {
    Mirn3D* device = host_.device;
    host_.device = nullptr;
    CDlgMessageBox message;
    message.SetOwner(&host_);
    EXPECT_EQ(message.Create("Text", "Caption", &desk_.desktop, 6, &host_), E_FAIL);
    EXPECT_EQ(message.GetParent(), nullptr);
    EXPECT_EQ(host_.MessageBox("Text", "Caption", &desk_.desktop, 6), 0);
    // The device is put back before the second half, which has to fail on the missing font alone.
    host_.device = device;

    host_.menuFont = nullptr;
    CDlgMessageBox* box = OpenMessage("A text that needs a font", 6);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetTextBlock().GetLineCount(), 0u);
    // 110 is the height without text: 30 above it, 20 down to the buttons, 30 for the buttons and
    // 30 below.
    EXPECT_EQ(box->GetLayoutRect().Height(), 110);
    // Starting from E_FAIL, S_OK can only come from the drawing itself.
    HRESULT drawn = E_FAIL;
    Draw(*box, &drawn);
    EXPECT_EQ(drawn, S_OK);
    ClickChild(*box, 4);
    EXPECT_EQ(desk_.desktop.notes, (Notes{{11, static_cast<int32_t>(0x80000004)}}));
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
}

TEST_F(BoxTest, RenderWithoutAHostFails) {
    CDlgMessageBox* box = OpenMessage("Text", 6);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Render(nullptr), E_FAIL);
    EXPECT_EQ(box->Render(&host_), S_OK);
    root_.Key(DIK_RETURN);
}

TEST_F(BoxTest, MessageBoxIgnoresOtherIdsAndAnswersWithoutAnOwnerNothing) {
    CDlgMessageBox* box = OpenMessage("Text", 6);
    ASSERT_NE(box, nullptr);
    // Mask 6 offers the ids 2 and 4. The value 3 shares a bit with 2, and -2 has both bits set, so
    // ids must be compared whole and not tested bit by bit.
    for (int32_t id : {0, 1, 3, 10, 32, -2}) {
        box->OnNotify(id, GN_CLICK);
    }
    EXPECT_EQ(desk_.desktop.GetChildById(11), box);
    // Without an owner a valid click neither answers nor closes. The owner is put back so that the
    // modal box can be answered before the test ends.
    box->SetOwner(nullptr);
    box->OnNotify(2, GN_CLICK);
    EXPECT_EQ(desk_.desktop.GetChildById(11), box);
    EXPECT_TRUE(desk_.desktop.notes.empty());
    box->SetOwner(&host_);
    root_.Key(DIK_RETURN);
    EXPECT_EQ(desk_.desktop.notes, (Notes{{11, static_cast<int32_t>(0x80000002)}}));
}

}  // namespace
