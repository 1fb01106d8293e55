// The campaign replayed: every experiment of content/campaign, as the built campaign laboratory
// holds it, restored through the campaign's own start, run without the player's parts (not
// solved), with its stored solution placed by the mouse (solved in time, scored by the time left
// and the parts left), and with the same parts dropped at random on the free table (at most two
// of ten solve it). One game serves the whole table; each row prints its times.
//
// The table runs in three tests (experiments 1-8, 9-16, 17 on), so that they run side by side.
// ZOR_CAMPAIGN_ONLY=03,05 runs only those experiments (by number); ZOR_CAMPAIGN_TRACE=1 prints
// the machine every quarter second of the runs. The sanitizer build drops the random placements
// but one per experiment, the slowest part of the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/flow/replay_kit.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomPlacements = 1;
#else
constexpr int kRandomPlacements = 10;
#endif
constexpr int kMostRandomSolved = 2;
constexpr int kTriesPerPart = 12;

// The free table: inside the borders, above the catalogue desk, left of the parts bar.
constexpr float kFreeLeft = -4.4f;
constexpr float kFreeRight = 2.8f;
constexpr float kFreeBottom = -1.8f;
constexpr float kFreeTop = 3.2f;

// The experiments ZOR_CAMPAIGN_ONLY names ("03,05"); empty for all.
std::set<std::string> OnlyNumbers() {
    std::set<std::string> numbers;
    const char* only = std::getenv("ZOR_CAMPAIGN_ONLY");
    std::stringstream list(only != nullptr ? only : "");
    std::string number;
    while (std::getline(list, number, ',')) {
        numbers.insert(number);
    }
    return numbers;
}

// A small generator of our own, so that the placements are the same on every library.
class Placements {
public:
    explicit Placements(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    float Between(float low, float high) {
        state_ = state_ * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state_ >> 8) / 16777216.0f;
    }
    int32_t Below(int32_t n) {
        return static_cast<int32_t>(Between(0.0f, static_cast<float>(n))) % n;
    }

private:
    uint32_t state_;
};

class CampaignReplay : public CampaignReplayTest {
protected:
    // The parts of the solution put down at random places and turns (another place when one is
    // refused); the solution's connections drawn where they can be. False when a part found no
    // place.
    bool PlaceAtRandom(const CampaignSolution& solution, uint32_t seed) {
        Placements random(seed);
        std::vector<ObjectTreeNode*> parts;
        for (const CampaignPart& part : solution.parts) {
            ObjectTreeNode* placed = nullptr;
            std::string why;
            for (int i = 0; i < kTriesPerPart && placed == nullptr; ++i) {
                const float x = random.Between(kFreeLeft, kFreeRight);
                const float y = random.Between(kFreeBottom, kFreeTop);
                const int32_t turns = random.Below(32) - 16;
                placed = PlacePart(part.templateName, x, y, turns, random.Below(2) == 1, &why);
            }
            if (placed == nullptr) {
                return false;
            }
            parts.push_back(placed);
        }
        for (const CampaignConnection& c : solution.connections) {
            std::string why;
            DrawConnection(c, parts, &why);
        }
        return true;
    }

    // The parts bar holds every part and connector the solution uses, within its counts.
    void ExpectBarHolds(const CampaignSolution& solution) {
        std::map<std::string, int32_t> needed;
        for (const CampaignPart& part : solution.parts) {
            ++needed[part.templateName];
        }
        for (const auto& [name, count] : needed) {
            const ObjectTreeNode* entry = BarEntry(name);
            ASSERT_NE(entry, nullptr) << "the parts bar holds no " << name;
            EXPECT_GE(entry->count, count) << name;
        }
    }

