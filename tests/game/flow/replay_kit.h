#pragma once

// The campaign replay kit: the game started on the build folder's runtime data tree (with the
// campaign laboratory the data target built), the campaign's sources from content/campaign, and
// the player's moves of a solution through the real mouse: a part taken from the parts bar,
// turned and mirrored while held, carried and put down (refused where the game refuses it, so a
// solution that overlaps stays refused; a part whose template snaps snaps while it is carried from
// the bar, as the player's does); a connection drawn with the connect tool from the bar's dummy.
// Runs go by the game's fixed step until the experiment is solved, everything rests (no fuse
// burning) or the time is up.
//
//     class MyReplay : public CampaignReplayTest {};
//     TEST_F(MyReplay, Something) {
//         StartGame();
//         for (const CampaignRow& row : Rows()) {
//             PlayExperiment(row.index);
//             std::vector<ObjectTreeNode*> parts;
//             ASSERT_TRUE(PlaceSolution(row.solution, &parts));
//             const CampaignRun run = RunExperiment(row.source.time);
//         }
//     }

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/lab_archive.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "game/simulation/fuse.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_level_done.h"
#include "tests/game/flow/mouse_kit.h"
#include "tools/campaign/campaign_builder.h"
#include "tools/campaign/campaign_source.h"

// One experiment of the campaign: its place (the record's index), its sources.
struct CampaignRow {
    int32_t index = 0;
    std::string stem;  // "NN_<slug>", named in every failure
    CampaignSource source;
    CampaignSolution solution;
};

// What a run came to.
struct CampaignRun {
    bool started = false;
    bool solved = false;
    int32_t steps = 0;       // fixed steps run
    double simulated = 0.0;  // seconds of simulation
    double wall = 0.0;       // seconds it took
};

class CampaignReplayTest : public MouseFlowTest {
protected:
    static constexpr double kStep = 0.01;  // the game's fixed step
    // A run ends early once for kRestSteps steps no node of the machine moved more than
    // kRestMotion (or turned more than kRestTurn) between samples kRestSample steps apart: a
    // ball rolling out slowly or a balloon bobbing under a board counts as at rest.
    static constexpr int32_t kRestSample = 50;
    static constexpr float kRestMotion = 0.05f;
    static constexpr float kRestTurn = 1.0f;
    static constexpr int32_t kRestSteps = 300;
    // Frames between carrying a part and putting it down: the look of a held part checks the
    // borders at most every 0.25 s of game time.
    static constexpr int kSettleFrames = 15;
    // More frames than the parts bar plank's quarter turn takes.
    static constexpr int kPlankFrames = 100;
    // A traced run prints the machine this often (ZOR_CAMPAIGN_TRACE=1 traces the solutions).
    static constexpr int32_t kTraceSteps = 25;

    void SetUp() override {
        MouseFlowTest::SetUp();
        recording = true;
        tree.builtTree = ZOR_BUILD_DIR;
    }
    void TearDown() override {
        if (started_) {
            Zor().m_SpeechStream.Stop();
            Finish();
        }
        MouseFlowTest::TearDown();
    }

    static std::string SourceFolder() {
        return std::string(ZOR_TEST_DATA) + "/../../../content/campaign";
    }

    // Every experiment of content/campaign with its solution; a file that does not read fails
    // the test with its name and line.
    static std::vector<CampaignRow> Rows() {
        std::vector<CampaignRow> rows;
        for (const std::string& path : ListExperimentSources(SourceFolder())) {
            CampaignRow row;
            row.index = static_cast<int32_t>(rows.size());
            row.stem = ExperimentStem(path);
            std::string error;
            EXPECT_TRUE(ReadExperimentSource(path, &row.source, &error)) << error;
            EXPECT_TRUE(ReadSolution(SolutionPathOf(path), &row.solution, &error)) << error;
            rows.push_back(row);
        }
        return rows;
    }

    // The golden start on the built tree; the start screen has loaded the campaign laboratory.
    void StartGame() {
        ASSERT_EQ(Start(), S_OK);
        started_ = true;
    }

