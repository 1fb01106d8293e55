// Picking: the cursor on the laboratory plane, the press of a mouse button, taking a copy from a
// bar, picking up placed elements and the end of a holding.

#include <cmath>
#include <cstring>

#include "engine/core/keys.h"
#include "engine/core/proto.h"
#include "engine/render/mirn3d.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/input/dik.h"

namespace {

using level_nodes::Named;

// Below this the mouse ray runs along the table plane and meets it nowhere.
constexpr float kParallelRay = 1e-9f;
// The areas of the table plane.
constexpr float kBarAreaX = 3.15f;
// Strict bound: a cursor at y -2.5 is below the table, one at exactly -2.2 is still on it.
constexpr float kBelowTableY = -2.2f;
// Node kinds: a bar's entry group, a node that cannot be clicked.
constexpr int32_t kBarEntryBks = 6;
constexpr int32_t kUnclickableBks = -1;

// Connector dummies sit at a fixed offset from the cursor while held.
struct DummyOffset {
    const char* name;
    D3DXVECTOR3 offset;
};
// TakeFromBar looks a fresh copy up here by name. A copy that is not listed keeps the distance its
// bar entry had from the cursor.
constexpr DummyOffset kDummyOffsets[] = {
    {"tmo_belt_dummy", {0.3f, 0.2f, -0.1f}},
    {"tmo_power_plug_dummy", {0.0f, 0.0f, -0.25f}},
    {"tmo_rope_dummy", {0.0f, 0.0f, -0.1f}},
    {"tmo_fuze_dummy", {0.0f, -0.25f, -0.1f}},
};

// The catalogue dummy that stands for a connection end of the tag's kind; null for none.
const char* EndDummyName(const Tag* tag) {
    // A tag without a category has no kind to choose by, so it gets null, as an unlisted kind
    // does; TakeEndDummy then logs the miss.
    if (tag == nullptr || tag->category == nullptr) {
        return nullptr;
    }
    switch (tag->category->type) {
        case kTagTypePower:
            return "tmo_power_plug_dummy";
        case kTagTypeBelt:
            return "tmo_belt_dummy";
        case kTagTypeRope:
            return "tmo_rope_dummy";
        default:
            return nullptr;
    }
}

}  // namespace

// Moves the cursor node to where the mouse ray meets the plane z = 0. With an origin at x 1, z -8
// and a direction of x 0.2, z 0.8, t is 8 / 0.8 = 10 and the cursor lands at x 1 + 10 * 0.2 = 3.
void CZORGame::DragOnPlane() {
    if (m_pDevice == nullptr || m_pDevice->GetCamera() == nullptr || m_pHost == nullptr) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    m_pHost->GetMousePos(&x, &y);
    m_pDevice->ScreenToRay(m_pDevice->GetCamera(), x, y, &m_vPickOrigin, &m_vPickDir);
    // The ray members are already renewed here, even when there is no cursor to move. A ray
    // parallel to the plane would divide by nearly zero, so the cursor stays where it was.
    if (m_pCursor == nullptr || std::fabs(m_vPickDir.z) < kParallelRay) {
        return;
    }
    const float t = -m_vPickOrigin.z / m_vPickDir.z;
    m_pCursor->pos =
        D3DXVECTOR3(m_vPickOrigin.x + t * m_vPickDir.x, m_vPickOrigin.y + t * m_vPickDir.y, 0.0f);
    m_pCursor->StorePosition();
}

int32_t CZORGame::IsCursorOverBar() const {
    return m_pCursor != nullptr && m_pCursor->pos.x > kBarAreaX ? 1 : 0;
}

int32_t CZORGame::IsCursorBelowTable() const {
    return m_pCursor != nullptr && m_pCursor->pos.y < kBelowTableY ? 1 : 0;
}

bool CZORGame::HoldsAny() const {
    return m_pSelection != nullptr && m_pSelection->GetChildCount() > 0;
}

// Judges by the source group alone and does not look whether a part is still held; callers that
// need both ask HoldsAny as well.
bool CZORGame::HoldsFromBar() const {
    return m_pSourceGroup != nullptr &&
           (m_pSourceGroup == m_pElementBars ||
            (m_pLevel != nullptr && m_pSourceGroup == m_pLevel->m_pBar));
}

bool CZORGame::HasAccessWord() const {
    const KeySetting word = AccessWordSetting();
    // The length test matters because strstr finds an empty word in every name.
    return word.length > 0 && std::strstr(m_szUserName, word.text) != nullptr;
}

void CZORGame::HideContextMenu() {
    if (m_pContextMenu != nullptr) {
        m_pContextMenu->SetVisible(0);
    }
}

