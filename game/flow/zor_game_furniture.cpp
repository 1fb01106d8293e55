// The laboratory furniture of every frame: the catalogue and its bottom plank open in the editor
// while the machine stands still, the parts-bar plank opens in play mode while it stands still,
// the belt flag of the catalogue shows with its entry, and the editor/game lever stops at its
// ends.

#include "game/flow/digit_counter.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_chain.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// The bottom plank of the catalogue turns about x, the parts-bar plank about y; both open at
// exactly kPlankOpen and close at exactly 0.
constexpr float kPlankOpen = -1.57f;
constexpr float kCataloguePlankSpeed = 5.0f;
constexpr float kBarPlankSpeed = 4.0f;
// The tab strip and the catalogue, up and down.
constexpr float kTabsDownY = -0.3f;
constexpr float kCatalogueDownY = -2.0f;
// The editor/game lever's two ends about y.
constexpr float kLeverEnd = 0.785398f;

// The cloth on the belt flag's "Flag" tag, or null.
FlagEntry* ClothOf(const ObjectTreeNode* flag) {
    const Tag* tag = flag != nullptr ? flag->FindTag("Flag") : nullptr;
    return tag != nullptr ? tag->first.As<FlagEntry>(TagAttachmentKind::kCloth) : nullptr;
}

void ShowWhenHidden(ObjectTreeNode* node) {
    if (node != nullptr && node->visible == 0) {
        node->SetVisible(1);
    }
}

// One axis driven toward an end at the speed: at or past it the axis stops exactly there. The
// axis is one of the node's rotation and the same of its angular velocity. True once there.
bool TurnTo(float* rotation, float* velocity, float end, float speed) {
    const bool there = end < 0.0f ? *rotation <= end : *rotation >= end;
    if (there) {
        *rotation = end;
        *velocity = 0.0f;
        return true;
    }
    *velocity = end < *rotation ? -speed : speed;
    return false;
}

}  // namespace

void CZORGame::UpdateFurniture() {
    UpdateBarVisibility();
    UpdateButtonBoard();
    if (FlagEntry* cloth = ClothOf(m_pBeltFlag)) {
        cloth->visible = m_pBeltFlag->visible != 0 ? 1 : 0;
    }
    if (ObjectTreeNode* tabs = m_pBarTabs) {
        const bool down = tabs->arrived != 0 && tabs->posRel.y == kTabsDownY;
        if (down && tabs->visible != 0) {
            tabs->SetVisible(0);
        } else if (!down && tabs->visible == 0) {
            tabs->SetVisible(1);
        }
    }
    UpdateCataloguePlank();
    UpdateIdleSpeech();
    UpdateBarPlank();
}

void CZORGame::UpdateCataloguePlank() {
    const bool open = m_bPlayMode == 0 && m_pLevel->m_bRunning == 0;
    if (ObjectTreeNode* plank = m_pBarPlankBottom) {
        const bool closed = TurnTo(&plank->rot.x, &plank->angularVelocity.x,
                                   open ? kPlankOpen : 0.0f, kCataloguePlankSpeed);
        if (!open && closed) {
            if (FlagEntry* cloth = ClothOf(m_pBeltFlag)) {
                cloth->visible = 0;
            }
        }
    }
    if (m_pBarTabs != nullptr) {
        m_pBarTabs->storedPosRel.y = open ? 0.0f : kTabsDownY;
    }
    if (ObjectTreeNode* catalogue = m_pElementBars) {
        catalogue->storedPosRel.y = open ? catalogue->savedPosition.y : kCatalogueDownY;
        if (open) {
            ShowWhenHidden(catalogue);
        }
    }
}

void CZORGame::UpdateBarPlank() {
    const bool stopped = m_pLevel->m_bRunning == 0;
    const bool open = m_bPlayMode != 0 && stopped;
    ObjectTreeNode* plank = m_pLevelBarPlank;
    if (plank == nullptr) {
        return;
    }
    const bool there =
        TurnTo(&plank->rot.y, &plank->angularVelocity.y, open ? kPlankOpen : 0.0f, kBarPlankSpeed);
    if (!there) {
        return;
    }
    if (open) {
        ShowWhenHidden(m_pLevel->m_pBar);
    } else if (m_bPlayMode == 0 && stopped) {
        DigitCounter* count = m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)].get();
        if (count != nullptr && count->IsShown() == 0) {
            count->Show(1);
        }
    }
}

void CZORGame::ClampSwitchLever(double dt) {
    ObjectTreeNode* lever =
        m_pSwitchEditorGame != nullptr ? m_pSwitchEditorGame->GetChild(0) : nullptr;
    if (lever == nullptr || lever->angularVelocity.y == 0.0f) {
        return;
    }
    const float r = lever->rot.y + lever->angularVelocity.y * static_cast<float>(dt);
    if (r > kLeverEnd) {
        lever->rot.y = kLeverEnd;
        lever->angularVelocity.y = 0.0f;
    } else if (r < -kLeverEnd) {
        lever->rot.y = -kLeverEnd;
        lever->angularVelocity.y = 0.0f;
    }
}
