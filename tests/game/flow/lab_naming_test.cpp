// Naming experiments through the real input box: typing with synthetic key and text events and
// Enter, the name character set, save as (a copy, the overwrite question and its answers) and
// rename (a duplicate, a good name).

#include <gtest/gtest.h>

#include <string>

#include "engine/gui/mirn_list_box.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_message_box.h"
#include "game/ui/edit_skin_wood.h"
#include "platform/input/physical_key.h"
#include "tests/game/flow/lab_kit.h"

namespace {

class LabNaming : public LabFlowTest {
protected:
    void SetUp() override {
        LabFlowTest::SetUp();
        WriteLab(kPlayerLab, LabSpec{});
        ASSERT_EQ(Zor().LoadEditorLab(), 1);
        // The player's laboratory, in the editor.
        Zor().GameMode = 0;
        Zor().m_bPlayMode = 0;
        Frame();
    }

    CWndDesktop* Desktop() { return game().GetDesktop(); }
    CDlgInputBox* InputBox() {
        return dynamic_cast<CDlgInputBox*>(Desktop()->GetChildById(Desktop()->GetOpenInputBox()));
    }
    CDlgMessageBox* Question() {
        return dynamic_cast<CDlgMessageBox*>(
            Desktop()->GetChildById(Desktop()->GetPendingQuestion()));
    }
    std::string Field() {
        CDlgInputBox* box = InputBox();
        return box != nullptr && box->GetEdit() != nullptr ? box->GetEdit()->GetText().GetText()
                                                           : "(no box)";
    }

