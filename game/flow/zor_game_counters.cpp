// The five flip counters of the laboratory, made at the controller's start-up.

#include "engine/core/proto.h"
#include "game/flow/digit_counter.h"
#include "game/flow/flow_owned.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"

namespace {

// One counter: its group in the laboratory scene and how its digits are built.
struct CounterRow {
    const char* group;
    const char* script;
    int32_t digits;
    float spacing;
    float speed;
    uint8_t countsUp;
};

// In GameCounter order, which is also the order they are made in.
const CounterRow kCounters[CZORGame::kCounterCount] = {
    {"mo_highscore", "scripts/elements/FlipCounterNumber_small.msc", 6, 0.125f, 10.0f, 1},
    {"mo_score_level", "scripts/elements/FlipCounterNumber_r.msc", 4, 0.25f, 10.0f, 0},
    {"mo_score_level_bonus", "scripts/elements/FlipCounterNumber_r.msc", 4, 0.25f, 10.0f, 0},
    {"mo_score", "scripts/elements/FlipCounterNumber.msc", 6, 0.25f, 10.0f, 1},
    {"mo_element_count", "scripts/elements/FlipCounterNumber_r.msc", 2, 0.25f, 20.0f, 0},
};

// The parts-left counter's digits glide in at this speed.
constexpr float kElementCountVelocity = 10.0f;

}  // namespace

HRESULT CZORGame::MakeCounters() {
    for (int32_t i = 0; i < kCounterCount; ++i) {
        const CounterRow& row = kCounters[i];
        if (m_pCounterGroups[i] == nullptr) {
            m_pCounterGroups[i] = m_pWorld->GetLiveTree()->Find(row.group);
        }
        if (m_pCounterGroups[i] == nullptr) {
            EngineLog().Log(kLogError, "\tFAILED (missing node '%s')", row.group);
            return E_FAIL;
        }
        m_pCounters[i] =
            MakeFlowOwned<DigitCounter>(m_pWorld, m_pCounterGroups[i], row.digits, row.spacing,
                                        row.speed, row.countsUp, row.script);
        if (m_pCounters[i] == nullptr || !m_pCounters[i]->IsComplete()) {
            EngineLog().Log(kLogError, "\tFAILED (digit script '%s')", row.script);
            return E_FAIL;
        }
    }
    ObjectTreeNode* elementCount =
        m_pCounterGroups[static_cast<int32_t>(GameCounter::kElementCount)];
    elementCount->velocity = kElementCountVelocity;
    return S_OK;
}