void CZORGame::ArrangeBarAndForget() {
    // Arranging renews every entry of the bar: what pointed at one (or at a part that went
    // into the bar) would point at a deleted node. The source entry is found again by name.
    ObjectTreeNode* bar = m_pLevel->m_pBar;
    // Both the test and the copy of the name must come before ArrangeBar, while the entry still
    // exists. A source entry with another parent is left as it is; one whose name is gone from the
    // bar becomes null.
    const bool sourceInBar = m_pSourceEntry != nullptr && m_pSourceEntry->GetParent() == bar;
    char sourceName[kObjectNameSize] = {};
    if (sourceInBar) {
        CopyBoundedName(sourceName, sizeof sourceName, m_pSourceEntry->GetName());
    }
    m_pLevel->ArrangeBar();
    if (sourceInBar) {
        m_pSourceEntry = bar != nullptr ? bar->FindChild(sourceName, 0) : nullptr;
    }
    m_pPickedObject = nullptr;
    m_pHoverNode = nullptr;
    m_pHoverElement = nullptr;
    m_pContextElement = nullptr;
}

// Expects the selection and the cursor to exist and the selection to be in position already;
// PickUpElement sees to both before the call.
void CZORGame::HoldInPlace() {
    m_pSelection->usesPosRel = 0;
    m_pSelection->storedPosRel = D3DXVECTOR3(0, 0, 0);
    m_pSelection->StorePosition();
    m_pSelection->savedPosition = m_pSelection->posRel;
    m_pCursor->savedPosition = m_pCursor->pos;
    DisconnectHeld();
}

// Counterpart of the AutoConnect step in ClearSelection: links cut here are subtracted from the
// level's count, links made there are added, so the count follows the machine.
void CZORGame::DisconnectHeld() {
    if (m_pSelection != nullptr && m_pLevel != nullptr) {
        m_pLevel->m_nLinkCount -= m_pSelection->DisconnectFromElements();
    }
}

// The press.

void CZORGame::OnMouse(int32_t button) {
    // The start screen takes the press before the laboratory's nodes are checked, so it works
    // without a level or a selection.
    if (m_bStartScreen != 0) {
        OnStartScreenPress(m_pHoverNode);
        return;
    }
    if (m_pSelection == nullptr || m_pCursor == nullptr || m_pLevel == nullptr) {
        return;
    }
    if (m_pContextConnection != nullptr) {
        HideContextMenu();
        m_pContextConnection = nullptr;
    }
    m_nZoneHandle = 0;
    m_nWallHandle = 0;
    // A press on an unclickable node ends here, and whatever is held stays held.
    if (m_pHoverElement != nullptr &&
        m_pHoverElement->FindAncestorByBks(kUnclickableBks) != nullptr) {
        return;
    }
    m_pContextElement = nullptr;
    if (!HoldsAny()) {
        PressWithEmptyHold();
    } else {
        HideContextMenu();
        PressWhileHolding(button);
    }
    if (m_pPendingConnection == nullptr) {
        m_pSelection->savedPosition = m_pSelection->posRel;
    }
    m_nPartsPlaced = m_pLevel->CountElementsNamed(nullptr, true);
}

// Tries a bar entry first, then a connection end, then the element itself; the first that fits
// uses up the press. PressWhileHolding also comes here once it has put its parts down.
void CZORGame::PressWithEmptyHold() {
    ObjectTreeNode* hovered = m_pHoverElement;
    if (hovered == nullptr) {
        return;
    }
    if (ObjectTreeNode* bar = hovered->FindAncestorByBks(kBarEntryBks); bar != nullptr) {
        m_pSourceGroup = bar;
        m_pSourceEntry = hovered;
        TakeFromBar(hovered, bar);
        m_pFuzeDrawn = nullptr;
        return;
    }
    // In the editor a press on an element outside the bars counts as a change, even if nothing is
    // picked up afterwards.
    if (m_bPlayMode == 0) {
        m_pLevel->bChanged = 1;
    }
    Tag* tag = nullptr;
    // The order decides when several connectors are within reach: power wins over belt, belt over
    // rope.
    const uint8_t kinds[] = {kTagTypePower, kTagTypeBelt, kTagTypeRope};
    for (const uint8_t kind : kinds) {
        const bool gear = kind == kTagTypeBelt && Named(hovered, "tmo_belt_gear");
        tag = FindConnectorTagAtCursor(hovered, kind, gear ? 0.17f : 0.0f, gear ? 0.03f : 0.0f);
        if (tag != nullptr) {
            break;
        }
    }
    // Only a connected, unlocked end can be taken. The press then ends even if ConnectAt returns
    // something other than 1, so the element does not come along; a free or locked connector falls
    // through to picking up the element.
    if (tag != nullptr && tag->partner != nullptr && tag->lock == 0) {
        if (ConnectAt(hovered, tag) == 1) {
            TakeEndDummy(tag);
        }
        return;
    }
    // Fixed elements are turned away only here, after the connector search, so their connection
    // ends can still be taken.
    if (HoldsFromBar() || hovered->fixed != 0) {
        return;
    }
    PickUpElement(hovered);
    // PickUpElement has put the selection on the cursor, so this offset comes out as zero; the
    // distance to the grab point is in the element's own posRel.
    m_pSelection->posRel = m_pSelection->pos - m_pCursor->pos;
    BeginZoneEdit(hovered);
    BeginWallEdit(hovered, m_pHoverNode);
}