    CZORLevel& Level() { return *Zor().m_pLevel; }
    ObjectTreeNode* Elements() { return Level().m_pElements; }
    ObjectTreeNode* Bar() { return Level().m_pBar; }

    // The experiment at that index in play as the campaign sets it up, without the task's speech
    // and memo box (they would take the mouse); the level-done dialog of an earlier one hidden.
    // False when the laboratory has no such experiment.
    bool PlayExperiment(int32_t index) {
        if (Zor().m_pLab == nullptr ||
            index >= static_cast<int32_t>(Zor().m_pLab->GetRecordCount())) {
            return false;
        }
        game().GetDlgLevelDone()->Hide();
        Zor().m_bSkipStartSpeech = 1;
        Zor().StartCampaign(index);
        WaitForBar();
        return Elements() != nullptr;
    }

    // The parts bar shows its entries only once its plank rests (the start turns it open); the
    // mouse then rests on the table.
    void WaitForBar() {
        Steps(2);
        const ObjectTreeNode* plank = Zor().m_pLevelBarPlank;
        for (int i = 0; i < kPlankFrames && plank != nullptr && plank->angularVelocity.y != 0.0f;
             ++i) {
            Step();
        }
        Hover(TablePixel(0.0f, 0.0f));
    }

    // The bar entry of that template that the player sees, null when none.
    ObjectTreeNode* BarEntry(const std::string& name) {
        for (ObjectTreeNode* entry : level_nodes::ChildrenOf(Bar())) {
            if (name == entry->GetName() && entry->visible != 0) {
                return entry;
            }
        }
        return nullptr;
    }

    // The part put down at (x, y) as the player does it; the new element, or null with why.
    ObjectTreeNode* PlacePart(const std::string& name, float x, float y, int32_t turns, bool flip,
                              std::string* why) {
        ObjectTreeNode* entry = BarEntry(name);
        if (entry == nullptr) {
            *why = "the parts bar holds no " + name;
            return nullptr;
        }
        const uint32_t before = Elements()->GetChildCount();
        Click(PixelOver(entry));
        if (!Holding()) {
            const ObjectTreeNode* over = Zor().m_pHoverElement;
            *why = "taking " + name + " from the bar held nothing (the mouse was over " +
                   (over != nullptr ? over->GetName() : "nothing") + ")";
            return nullptr;
        }
        for (int32_t i = 0; i < std::abs(turns); ++i) {
            Zor().ApplyToSelection(CZORGame::kActionTurn, turns > 0 ? 1 : 0);
        }
        if (flip) {
            Zor().ApplyToSelection(CZORGame::kActionFlip, 0);
        }
        Settle();
        // The held part keeps its offset from the cursor.
        const ObjectTreeNode* held = Zor().m_pSelection->GetChild(0);
        const D3DXVECTOR3 offset = held->pos - Zor().m_pCursor->pos;
        const D3DXVECTOR3 target = TablePixel(x - offset.x, y - offset.y);
        MoveTo(target, 4);
        Steps(kSettleFrames);
        Click(target);
        if (Holding()) {
            Click(target, kMouseRight);
        }
        if (Elements()->GetChildCount() != before + 1) {
            char at[64];
            std::snprintf(at, sizeof at, " at %.3f, %.3f", x, y);
            *why = name + " was refused" + at;
            return nullptr;
        }
        return Elements()->GetChild(static_cast<int32_t>(before));
    }

    // The end's element: among the machine's elements (E) or the parts placed (P).
    ObjectTreeNode* EndElement(const CampaignEnd& end, const std::vector<ObjectTreeNode*>& parts) {
        if (end.part) {
            return end.index < static_cast<int32_t>(parts.size()) ? parts[end.index] : nullptr;
        }
        return Elements()->GetChild(end.index);
    }

    // A pixel over the node, where the mouse finds it: its middle, else a little way around it
    // (a coil of rope has a hole in its middle).
    D3DXVECTOR3 PixelOver(const ObjectTreeNode* node) {
        Steps(kSettleFrames);
        Settle();
        static const float kAround[][2] = {{0, 0},      {0.17f, 0},   {-0.17f, 0},    {0, 0.17f},
                                           {0, -0.17f}, {0.1f, 0.1f}, {-0.1f, -0.1f}, {0.05f, 0}};
        for (const auto& d : kAround) {
            const D3DXVECTOR3 pixel = WorldPixel(node->pos + D3DXVECTOR3(d[0], d[1], 0.0f));
            Hover(pixel);
            if (Zor().m_pHoverElement == node) {
                return pixel;
            }
        }
        return NodePixel(node);
    }

