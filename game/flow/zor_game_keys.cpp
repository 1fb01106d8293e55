// The key table of the laboratory and the start screen: each key acts once per press (the edge
// rule of m_nLastKey: the key that fired last must be released before it fires again), by the
// screen, the mode and the run. The wheel turns the held elements.

#include <cstdlib>

#include "engine/core/mirn_mini_input.h"
#include "engine/core/ptr_list.h"
#include "game/flow/game.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/input/dik.h"

namespace {

using level_nodes::ChildrenOf;

// Bar entries sit inside a group of this kind: the O key leaves them alone.
constexpr int32_t kBarEntryBks = 6;
// The wheel's movement per notch.
constexpr int32_t kWheelNotch = 120;
// The digit keys choose catalogue bars 0 to 9 in this order.
constexpr uint8_t kBarKeys[] = {DIK_1, DIK_2, DIK_3, DIK_4, DIK_5,
                                DIK_6, DIK_7, DIK_8, DIK_9, DIK_0};

}  // namespace

bool CZORGame::KeyFires(uint8_t dik) {
    if (!m_pHost->IsKeyDown(dik) || m_nLastKey == dik) {
        return false;
    }
    m_nLastKey = dik;
    return true;
}

void CZORGame::OnKeys() {
    Game* app = Game::Instance();
    if (app != nullptr && KeyFires(DIK_F9)) {
        const int32_t shadows = app->GetOptionValue(GameOption::Shadows);
        app->SetOptionValue(GameOption::Shadows, shadows != 0 ? 0 : 1);
    }
    if (m_bStartScreen != 0) {
        return;
    }
    if (KeyFires(DIK_X)) {
        m_bCameraFollow = m_bCameraFollow != 0 ? 0 : 1;
    }
    if (!m_pHost->IsButtonDown(kMouseLeft) && !m_pHost->IsButtonDown(kMouseRight) &&
        KeyFires(DIK_S)) {
        ToggleSimulation();
    }
    if (GameMode == 0 && KeyFires(DIK_T)) {
        ToggleEditorGame();
    }
    // The switch may have started a run: the rest reads the run as it is now.
    if (m_pLevel->m_bRunning != 0) {
        return;
    }
    if (m_bPlayMode == 0) {
        if (GameMode == 0 && KeyFires(DIK_B)) {
            m_pLevel->NextBackground();
        }
        if (KeyFires(DIK_U)) {
            ApplyToSelection(kActionUnlock, 0);
        }
        if (KeyFires(DIK_G)) {
            ApplyToSelection(kActionGoal, 0);
        }
        if (KeyFires(DIK_O) && m_pSelection != nullptr) {
            for (ObjectTreeNode* element : ChildrenOf(m_pSelection)) {
                if (element->FindAncestorByBks(kBarEntryBks) == nullptr && element->fixed == 0) {
                    ToggleElement(element);
                }
            }
        }
        for (int32_t i = 0; i < static_cast<int32_t>(sizeof kBarKeys); ++i) {
            if (KeyFires(kBarKeys[i])) {
                SelectCatalogueBar(i);
            }
        }
    }
    if (KeyFires(DIK_UP) || KeyFires(DIK_DOWN)) {
        ApplyToSelection(kActionFlip, 1);
    }
    if (KeyFires(DIK_RIGHT)) {
        ApplyToSelection(kActionTurn, 0);
    }
    if (KeyFires(DIK_LEFT)) {
        ApplyToSelection(kActionTurn, 1);
    }
    if (app != nullptr) {
        const PairList& events = app->GetInput().Events();
        for (PairListPos pos = events.GetHeadPosition(); pos != nullptr;) {
            const GuiEvent event = ToGuiEvent(*events.GetNext(pos));
            if (event.type == kGuiWheel) {
                TurnByWheel(static_cast<int32_t>(event.param));
            }
        }
    }
}

void CZORGame::TurnByWheel(int32_t delta) {
    const int32_t turns = std::abs(delta / kWheelNotch);
    for (int32_t i = 0; i < turns; ++i) {
        ApplyToSelection(kActionTurn, delta > 0 ? 1 : 0);
    }
}
