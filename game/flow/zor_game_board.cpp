// The laboratory's moving furniture: the mode button board's turn, the catalogue bar choice and
// the oscillator that rides on the parts-bar plank.

#include "engine/core/ptr_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr int32_t kEditorButtons = 0;  // "mo_buttons_mode_editor"
constexpr int32_t kGameButtons = 1;    // "mo_buttons_mode_game", facing the other way
constexpr float kBarUp = -0.4f;
constexpr float kBarDown = -2.0f;
constexpr float kTabUp = 0.0f;
constexpr float kTabDown = -0.05f;

// The origin moved by Translation(offset) and then by the rotation: the offset turned.
D3DXVECTOR3 Turned(const D3DXVECTOR3& offset, const D3DXMATRIX& rotation) {
    D3DXMATRIX translation;
    D3DXMATRIX both;
    D3DXMatrixTranslation(&translation, offset.x, offset.y, offset.z);
    // Vectors are rows here, so the left factor acts first: the offset is applied, then turned. In
    // the other order the rotation would act on the origin, change nothing, and the offset would
    // come back unturned.
    D3DXMatrixMultiply(&both, &translation, &rotation);
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &origin, &both);
    return out;
}

void Hide(ObjectTreeNode* group) {
    if (group != nullptr) {
        group->SetVisible(0);
    }
}

}  // namespace

// Ends the board's turn at one of its two faces, then lays out the buttons of both groups from
// their own offsets and the board's present angle. It has to run on every step of the turn, or the
// buttons stay behind the board.
void CZORGame::UpdateButtonBoard() {
    ObjectTreeNode* board = m_pButtonBoard;
    if (board == nullptr) {
        return;
    }
    // The direction of the turn picks the stop, and an overshoot is taken back: at 3.2 and still
    // turning forward, the angle becomes pi and the speed 0. Only the face that has just turned
    // away is hidden; showing a face is left to others.
    if (board->angularVelocity.x > 0.0f && board->rot.x >= kPi) {
        board->angularVelocity.x = 0.0f;
        board->rot.x = kPi;
        Hide(board->GetChild(kEditorButtons));
    } else if (board->angularVelocity.x < 0.0f && board->rot.x <= 0.0f) {
        board->angularVelocity.x = 0.0f;
        board->rot.x = 0.0f;
        Hide(board->GetChild(kGameButtons));
    }
    D3DXMATRIX rotation;
    D3DXMatrixRotationX(&rotation, board->rot.x);
    for (int32_t g = kEditorButtons; g <= kGameButtons; ++g) {
        const ObjectTreeNode* group = board->GetChild(g);
        const PtrList* buttons = group != nullptr ? group->GetChildren() : nullptr;
        for (PtrListPos pos = buttons != nullptr ? buttons->GetHeadPosition() : nullptr;
             pos != nullptr;) {
            ObjectTreeNode* button = buttons->GetNextAs<ObjectTreeNode>(pos);
            button->pos = Turned(button->posRel, rotation) + board->pos;
            // The game face is mounted half a turn round, so its buttons stand at angle 0 when the
            // board rests at pi.
            button->rot.x = g == kGameButtons ? board->rot.x - kPi : board->rot.x;
            button->usesPosRel = 0;
        }
    }
}

// Raises one bar with its tab and lowers the others; tabs and bars are paired by child index. An
// index that matches no bar, such as -1, lowers them all. Lowered bars are not hidden here.
void CZORGame::SelectCatalogueBar(int32_t index) {
    m_nCatalogueBar = index;
    if (m_pElementBars == nullptr) {
        return;
    }
    const int32_t count = static_cast<int32_t>(m_pElementBars->GetChildCount());
    for (int32_t j = 0; j < count; ++j) {
        ObjectTreeNode* bar = m_pElementBars->GetChild(j);
        ObjectTreeNode* tab = m_pBarTabs != nullptr ? m_pBarTabs->GetChild(j) : nullptr;
        const bool chosen = j == index;
        bar->storedPosRel.y = chosen ? kBarUp : kBarDown;
        if (chosen) {
            if (bar->visible == 0) {
                bar->SetVisible(1);
            }
            bar->arrived = 0;
        }
        if (tab != nullptr) {
            tab->storedPosRel.y = chosen ? kTabUp : kTabDown;
        }
    }
}

void CZORGame::PrepareRender() {
    PlaceBarOscillator();
    if (m_pElementSymbol != nullptr) {
        m_pElementSymbol->active = 0;
    }
}

void CZORGame::PlaceBarOscillator() {
    ObjectTreeNode* oscillator = m_pBarOscillator;
    ObjectTreeNode* plank = m_pLevelBarPlank;
    if (oscillator == nullptr || plank == nullptr || oscillator->visible == 0) {
        return;
    }
    // Angle and offset take the same turn, so the oscillator keeps its spot on the plank: at a
    // quarter turn an offset of (1, 0, 0) becomes (0, 0, -1).
    oscillator->rot.y = plank->rot.y;
    D3DXMATRIX rotation;
    D3DXMatrixRotationY(&rotation, plank->rot.y);
    oscillator->pos = Turned(oscillator->posRel, rotation) + plank->pos;
    // Cleared before the plank's subtree settles, so that an oscillator inside it keeps the
    // position just set rather than its unturned offset.
    oscillator->usesPosRel = 0;
    plank->GetTree()->UpdateTransforms(plank);
}