    // Where the player points at a connection tag: on it, or a little way around it (within the
    // tag's reach, its node's VALF), wherever the mouse finds the tag's element there.
    D3DXVECTOR3 TagPixel(const Tag* tag, const ObjectTreeNode* element) {
        const ObjectTreeNode* node = level_nodes::NodeOf(tag);
        const float reach = 0.6f * (node != nullptr ? node->valF : 0.0f);
        const float around[][2] = {{0, 0},     {0, -reach},        {0, reach},       {-reach, 0},
                                   {reach, 0}, {0, -0.5f * reach}, {0, 0.5f * reach}};
        D3DXVECTOR3 first(0, 0, 0);
        for (size_t i = 0; i < sizeof around / sizeof around[0]; ++i) {
            const D3DXVECTOR3 at(tag->worldPosition.x + around[i][0],
                                 tag->worldPosition.y + around[i][1], 0.0f);
            const D3DXVECTOR3 pixel = WorldPixel(at);
            if (i == 0) {
                first = pixel;
            }
            Hover(pixel);
            if (Zor().m_pHoverElement == element) {
                return pixel;
            }
        }
        return first;
    }

    // The connection drawn with the connect tool: the dummy of its kind taken from the bar,
    // then a press on each tag. False with why.
    bool DrawConnection(const CampaignConnection& c, const std::vector<ObjectTreeNode*>& parts,
                        std::string* why) {
        const ObjectTreeNode* fromElement = EndElement(c.from, parts);
        const ObjectTreeNode* toElement = EndElement(c.to, parts);
        Tag* from = FindNamedTag(fromElement, c.from.tag);
        Tag* to = FindNamedTag(toElement, c.to.tag);
        const std::string line = "connection of line " + std::to_string(c.line);
        if (from == nullptr || to == nullptr || from->category == nullptr) {
            *why = line + ": an end names no tag";
            return false;
        }
        const char* dummy = from->category->type == kTagTypePower  ? "tmo_power_plug_dummy"
                            : from->category->type == kTagTypeBelt ? "tmo_belt_dummy"
                            : from->category->type == kTagTypeRope ? "tmo_rope_dummy"
                                                                   : nullptr;
        ObjectTreeNode* entry = dummy != nullptr ? BarEntry(dummy) : nullptr;
        if (entry == nullptr) {
            *why = line + ": the parts bar holds no connector for it";
            return false;
        }
        Click(PixelOver(entry));
        Click(TagPixel(from, fromElement));
        Steps(2);
        Click(TagPixel(to, toElement));
        Steps(2);
        if (Holding()) {
            Click(TagPixel(to, toElement), kMouseRight);
        }
        if (from->partner != to) {
            *why = line + (entry->visible == 0 ? ": the parts bar's connector is hidden in play"
                                               : ": the connect tool did not join the two tags");
            return false;
        }
        return true;
    }

    // The solution's parts and connections; false at the first one refused, with why.
    bool PlaceSolution(const CampaignSolution& solution, std::vector<ObjectTreeNode*>* parts,
                       std::string* why) {
        parts->clear();
        for (const CampaignPart& part : solution.parts) {
            ObjectTreeNode* placed =
                PlacePart(part.templateName, part.x, part.y, part.turns, part.flip, why);
            if (placed == nullptr) {
                *why = "line " + std::to_string(part.line) + ": " + *why;
                return false;
            }
            parts->push_back(placed);
        }
        for (const CampaignConnection& c : solution.connections) {
            if (!DrawConnection(c, *parts, why)) {
                return false;
            }
        }
        return true;
    }

    // The parts bar's bonus as the goal handling counts it: 50 per part left.
    int32_t BarBonus() { return 50 * Level().CountParts(Bar(), nullptr, false); }