    // The rows numbered first to last (as far as they exist), in one game.
    void RunRows(int first, int last) {
        const std::vector<CampaignRow> rows = Rows();
        ASSERT_FALSE(rows.empty()) << "no experiment in " << SourceFolder();
        if (static_cast<int>(rows.size()) < first) {
            GTEST_SKIP() << "no experiment numbered " << first << " or later yet";
        }
        StartGame();
        ASSERT_NE(Zor().m_pLab, nullptr);
        ASSERT_EQ(Zor().m_pLab->GetRecordCount(), rows.size())
            << "the built laboratory and content/campaign differ: rebuild the data tree";
        const std::set<std::string> only = OnlyNumbers();
        double total = 0.0;
        for (const CampaignRow& row : rows) {
            const int number = row.index + 1;
            if (number < first || number > last ||
                (!only.empty() && only.count(row.stem.substr(0, 2)) == 0)) {
                continue;
            }
            SCOPED_TRACE("experiment " + row.stem);
            const auto begin = std::chrono::steady_clock::now();
            EXPECT_STREQ(Zor().m_pLab->GetRecord(row.index)->GetName(), row.source.name.c_str());

            // As restored: the machine, the task, the allowance, the parts.
            ASSERT_TRUE(PlayExperiment(row.index));
            EXPECT_GT(Elements()->GetChildCount(), 0u);
            EXPECT_TRUE(Level().m_strTask == row.source.task.c_str());
            EXPECT_EQ(Level().m_nTimeAllowance, row.source.time);
            ExpectBarHolds(row.solution);

            // The machine as given does not solve itself.
            const CampaignRun bare = RunExperiment(row.source.time, Tracing());
            EXPECT_TRUE(bare.started);
            EXPECT_FALSE(bare.solved) << "solved without the player's parts";
            StopRun();

            // The stored solution solves it in time and is scored by what is left.
            ASSERT_TRUE(PlayExperiment(row.index));
            std::vector<ObjectTreeNode*> parts;
            std::string why;
            const bool placed = PlaceSolution(row.solution, &parts, &why);
            EXPECT_TRUE(placed) << row.stem << ".sol " << why;
            const int32_t bonus = BarBonus();
            const CampaignRun solved =
                placed ? RunExperiment(row.source.time, Tracing()) : CampaignRun();
            EXPECT_TRUE(solved.solved)
                << "the solution does not solve it in " << row.source.time << " s";
            if (solved.solved) {
                const double left = row.source.time - solved.simulated;
                EXPECT_NEAR(Level().m_nTimeValue, std::floor(left), 1.0);
                EXPECT_EQ(Level().m_nPartBonus, bonus);
                EXPECT_EQ(Zor().m_nScoreTotal,
                          static_cast<uint32_t>(Level().m_nTimeValue + Level().m_nPartBonus));
            }
            StopRun();

            // Dropped anywhere, the same parts rarely solve it.
            int randomSolved = 0;
            double randomSimulated = 0.0;
            double randomWall = 0.0;
            for (int seed = 1; seed <= kRandomPlacements; ++seed) {
                ASSERT_TRUE(PlayExperiment(row.index));
                if (!PlaceAtRandom(row.solution, static_cast<uint32_t>(seed * 100 + row.index))) {
                    continue;
                }
                const CampaignRun run = RunExperiment(row.source.time);
                randomSolved += run.solved ? 1 : 0;
                randomSimulated += run.simulated;
                randomWall += run.wall;
                StopRun();
            }
            EXPECT_LE(randomSolved, kMostRandomSolved)
                << randomSolved << " of " << kRandomPlacements << " random placements solve it";

            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            total += wall;
            std::printf(
                "campaign %s: solution %.2f s simulated (%.2f s wall), bare %.2f s (%.2f s), "
                "random %d of %d solved, %.2f s (%.2f s); row %.2f s wall\n",
                row.stem.c_str(), solved.simulated, solved.wall, bare.simulated, bare.wall,
                randomSolved, kRandomPlacements, randomSimulated, randomWall, wall);
        }
        std::printf("campaign %02d to %02d: %.2f s wall\n", first, last, total);
    }
};

// A third of the campaign each, so that the three run side by side.
TEST_F(CampaignReplay, Experiments01To08) {
    RunRows(1, 8);
}
TEST_F(CampaignReplay, Experiments09To16) {
    RunRows(9, 16);
}
TEST_F(CampaignReplay, Experiments17To24AndLater) {
    RunRows(17, 999);
}

}  // namespace
