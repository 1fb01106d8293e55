// Export and import of single experiments on a started game, and the laboratory saves and the
// export on a full disk (a forked child under a file-size limit) and into a read-only folder.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/gui/mirn_list_box.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_choose_level.h"
#include "platform/win/file_system.h"
#include "tests/game/flow/lab_kit.h"

namespace {

class LabExchange : public LabFlowTest {
protected:
    void SetUp() override {
        LabFlowTest::SetUp();
        std::filesystem::create_directories("exports");
        LabSpec spec;
        spec.names = {"First", "X", "Third"};
        WriteLab(kPlayerLab, spec);
        Zor().SetUserName("Exporter");
        ASSERT_EQ(Zor().LoadEditorLab(), 1);
        Zor().FillExperimentList();
    }
    CMirnListBox* List() { return game().GetDlgChooseLevel()->GetList(); }
    void Select(int32_t index) { List()->SetCurSel(List()->GetItemAt(index)); }
    const char* Key() { return LabKeySetting().text; }
    bool Posted(const std::string& line) {
        const Lines lines = TickerLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(LabExchange, ExportThenImportIntoAnotherLaboratory) {
    const Bytes x = RecordBytes(Lab().GetRecord(1));
    // Without a selection nothing is written or said.
    List()->SetCurSel(nullptr);
    Ticker();
    Zor().ExportExperiment("exports/none", Key());
    EXPECT_FALSE(PlatformFileExists("exports/none.pwe"));
    EXPECT_EQ(TickerLines(), Lines{});
    // The selected experiment, with the exporting player's header.
    Select(1);
    Zor().ExportExperiment("exports/X", Key());
    EXPECT_EQ(TickerLines(), Lines{Notice("X", "successfully_exported")});
    std::unique_ptr<ExperimentRecord> read;
    uint8_t header[kLabHeaderSize];
    ASSERT_GT(Lab().ReadExportedRecord("exports/X.pwe", read, header, kLabHeaderSize, Key()), 0u);
    EXPECT_STREQ(LabHeaderFields::Of(header).owner, "Exporter");
    EXPECT_STREQ(LabHeaderFields::Of(header).format, "0.01");
    EXPECT_EQ(RecordBytes(read.get()), x);

    // Into another player's laboratory: appended with its bytes, the exporter's header kept.
    LabSpec other;
    other.owner = "PlayerC";
    other.names = {"A", "B"};
    WriteLab("Other", other);
    game().SetLabNameEditor("Other");
    Zor().SetUserName("PlayerC");
    ASSERT_EQ(Zor().LoadEditorLab(), 1);
    Lab().SetCurrentRecord(Lab().GetRecord(0));
    Ticker();
    Zor().ImportExperiment("exports/X", Key());
    EXPECT_EQ(RecordNames(), (Lines{"A", "B", "X"}));
    EXPECT_EQ(RecordBytes(Lab().GetRecord(2)), x);
    EXPECT_STREQ(LabHeaderFields::Of(Zor().m_LabHeader).owner, "Exporter");
    EXPECT_EQ(Lab().GetCurrentRecord(), nullptr);
    EXPECT_EQ(TickerLines(), Lines{Notice("X", "successfully_imported")});
    EXPECT_EQ(ItemTexts(List()), (Lines{"1. A", "2. B", "3. X"}));
    LabArchive back;
    ASSERT_GT(back.Load("Other", header, kLabHeaderSize, Key()), 0u);
    EXPECT_EQ(back.GetRecordCount(), 3u);
    // The same name again, spelt in another case: that experiment replaced in place, saved.
    const Bytes changed = DataOf("changed X");
    WriteExport("exports/Y.pwe", LabSpec{}, "A", changed);
    Zor().ImportExperiment("EXPORTS/y", Key());
    EXPECT_EQ(RecordNames(), (Lines{"A", "B", "X"}));
    EXPECT_EQ(RecordBytes(Lab().GetRecord(0)), changed);
    ASSERT_GT(back.Load("Other", header, kLabHeaderSize, Key()), 0u);
    EXPECT_EQ(RecordBytes(back.GetRecord(0)), changed);
}

TEST_F(LabExchange, RefusedImportsLeaveTheLaboratory) {
    const Bytes labBefore = ReadBytes(LabPath(kPlayerLab));
    const Bytes xBefore = RecordBytes(Lab().GetRecord(1));
    LabSpec wrong;
    wrong.format = "0.02";
    WriteExport("exports/wrong.pwe", wrong, "X", DataOf("other X"));
    const Bytes good = WriteExport("exports/good.pwe", LabSpec{}, "X", DataOf("other X"));
    WriteBytes("exports/cut.pwe", Bytes(good.begin(), good.begin() + good.size() * 6 / 10));
    LabSpec otherKey;
    otherKey.key = "AnotherLabKey1";
    WriteExport("exports/key.pwe", otherKey, "X", DataOf("other X"));
    struct Row {
        const char* path;
        Lines ticker;
    };
    const std::vector<Row> rows = {
        {"exports/wrong",
         {"Laboratory 'X' has wrong format: 0.02 !!!",
          Notice("exports/wrong", "importing_failed")}},
        {"exports/cut", {Notice("exports/cut", "importing_failed")}},
        {"exports/key", {Notice("exports/key", "importing_failed")}},
        {"exports/missing", {Notice("exports/missing", "importing_failed")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        Lab().SetCurrentRecord(Lab().GetRecord(0));
        Ticker();
        Zor().ImportExperiment(row.path, Key());
        EXPECT_EQ(TickerLines(), row.ticker);
        EXPECT_EQ(RecordNames(), (Lines{"First", "X", "Third"}));
        EXPECT_EQ(RecordBytes(Lab().GetRecord(1)), xBefore);
        EXPECT_EQ(Lab().GetCurrentRecord(), nullptr);
        EXPECT_EQ(ReadBytes(LabPath(kPlayerLab)), labBefore);
    }
    // A hostile name keeps only its characters of the name set.
    WriteExport("exports/evil.pwe", LabSpec{},
                "../a/\x01\x7F"
                "b..c\xE4",
                DataOf("evil"));
    Zor().ImportExperiment("exports/evil", Key());
    EXPECT_EQ(RecordNames(), (Lines{"First", "X", "Third", "abc\xE4"}));
}

// A save that cannot be completed: the old file byte for byte, the failure on the ticker and no
// success text. Each case runs in a forked child; its exit code is the number of failed checks.
class LabSaveFailures : public LabExchange {
protected:
    // Runs the step in a child whose files may not grow past limit bytes (0: no limit).
    int InChild(rlim_t limit, const std::function<int()>& step) {
        const pid_t child = fork();
        if (child == 0) {
            if (limit > 0) {
                signal(SIGXFSZ, SIG_IGN);
                rlimit rl{};
                getrlimit(RLIMIT_FSIZE, &rl);
                rl.rlim_cur = limit;
                setrlimit(RLIMIT_FSIZE, &rl);
            }
            _exit(step());
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }
    // The old files the saves must keep: the campaign laboratory and an earlier export.
    void WriteOldFiles() {
        WriteLab(kCampaignLab, LabSpec{});
        WriteExport("exports/X.pwe", LabSpec{}, "old", DataOf("old"));
    }
    // The three saves, each expected to fail: the number of checks that did not hold.
    int FailingSaves() {
        int failed = 0;
        const Bytes player = ReadBytes(LabPath(kPlayerLab));
        const Bytes campaign = ReadBytes(LabPath(kCampaignLab));
        const Bytes exported = ReadBytes("exports/X.pwe");
        Ticker();
        failed += Zor().SaveLab() != 0;
        failed += ReadBytes(LabPath(kPlayerLab)) != player;
        failed += !Posted(Notice(kPlayerLab, "could_not_be_saved"));
        failed += Posted(Zor().Text("lab_saved"));
        Ticker();
        failed += Zor().SaveGameLab() != 0;
        failed += ReadBytes(LabPath(kCampaignLab)) != campaign;
        failed += !Posted(Notice(kCampaignLab, "could_not_be_saved"));
        Select(1);
        Ticker();
        Zor().ExportExperiment("exports/X", Key());
        failed += ReadBytes("exports/X.pwe") != exported;
        failed += TickerLines() != Lines{Notice("X", "exporting_failed")};
        // The host's save for the level answers the failure, and a save as keeps its box.
        failed += game().SavePlayerLab() != E_FAIL;
        Ticker();
        failed += Zor().AcceptSaveAs("On disk");
        failed += Zor().m_pLevel->bChanged != 1;
        failed += Posted(Zor().Text("lab_saved"));
        // An overwrite that cannot be saved answers so: the desktop then holds the pending
        // action back.
        Lab().SetOverwriteRecord(Lab().GetRecord(0));
        failed += Zor().AcceptOverwrite();
        failed += Zor().m_pLevel->bChanged != 1;
        return failed;
    }
};

TEST_F(LabSaveFailures, FullDiskKeepsTheOldFiles) {
    WriteOldFiles();
    EXPECT_EQ(InChild(64, [this] { return FailingSaves(); }), 0);
}

TEST_F(LabSaveFailures, ReadOnlyLabFolderKeepsTheOldFiles) {
    if (RunningAsSuperuser()) {
        GTEST_SKIP() << "permission bits do not bind the superuser";
    }
    WriteOldFiles();
    const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec;
    std::filesystem::permissions("data/labs", readOnly);
    std::filesystem::permissions("exports", readOnly);
    EXPECT_EQ(InChild(0, [this] { return FailingSaves(); }), 0);
    std::filesystem::permissions("data/labs", std::filesystem::perms::owner_all);
    std::filesystem::permissions("exports", std::filesystem::perms::owner_all);
}

}  // namespace
