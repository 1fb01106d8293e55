// The answers to the pending question (m_nQuestion) in the player's laboratory, each given with
// a click on the question's button, and leaving an experiment with the exit button.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/gui/mirn_list_box.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/message_list.h"
#include "tests/game/flow/button_lab.h"
#include "tests/game/flow/campaign_kit.h"

namespace {

// Puts pending questions to the game and checks what a Yes or a No does to the loaded experiment,
// the laboratory in memory and its file. Fresh must run first: it writes the laboratory's file,
// loads E1 and keeps E1's bytes from disk, which Saved later compares with the file. AskAndAnswer
// then sets the code and clicks the answer; the second test gets its question from the exit button
// instead. Checks of saving read the file again, so a change made only in memory does not pass for
// a save.
class Questions : public ButtonLabTest {
protected:
    void SetUp() override {
        ButtonLabTest::SetUp();
        ASSERT_EQ(StartButtons(), S_OK);
        lab.owner = "PlayerA";
        lab.experiments = TinyExperiments(game(), 3);
    }

    // The player's laboratory written anew and read, in the editor with experiment E1 loaded
    // and a box added to it, nothing open.
    void Fresh() {
        ASSERT_TRUE(lab.Write(game().GetLabNameEditor()));
        Zor().EnterEditorLab();
        ASSERT_EQ(Zor().LoadEditorLab(), 1);
        Zor().LoadExperiment(Record("E1"));
        // With the list closed and the mode at 0 here, a row that finds the list visible and the
        // mode 1 knows that its answer did it.
        game().GetDlgChooseLevel()->CloseDialog();
        Zor().nMode = 0;
        FocusDesktop();
        // Taken before the box is placed: the box makes the loaded experiment differ from these
        // bytes, so that a save shows in Saved.
        original = DiskRecord("E1");
        Place("tmo_box", 0.0f, 1.0f);
        WaitForBoard();
    }
    ExperimentRecord* Record(const char* name) {
        return Zor().m_pLab->FindRecordByName(name, nullptr);
    }
    // Whether E1 was saved into the laboratory's file since it was loaded.
    bool Saved() { return DiskRecord("E1") != original; }
    // Reads the file into an archive of its own, so the game's loaded laboratory is neither used
    // nor touched.
    std::string DiskRecord(const char* name) {
        LabArchive archive;
        uint8_t header[kLabHeaderSize];
        archive.Load(game().GetLabNameEditor(), header, kLabHeaderSize, LabKeySetting().text);
        return RecordBytes(archive.FindRecordByName(name, nullptr));
    }
    // The question with the code, as the game asks it, answered with a click.
    void AskAndAnswer(int32_t code, bool yes) {
        // The code is set before the click because the answer is handled by the code found here.
        Zor().m_nQuestion = code;
        CWndDesktop* desktop = game().GetDesktop();
        desktop->SetPendingQuestion(game().MessageBox("Sure?", "Question", desktop, 2 | 4));
        Answer(yes);
    }
    uint32_t RecordsOnDisk() {
        LabArchive archive;
        uint8_t header[kLabHeaderSize];
        archive.Load(game().GetLabNameEditor(), header, kLabHeaderSize, LabKeySetting().text);
        return archive.GetRecordCount();
    }

