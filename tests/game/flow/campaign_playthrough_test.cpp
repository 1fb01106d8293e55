// The campaign played through: from the start screen of the game on the built data tree, the
// campaign started from its beginning as the new-game note starts it, each experiment solved in
// turn by its stored solution placed with the mouse, the level-done dialog's continue pressed,
// each certificate sheet closed by a key, until the start screen comes back. The access word's
// laboratory gives exactly four certificates, in their order, the last after the last experiment.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "game/flow/lab_flow.h"
#include "game/ui/dlg_memo_box.h"
#include "tests/game/flow/campaign_kit.h"
#include "tests/game/flow/replay_kit.h"

namespace {

constexpr int32_t kCertificateShown = 3;

class CampaignPlaythrough : public CampaignReplayTest {};

TEST_F(CampaignPlaythrough, FromTheStartScreenToTheFourthCertificate) {
    const std::vector<CampaignRow> rows = Rows();
    ASSERT_GE(rows.size(), 4u) << "fewer experiments than certificates in " << SourceFolder();
    StartGame();
    ASSERT_EQ(Zor().m_bStartScreen, 1);
    ASSERT_EQ(Zor().m_pLab->GetRecordCount(), rows.size());
    EXPECT_STREQ(LabHeaderFields::Of(Zor().m_LabHeader).owner, AccessWordSetting().text);
    EXPECT_STREQ(LabHeaderFields::Of(Zor().m_LabHeader).version, "V1.01");
    EXPECT_STREQ(LabHeaderFields::Of(Zor().m_LabHeader).format, "0.01");
    EXPECT_EQ(Zor().m_pLab->GetRecord(0)->GetType(), 1);

    // The new-game note's own steps (its click comes with the start screen's notes).
    Zor().m_bNewGame = 1;
    Zor().StartCampaign(0);
    std::vector<std::string> certificates;
    std::vector<int32_t> after;
    for (const CampaignRow& row : rows) {
        SCOPED_TRACE("experiment " + row.stem);
        ASSERT_EQ(Zor().m_nLevelID, row.index);
        ASSERT_EQ(Zor().m_bStartScreen, 0);
        EXPECT_STREQ(Level().m_szName, row.source.name.c_str());
        // The task is shown; the player reads it and closes it.
        EXPECT_TRUE(game().GetDlgMemoBox()->IsVisible());
        game().GetDlgMemoBox()->OnNotify(CDlgMemoBox::kOk, 0);
        WaitForBar();
        std::vector<ObjectTreeNode*> parts;
        std::string why;
        ASSERT_TRUE(PlaceSolution(row.solution, &parts, &why)) << row.stem << ".sol " << why;
        const CampaignRun run = RunExperiment(row.source.time);
        ASSERT_TRUE(run.solved);
        ASSERT_TRUE(game().GetDlgLevelDone()->IsVisible());
        game().GetDlgLevelDone()->OnNotify(CDlgLevelDone::kContinue, 0);
        if (Zor().nMode == kCertificateShown) {
            certificates.push_back(Zor().m_szCertificate);
            after.push_back(row.index + 1);
            PressKeyOnDesktop(game());
            EXPECT_EQ(Zor().nMode, 0);
        }
        std::printf("playthrough %s solved after %.2f s, score %u\n", row.stem.c_str(),
                    run.simulated, Zor().m_nScoreTotal);
    }
    EXPECT_EQ(Zor().m_bStartScreen, 1) << "the start screen follows the last experiment";
    const std::vector<std::string> expected = {
        "certificate_status_trainee", "certificate_status_assistant", "certificate_status_doctor",
        "certificate_status_professor"};
    EXPECT_EQ(certificates, expected);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.back(), static_cast<int32_t>(rows.size()));
}

}  // namespace