    // The player clicks into the field.
    void FocusField() {
        ASSERT_NE(InputBox(), nullptr);
        CMirnWnd::SetFocus(InputBox()->GetEdit());
    }
    // One key press (down and up) in the next frame, which runs.
    void Press(uint16_t key) {
        FlowGame& g = game();
        g.Key(g.frames + 1, key, true);
        g.Key(g.frames + 1, key, false);
        Frame();
    }
    // Each UTF-8 character as a key press with its text, one frame each.
    void Type(const std::string& utf8) {
        FlowGame& g = game();
        for (size_t i = 0, n = 0; i < utf8.size(); ++n) {
            size_t length = 1;
            const unsigned char lead = static_cast<unsigned char>(utf8[i]);
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            const uint16_t key = static_cast<uint16_t>(PK_A + n % 26);
            g.Key(g.frames + 1, key, true);
            g.Text(g.frames + 1, utf8.substr(i, length));
            g.Key(g.frames + 1, key, false);
            Frame();
            i += length;
        }
    }
    void ClearField() {
        for (size_t n = Field().size(); n > 0; --n) {
            Press(PK_BACKSPACE);
        }
    }
};

TEST_F(LabNaming, SaveAsCopiesAndOverwritesInPlace) {
    const Bytes first = RecordBytes(Lab().GetRecord(0));
    Lab().SetCurrentRecord(Lab().GetRecord(0));
    std::snprintf(Zor().m_pLevel->m_szName, sizeof Zor().m_pLevel->m_szName, "%s", "First");

    // The box of the save button (action 0, nothing after the save): the level's name to start
    // with, the pending action kept.
    Zor().SaveExperimentAs(0);
    ASSERT_NE(InputBox(), nullptr);
    EXPECT_EQ(Zor().m_nQuestion, 0);
    EXPECT_EQ(Zor().m_nInputKind, 0);
    EXPECT_EQ(Field(), "First");
    FocusField();
    ClearField();
    // 0xEB is in the name set, "?" and "/" are not.
    Type("T\xC3\xABst?/1");
    EXPECT_EQ(Field(), "T\xEBst1");
    Ticker();
    Press(PK_RETURN);
    // A new name: a copy appended and made current, the old record unchanged, all saved.
    EXPECT_EQ(InputBox(), nullptr);
    EXPECT_EQ(RecordNames(), (Lines{"First", "Second", "Third", "T\xEBst1"}));
    EXPECT_EQ(RecordBytes(Lab().GetRecord(0)), first);
    EXPECT_EQ(Lab().GetCurrentRecord(), Lab().GetRecord(3));
    EXPECT_STREQ(Zor().m_pLevel->m_szName, "T\xEBst1");
    EXPECT_GT(Lab().GetRecord(3)->GetSize(), 0u);
    EXPECT_EQ(Zor().m_nInputKind, 0);
    EXPECT_NE(std::find(TickerLines().begin(), TickerLines().end(), Zor().Text("lab_saved")),
              TickerLines().end());
    LabArchive back;
    uint8_t header[kLabHeaderSize];
    ASSERT_GT(back.Load(kPlayerLab, header, kLabHeaderSize, LabKeySetting().text), 0u);
    EXPECT_EQ(back.GetRecordCount(), 4u);
    EXPECT_EQ(RecordBytes(back.GetRecord(3)), RecordBytes(Lab().GetRecord(3)));

    // The name of another record asks first; No keeps the input box.
    const Bytes second = RecordBytes(Lab().GetRecord(1));
    Zor().SaveExperimentAs(0);
    FocusField();
    ClearField();
    Type("Second");
    Press(PK_RETURN);
    ASSERT_NE(Question(), nullptr);
    EXPECT_EQ(Zor().m_nInputKind, 1);
    EXPECT_EQ(Lab().GetOverwriteRecord(), Lab().GetRecord(1));
    EXPECT_NE(InputBox(), nullptr);
    Question()->OnNotify(kUiAnswerNo, 0);
    EXPECT_EQ(Zor().m_nInputKind, 0);
    ASSERT_NE(InputBox(), nullptr);
    EXPECT_EQ(RecordBytes(Lab().GetRecord(1)), second);
    // Yes puts the experiment in that record's place: the count and order stay.
    FocusField();
    Press(PK_RETURN);
    ASSERT_NE(Question(), nullptr);
    Question()->OnNotify(kUiAnswerYes, 0);
    EXPECT_EQ(InputBox(), nullptr);
    EXPECT_EQ(Zor().m_nInputKind, 0);
    EXPECT_EQ(RecordNames(), (Lines{"First", "Second", "Third", "T\xEBst1"}));
    EXPECT_EQ(RecordBytes(Lab().GetRecord(1)), RecordBytes(Lab().GetRecord(3)));
    EXPECT_EQ(Lab().GetCurrentRecord(), Lab().GetRecord(1));
    EXPECT_EQ(Lab().GetOverwriteRecord(), nullptr);
    EXPECT_EQ(ItemTexts(game().GetDlgChooseLevel()->GetList()).size(), 4u);
    ASSERT_GT(back.Load(kPlayerLab, header, kLabHeaderSize, LabKeySetting().text), 0u);
    EXPECT_EQ(RecordBytes(back.GetRecord(1)), RecordBytes(Lab().GetRecord(1)));
}

TEST_F(LabNaming, RenameRefusesADuplicateAndTakesANewName) {
    Zor().FillExperimentList();
    CMirnListBox* list = game().GetDlgChooseLevel()->GetList();
    const PtrListPos third = list->GetItemAt(2);
    Zor().RenameExperiment(third);
    ASSERT_NE(InputBox(), nullptr);
    EXPECT_EQ(Zor().m_nInputKind, 2);
    EXPECT_EQ(Zor().m_pRenameItem, third);
    EXPECT_EQ(Field(), "Third");
    FocusField();
    ClearField();
    // A 25th character is refused.
    Type("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(Field(), "ABCDEFGHIJKLMNOPQRSTUVWX");
    ClearField();
    // A duplicate: one line, nothing renamed, the box open in rename mode.
    Type("Second");
    Ticker();
    Press(PK_RETURN);
    EXPECT_EQ(TickerLines(), (Lines{std::string(Zor().Text("experiment_named")) + " 'Second' " +
                                    Zor().Text("already_exsists")}));
    EXPECT_EQ(RecordNames(), (Lines{"First", "Second", "Third"}));
    EXPECT_EQ(Zor().m_nInputKind, 2);
    ASSERT_NE(InputBox(), nullptr);
    // A good name: renamed, saved, the item shows it.
    ClearField();
    Type("New");
    Ticker();
    Press(PK_RETURN);
    EXPECT_EQ(InputBox(), nullptr);
    EXPECT_EQ(TickerLines(), Lines{Zor().Text("lab_saved")});
    EXPECT_EQ(RecordNames(), (Lines{"First", "Second", "New"}));
    EXPECT_EQ(ItemTexts(list), (Lines{"1. First", "2. Second", "3. New"}));
    EXPECT_EQ(Zor().m_nInputKind, 0);
    LabArchive back;
    uint8_t header[kLabHeaderSize];
    ASSERT_GT(back.Load(kPlayerLab, header, kLabHeaderSize, LabKeySetting().text), 0u);
    EXPECT_STREQ(back.GetRecord(2)->GetName(), "New");
}

}  // namespace