    // Starts the run and steps it until solved, at rest, or seconds of simulation; the run is
    // left running (stopped by StopRun).
    CampaignRun RunExperiment(double seconds, bool trace = false) {
        CampaignRun run;
        game().ToggleSimulation();
        run.started = Level().m_bRunning != 0;
        if (!run.started) {
            return run;
        }
        const auto begin = std::chrono::steady_clock::now();
        const int32_t limit = static_cast<int32_t>(std::lround(seconds / kStep));
        std::vector<D3DXVECTOR3> last = MachinePlaces();
        int32_t still = 0;
        while (run.steps < limit && Level().bCompleted == 0 && still < kRestSteps) {
            game().Step(kStep);
            ++run.steps;
            if (trace && run.steps % kTraceSteps == 0) {
                Trace(run.steps);
            }
            if (run.steps % kRestSample == 0) {
                const std::vector<D3DXVECTOR3> now = MachinePlaces();
                still = Moved(last, now) || Waiting() ? 0 : still + kRestSample;
                last = now;
            }
        }
        run.solved = Level().bCompleted != 0;
        run.simulated = run.steps * kStep;
        run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        return run;
    }
    void StopRun() {
        if (Level().m_bRunning != 0) {
            game().ToggleSimulation();
        }
        game().GetDlgLevelDone()->Hide();
    }

    static bool Tracing() {
        const char* trace = std::getenv("ZOR_CAMPAIGN_TRACE");
        return trace != nullptr && trace[0] == '1';
    }
    // Every element of the machine with its place, turn and state; first the parts bar.
    void Trace(int32_t steps) {
        if (steps == kTraceSteps) {
            for (const ObjectTreeNode* entry : level_nodes::ChildrenOf(Bar())) {
                std::printf("  bar %s count %d valF %.2f\n", entry->GetName(), entry->count,
                            entry->valF);
            }
        }
        std::printf("t %.2f\n", steps * kStep);
        int32_t i = 0;
        for (const ObjectTreeNode* element : level_nodes::ChildrenOf(Elements())) {
            std::printf("  E%d %s pos %.3f %.3f rot %.3f valF %.2f valN %d\n", i++,
                        element->GetName(), element->pos.x, element->pos.y, element->rot.z,
                        element->valF, element->valN);
        }
    }

private:
    bool Holding() { return Zor().m_pSelection->GetChildCount() > 0; }
    void Settle() { game().GetSceneWorld()->GetLiveTree()->UpdateTransforms(nullptr); }

    // Something of the machine works on without moving: a fuze burns, or a cannon's, rocket's or
    // dynamite's own fuse runs out its three seconds.
    bool Waiting() {
        for (const ObjectTreeNode* element : level_nodes::ChildrenOf(Elements())) {
            const std::string name = element->GetName();
            if ((name == "tmo_fuze" && element->fuse != nullptr &&
                 element->fuse->GetFlameCount() > 0) ||
                ((name == "tmo_heat_cannon" || name == "tmo_heat_rocket" ||
                  name == "tmo_heat_dynamite") &&
                 element->valF == 1.0f)) {
                return true;
            }
        }
        return false;
    }

    // The position and turn of every node of the machine, depth first.
    std::vector<D3DXVECTOR3> MachinePlaces() {
        std::vector<D3DXVECTOR3> places;
        Collect(Elements(), &places);
        return places;
    }
    static void Collect(const ObjectTreeNode* node, std::vector<D3DXVECTOR3>* places) {
        for (const ObjectTreeNode* child : level_nodes::ChildrenOf(node)) {
            places->push_back(child->pos);
            places->push_back(child->rot);
            Collect(child, places);
        }
    }
    static bool Moved(const std::vector<D3DXVECTOR3>& a, const std::vector<D3DXVECTOR3>& b) {
        if (a.size() != b.size()) {
            return true;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            // Places and turns alternate.
            const float limit = i % 2 == 0 ? kRestMotion : kRestTurn;
            const D3DXVECTOR3 d = a[i] - b[i];
            if (std::fabs(d.x) > limit || std::fabs(d.y) > limit || std::fabs(d.z) > limit) {
                return true;
            }
        }
        return false;
    }

    bool started_ = false;
};