void CZORGame::TakeEndDummy(const Tag* tag) {
    const char* name = EndDummyName(tag);
    ObjectTreeNode* entry =
        name != nullptr && m_pElementBars != nullptr ? m_pElementBars->FindChild(name, 0) : nullptr;
    if (entry == nullptr) {
        EngineLog().Log(kLogError, "CZORGame::OnMouse - no catalogue entry %s for the taken end",
                        name != nullptr ? name : "(none)");
        return;
    }
    // With the catalogue as source, HoldsFromBar is true and the next press places or cancels the
    // end like a new part.
    m_pSourceGroup = m_pElementBars;
    m_pSourceEntry = entry;
    ObjectTreeNode* dummy = TakeFromBar(entry, m_pElementBars);
    if (dummy != nullptr && Named(dummy, "tmo_power_plug_dummy")) {
        for (int32_t i = 0; i < 2 && i < static_cast<int32_t>(dummy->GetChildCount()); ++i) {
            dummy->GetChild(i)->SetVisible(0);
        }
    }
    // Has to follow TakeFromBar, which resets this flag for every part it takes.
    m_bEndRegrabbed = 1;
}

void CZORGame::PressWhileHolding(int32_t button) {
    if (HoldsFromBar()) {
        if (button == kMouseRight) {
            CancelPlacing();
        } else {
            PlaceHeld();
        }
        return;
    }
    ObjectTreeNode* hovered = m_pHoverElement;
    // Left control edits the group: a press on a held element takes it out, one on another loose
    // element adds it.
    const bool control = m_pHost->IsKeyDown(DIK_LCONTROL);
    ObjectTree* live = m_pWorld->GetLiveTree();
    if (hovered != nullptr && m_pSelection->HasChild(hovered) != nullptr) {
        if (!control) {
            // Keeps the group from jumping to the cursor: a selection at x 2 gripped at x 1.5
            // follows with an offset of 0.5.
            m_pSelection->posRel = m_pSelection->pos - m_pCursor->pos;
            m_pSelection->savedPosition = m_pSelection->posRel;
            m_vGrabPoint = m_pSelection->pos;
            BeginZoneEdit(hovered);
            BeginWallEdit(hovered, m_pHoverNode);
        } else if (live->Reparent(m_pLevel->m_pElements, hovered)) {
            // Outside the selection the element stands by its own position again, no longer by an
            // offset.
            hovered->usesPosRel = 0;
            hovered->StorePosition();
            DisconnectHeld();
        }
    } else if (hovered != nullptr && hovered->fixed == 0 &&
               hovered->FindAncestorByBks(kBarEntryBks) == nullptr) {
        // While a target is being picked, the press links every held part to the element instead
        // of picking it up. The target's own link is cleared, and the mode ends with this one
        // press.
        if (m_pTargetPicking != nullptr) {
            for (ObjectTreeNode* held : level_nodes::ChildrenOf(m_pSelection)) {
                held->linkedMO = hovered;
            }
            hovered->unlocked = 0;
            hovered->linkedMO = nullptr;
            hovered->connectedTo = -1;
            m_pTargetPicking = nullptr;
        } else if (!control) {
            // ClearSelection works on the held children, so it must run before DropHeld; without
            // both, the new element would join the old group.
            ClearSelection();
            m_pLevel->DropHeld();
            PickUpElement(hovered);
            StartGroupDrag(hovered);
        } else if (live->Reparent(m_pSelection, hovered)) {
            hovered->usesPosRel = 1;
            // Measured from the selection, not the cursor: an element at x 3 added to a selection
            // at x 1 gets 2.
            hovered->posRel = hovered->pos - m_pSelection->pos;
            hovered->StorePosition();
            DisconnectHeld();
            m_pGrabbed = hovered;
            m_pSelection->posRel = m_pSelection->pos - m_pCursor->pos;
            m_pSelection->StorePosition();
            m_vGrabPoint = m_pCursor->pos;
            m_pSelection->savedPosition = m_pSelection->posRel;
        }
    } else if (hovered != nullptr && hovered->FindAncestorByBks(kBarEntryBks) != nullptr) {
        // The held elements are put down first, so the same press can already take the new part
        // from the bar.
        ClearSelection();
        m_pLevel->DropHeld();
        PressWithEmptyHold();
    } else {
        // A press on nothing or on a fixed element lets the group go, but with control down it is
        // kept, so a missed click does not lose it.
        if (!control) {
            m_pSourceGroup = nullptr;
            m_pSourceEntry = nullptr;
            ClearSelection();
            m_pLevel->DropHeld();
            m_pSelection->savedPosition = m_pSelection->posRel;
        }
        m_pTargetPicking = nullptr;
    }
    m_pGrabbed = hovered;
}

