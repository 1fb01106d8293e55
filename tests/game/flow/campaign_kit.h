#pragma once

// The campaign test kit: campaign laboratories written in the test with LabArchive from tiny
// experiments built in the started game's own level, the certificate texts for the string table,
// the player's moves of a campaign (solving an experiment, pressing continue, closing a sheet),
// and a fixture whose test starts the game itself.
//
//     CampaignLab lab;                        // the access word's, format "0.01"
//     lab.experiments = TinyExperiments(g, 4);
//     ASSERT_TRUE(lab.Write(g.GetLabNameGame()));
//     zor->ShowStartScreen();                 // loads it
//     zor->StartCampaign(0);
//     SolveAndContinue(g);

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/core/mirn_mini_input.h"
#include "game/flow/game.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "tests/game/flow/flow_runner.h"
#include "tests/game/flow/flow_tree.h"

// One experiment of a campaign laboratory: its name, type byte (0 locked) and record data.
struct CampaignExperiment {
    std::string name;
    uint8_t type = 0;
    std::vector<uint8_t> data;
};

// A laboratory file as the test writes it: the 64-byte header (owner, version, format) and the
// experiments, scrambled with the laboratory key in force.
struct CampaignLab {
    std::string owner = AccessWordSetting().text;
    std::string version = "V1.01";
    std::string format = "0.01";
    std::vector<CampaignExperiment> experiments;

    // Writes "data/labs/<name>.pwl" below the working folder; false when the archive refused.
    bool Write(const std::string& name) const {
        LabArchive archive;
        for (const CampaignExperiment& e : experiments) {
            ExperimentRecord* record = archive.NewRecord(e.name.c_str());
            if (record == nullptr) {
                return false;
            }
            record->SetType(e.type);
            if (!e.data.empty() &&
                record->Append(e.data.data(), static_cast<uint32_t>(e.data.size())) == 0) {
                return false;
            }
        }
        uint8_t header[kLabHeaderSize] = {};
        std::strncpy(reinterpret_cast<char*>(header), owner.c_str(),
                     PlayerLabHeader::kUserNameSize - 1);
        std::strncpy(reinterpret_cast<char*>(header) + offsetof(PlayerLabHeader, m_szVersion),
                     version.c_str(), PlayerLabHeader::kVersionSize - 1);
        std::strncpy(reinterpret_cast<char*>(header) + offsetof(PlayerLabHeader, m_szLabFormat),
                     format.c_str(), PlayerLabHeader::kLabFormatSize - 1);
        return archive.Save(name.c_str(), header, kLabHeaderSize, LabKeySetting().text) != 0;
    }
};

// The record data of an experiment built in the game's level: the named elements in the machine
// (each fixed in place, so that play leaves them there), the task text, 100 seconds. The level is
// left empty.
inline std::vector<uint8_t> TinyExperimentData(Game& g, const std::vector<std::string>& elements,
                                               const std::string& task) {
    CZORGame* zor = g.GetZorGame();
    CZORLevel* level = zor->m_pLevel.get();
    level->Clear();
    ObjectTree* live = g.GetSceneWorld()->GetLiveTree();
    for (const std::string& name : elements) {
        ObjectTreeNode* node = live->NewNode(name.c_str());
        EXPECT_NE(node, nullptr);
        if (node != nullptr) {
            node->bks = 1;
            EXPECT_TRUE(level->m_pElements->AddChild(node));
        }
    }
    level->m_strTask = CMirnString(task.c_str());
    level->m_nTimeValue = 100;
    ExperimentRecord record(&zor->m_Scrambler);
    EXPECT_GT(level->Save(&record), 0u);
    level->Clear();
    return std::vector<uint8_t>(record.GetData(), record.GetData() + record.GetSize());
}

// n experiments "E1" ... "En" of one element each, locked but the first, task "Task i".
inline std::vector<CampaignExperiment> TinyExperiments(Game& g, int32_t n) {
    std::vector<CampaignExperiment> out;
    for (int32_t i = 0; i < n; ++i) {
        const std::string number = std::to_string(i + 1);
        out.push_back({"E" + number, static_cast<uint8_t>(i == 0 ? 1 : 0),
                       TinyExperimentData(g, {"tmo_block"}, "Task " + number)});
    }
    return out;
}

// The string table of the tree with the certificate's texts added.
inline std::string CertificateStrings(const std::string& common1 = "Certificate\nof the lab") {
    std::string text = FlowTreeFiles()["scripts/strings/main.txt"];
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"certificate_common_1", common1},
        {"certificate_common_2", "Signed"},
        {"certificate_status_assistant", "Assistant"},
        {"certificate_status_doctor", "Doctor"},
        {"certificate_status_professor", "Professor"},
    };
    for (const auto& [key, value] : entries) {
        text += key + "\r\n{\r\n" + value + "\r\n}\r\n";
    }
    return text;
}

// The experiment in play is solved by a forced goal, and the level-done dialog's continue
// button pressed.
inline void SolveAndContinue(Game& g) {
    g.GetZorGame()->m_pLevel->GoalReached(nullptr, kGoalOwn, 1);
    ASSERT_TRUE(g.GetDlgLevelDone()->IsVisible());
    g.GetDlgLevelDone()->OnNotify(CDlgLevelDone::kContinue, 0);
}

// A key press on the desktop, as it reaches the desktop window.
inline void PressKeyOnDesktop(Game& g) {
    const GuiEvent press{kGuiKeyDown, 0};
    g.GetDesktop()->OnKey(press);
}

// A game-flow test whose game is started by the test (StartGame) and finished at its end, the
// speech player stopped first.
class StartedFlowTest : public GameFlowTest {
protected:
    void TearDown() override {
        if (started_) {
            zor()->m_SpeechStream.Stop();
            Finish();
        }
        GameFlowTest::TearDown();
    }
    void StartGame() {
        ASSERT_EQ(Start(), S_OK);
        started_ = true;
    }
    CZORGame* zor() { return game().GetZorGame(); }

private:
    bool started_ = false;
};