    CampaignLab lab;
    std::string original;
};

TEST_F(Questions, EachCodeAndAnswer) {
    struct Row {
        const char* what;
        int32_t code;
        bool yes;
        // Runs after Fresh, not when the table is built: the records it looks up belong to the
        // laboratory that Fresh has just loaded.
        std::function<void()> setUp;
        std::function<void()> check;
    };
    const auto startScreen = [this] { EXPECT_EQ(Zor().m_bStartScreen, 1); };
    const std::vector<Row> rows = {
        {"1 yes: saved, then the chosen one loaded", 1, true,
         [this] { Zor().m_pSelectedRecord = Record("E2"); },
         [this] {
             EXPECT_TRUE(Saved());
             EXPECT_STREQ(Level().m_szName, "E2");
             EXPECT_EQ(Zor().nMode, 0);
             EXPECT_FALSE(game().GetDlgChooseLevel()->IsVisible());
         }},
        {"1 no: loaded without saving", 1, false,
         [this] { Zor().m_pSelectedRecord = Record("E2"); },
         [this] {
             EXPECT_FALSE(Saved());
             EXPECT_STREQ(Level().m_szName, "E2");
         }},
        {"2 yes: saved, a new experiment", 2, true, [] {},
         [this] {
             EXPECT_TRUE(Saved());
             EXPECT_EQ(Level().m_bNew, 1);
             EXPECT_STREQ(Level().m_szName, Zor().Text("new_experiment"));
         }},
        {"2 no: a new experiment", 2, false, [] {},
         [this] {
             EXPECT_FALSE(Saved());
             EXPECT_EQ(Level().m_bNew, 1);
             EXPECT_EQ(Level().m_pElements->GetChildCount(), 0u);
         }},
        {"3 yes: saved, the start screen", 3, true, [] {},
         [&] {
             EXPECT_TRUE(Saved());
             startScreen();
         }},
        {"3 no: the start screen", 3, false, [] {},
         [&] {
             EXPECT_FALSE(Saved());
             startScreen();
         }},
        {"4 no: as 3", 4, false, [] {}, startScreen},
        {"5 yes: saved, the list", 5, true, [] {},
         [this] {
             EXPECT_TRUE(Saved());
             EXPECT_TRUE(game().GetDlgChooseLevel()->IsVisible());
             EXPECT_EQ(Zor().nMode, 1);
         }},
        {"5 no: a never-saved new record deleted, the list", 5, false,
         [this] {
             Level().NewExperiment();
             // The new record exists in memory only: the laboratory holds 4 records against 3 in
             // the file, and the No must bring it back to 3 without changing the file's count.
             Zor().m_pLab->NewRecord("Fresh");
         },
         [this] {
             EXPECT_EQ(Record("Fresh"), nullptr);
             EXPECT_EQ(Zor().m_pLab->GetRecordCount(), 3u);
             EXPECT_EQ(RecordsOnDisk(), 3u);
             EXPECT_TRUE(game().GetDlgChooseLevel()->IsVisible());
             EXPECT_EQ(game().GetDlgChooseLevel()->GetList()->GetItemCount(), 3u);
         }},
        {"7 yes: deleted, saved, the list refilled", 7, true,
         [this] { Zor().m_pRecordToDelete = Record("E3"); },
         [this] {
             EXPECT_EQ(Record("E3"), nullptr);
             // The file began with 3 records; 2 here show that the deletion was also written, not
             // just made in memory.
             EXPECT_EQ(RecordsOnDisk(), 2u);
             EXPECT_EQ(CountMessages(Zor().Text("experiment_deleted")), 1);
             EXPECT_EQ(game().GetDlgChooseLevel()->GetList()->GetItemCount(), 2u);
         }},
        {"7 no: kept", 7, false, [this] { Zor().m_pRecordToDelete = Record("E3"); },
         [this] {
             EXPECT_NE(Record("E3"), nullptr);
             EXPECT_EQ(RecordsOnDisk(), 3u);
         }},
        {"9 yes, unchanged: the start screen at once", 9, true, [this] { Level().bChanged = 0; },
         [&] {
             startScreen();
             EXPECT_EQ(game().GetDesktop()->GetChildById(game().GetDesktop()->GetOpenInputBox()),
                       nullptr);
         }},
        {"9 no: stays", 9, false, [] {}, [this] { EXPECT_EQ(Zor().m_bStartScreen, 0); }},
        {"11 yes: cleared and changed", 11, true, [this] { Level().bChanged = 0; },
         [this] {
             EXPECT_EQ(Level().m_pElements->GetChildCount(), 0u);
             EXPECT_EQ(Level().bChanged, 1);
         }},
        {"11 no: kept", 11, false, [] {},
         [this] { EXPECT_EQ(CountIn(Level().m_pElements, "tmo_box"), 1); }},
        {"another code, yes: the code cleared", 42, true, [] {},
         [this] { EXPECT_EQ(Zor().m_nQuestion, 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Fresh();
        // Each row counts only its own messages; the row for code 7 expects exactly one.
        Zor().m_pMessages->Clear();
        row.setUp();
        AskAndAnswer(row.code, row.yes);
        // Whatever the code and the answer, the question's box must be gone.
        EXPECT_EQ(Question(), nullptr);
        row.check();
    }
}

TEST_F(Questions, LeavingAChangedExperimentAsksForANameFirst) {
    // Unchanged: the exit's Yes leaves at once.
    Fresh();
    // Set by hand, since Fresh has just placed a box in the experiment.
    Level().bChanged = 0;
    ClickButton("mo_button_exit");
    Answer(true);
    EXPECT_EQ(Zor().m_bStartScreen, 1);

    // Changed: the name box opens for action 3; its No leaves without saving.
    Fresh();
    Level().bChanged = 1;
    ClickButton("mo_button_exit");
    Answer(true);
    EXPECT_EQ(Zor().m_bStartScreen, 0);
    // The Yes has not left yet: code 3 stays pending while the name box is open, and that box's
    // answer decides.
    EXPECT_EQ(Zor().m_nQuestion, 3);
    CWndDesktop* desktop = game().GetDesktop();
    // The cast gives null both when no box is open and when the window is of another type, so the
    // check below covers both.
    auto* box = dynamic_cast<CDlgInputBox*>(desktop->GetChildById(desktop->GetOpenInputBox()));
    ASSERT_NE(box, nullptr);
    ClickWindow(box->GetChildById(kUiAnswerNo));
    EXPECT_EQ(Zor().m_bStartScreen, 1);
    // The Yes to the exit question alone saves nothing: after the name box's No, E1 on disk is
    // still as it was loaded.
    EXPECT_FALSE(Saved());
}

}  // namespace