void CZORGame::StartGroupDrag(ObjectTreeNode* element) {
    m_pSelection->posRel = m_pSelection->pos - m_pCursor->pos;
    m_pSelection->savedPosition = m_pSelection->posRel;
    m_vGrabPoint = m_pCursor->pos;
    BeginZoneEdit(element);
    BeginWallEdit(element, m_pHoverNode);
}

// Taking and picking up.

ObjectTreeNode* CZORGame::TakeFromBar(ObjectTreeNode* entry, ObjectTreeNode* bar) {
    if (entry == nullptr || m_pSelection == nullptr || m_pCursor == nullptr ||
        m_pLevel == nullptr) {
        return nullptr;
    }
    ObjectTree* live = m_pWorld->GetLiveTree();
    ObjectTreeNode* copy = m_pWorld->CloneNode(entry, live);
    if (copy == nullptr) {
        EngineLog().Log(kLogError, "CZORGame::TakeFromBar - no memory for a copy of %s",
                        entry->GetName());
        return nullptr;
    }
    // Until AddChild succeeds the copy belongs to this method, which is why the failure path
    // deletes it. DropHeld comes first so that the copy is alone in the selection.
    m_pLevel->DetachBarBoard(copy);
    m_pLevel->DropHeld();
    if (!m_pSelection->AddChild(copy)) {
        delete copy;
        EngineLog().Log(kLogError, "CZORGame::TakeFromBar - no memory for a copy of %s",
                        entry->GetName());
        return nullptr;
    }
    copy->SetVisible(1);
    copy->SetPickable(0);
    // The copy is a single piece, whatever count its entry carries.
    copy->count = 1;
    copy->pos = entry->pos;
    copy->usesPosRel = 1;
    // The copy appears exactly over its entry and keeps that distance to the cursor, unless it is
    // a connector dummy, whose fixed offset replaces it.
    copy->posRel = entry->pos - m_pCursor->pos;
    for (const DummyOffset& dummy : kDummyOffsets) {
        if (Named(copy, dummy.name)) {
            copy->posRel = dummy.offset;
        }
    }
    copy->StorePosition();
    m_pSelection->usesPosRel = 1;
    m_pSelection->posRel = D3DXVECTOR3(0, 0, 0);
    m_pSelection->StorePosition();
    m_pSourceGroup = bar;
    m_pSourceEntry = entry;
    m_pSelection->savedPosition = m_pSelection->posRel;
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->InvalidateShadows(1);
    m_pLevel->InitElements(m_pSelection->GetChildren());
    m_bEndRegrabbed = 0;
    return copy;
}

void CZORGame::PickUpElement(ObjectTreeNode* element) {
    if (element == nullptr || m_pSelection == nullptr || m_pCursor == nullptr ||
        m_pLevel == nullptr) {
        return;
    }
    // Marks the hold as coming from the placed elements, so HoldsFromBar is false and later
    // presses drag or regroup instead of placing.
    m_pSourceGroup = m_pLevel->m_pElements;
    m_pSourceEntry = nullptr;
    if (!m_pWorld->GetLiveTree()->Reparent(m_pSelection, element)) {
        return;
    }
    element->usesPosRel = 1;
    // The selection moves to the cursor before the offset is taken: an element at x 1 gripped at x
    // 0.8 gets 0.2 and does not shift.
    m_pSelection->pos = m_pCursor->pos;
    element->posRel = element->pos - m_pSelection->pos;
    element->StorePosition();
    HoldInPlace();
    m_vGrabPoint = m_pCursor->pos;
    m_pGrabbed = element;
}

// Returns the held parts to positions of their own but leaves them in the selection; callers
// follow with DropHeld to empty it.
void CZORGame::ClearSelection() {
    if (m_pSelection == nullptr || m_pLevel == nullptr) {
        return;
    }
    if (HoldsAny()) {
        for (ObjectTreeNode* held : level_nodes::ChildrenOf(m_pSelection)) {
            held->usesPosRel = 0;
            held->StorePosition();
        }
        m_pSelection->usesPosRel = 1;
        m_pSelection->posRel = D3DXVECTOR3(0, 0, 0);
        m_pSelection->StorePosition();
    }
    // Runs even when nothing was held, so each call also looks for new links among the placed
    // elements.
    if (m_pLevel->m_pElements != nullptr) {
        m_pLevel->m_nLinkCount += m_pLevel->m_pElements->AutoConnect(m_pLevel->m_pElements);
    }
}
