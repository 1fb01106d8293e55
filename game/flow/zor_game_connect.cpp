// The connect tool: power cables, drive belts and ropes drawn from one element's connection
// point to another's. A connection is pending from the press that starts it (or takes an end
// off) until a press on a matching free point ends it or the right button drops it; meanwhile
// the held dummy stands for its loose end.

#include <cstdarg>
#include <cstring>

#include "engine/core/proto.h"
#include "engine/render/shader_library.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/scene/verlet_rope.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::Named;
using level_nodes::NodeOf;

// Steps of a belt's arc around the start wheel and around the end.
constexpr uint32_t kBeltStepsFrom = 10;
constexpr uint32_t kBeltStepsTo = 20;
// A new cable hangs settled at once: this many rope steps of this length.
constexpr int32_t kSettleSteps = 100;
// With kSettleSteps this advances a new cable by 100 * 0.01 = 1.0 of rope time before it is first
// drawn.
constexpr double kSettleStep = 0.01;
// The drawn cable leaves its start tag this much lower.
constexpr float kCableDrop = 0.1f;
// The held belt dummy sits this far from the cursor; the preview's wheel is at the cursor.
const D3DXVECTOR3 kBeltDummyOffset(0.3f, 0.2f, -0.1f);
// The plug dummy's first two children are its plug, hidden while a plug sits on the tag.
constexpr int32_t kPlugDummyParts = 2;

// A tag's first slot holds its connection and its second the plug node, so either can be cleared
// without the other. The tag must not be null.
Connection* ConnectionAt(const Tag* tag) {
    return tag->first.As<Connection>(TagAttachmentKind::kConnection);
}

bool IsPower(const Tag* tag) {
    return tag != nullptr && tag->category != nullptr && tag->category->type == kTagTypePower;
}

// The element a tag belongs to: the nearest node of kind 1 above the node carrying it.
const ObjectTreeNode* ElementOf(const Tag* tag) {
    const ObjectTreeNode* node = NodeOf(tag);
    return node != nullptr ? node->FindAncestorByBks(1) : nullptr;
}

// The comparison is exact and one equal coordinate is enough: (1, 2) matches (1, 5) but not (3,
// 5).
bool SameXOrY(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x == b.x || a.y == b.y;
}

}  // namespace

void CZORGame::LogTool(const char* format, ...) const {
    CProto* log = m_pWorld->GetLiveTree()->GetLog();
    if (log == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    log->LogV(kLogError, format, args);
    va_end(args);
}

int32_t CZORGame::GetConnectorKind(const ObjectTreeNode* element) const {
    if (element == nullptr) {
        return -1;
    }
    if (Named(element, "tmo_power_plug_dummy")) {
        return kTagTypePower;
    }
    if (Named(element, "tmo_belt_dummy")) {
        return kTagTypeBelt;
    }
    if (Named(element, "tmo_rope_dummy")) {
        return kTagTypeRope;
    }
    return -1;
}

// Returns 1 only when an end was taken off a connected tag; starting and finishing both return 0,
// so the result does not tell whether a connection was made.
int32_t CZORGame::ConnectAt(ObjectTreeNode* element, Tag* tag) {
    if (tag == nullptr) {
        return 0;
    }
    if (m_pPendingConnection == nullptr) {
        if (ConnectionAt(tag) != nullptr) {
            return GrabConnectionEnd(element, tag);
        }
        StartConnection(element, tag);
        return 0;
    }
    // Kept in a local because a successful FinishConnection clears m_pPendingConnection, and the
    // record is still needed below.
    Connection* connection = m_pPendingConnection;
    const bool fromBar = m_pLevel != nullptr && m_pSourceGroup != nullptr &&
                         m_pSourceGroup == m_pLevel->m_pBar && m_pSourceEntry != nullptr;
    if (FinishConnection(tag) != 0 && fromBar) {
        // In play mode ForgetLockedContext drops a context connection whose unlocked is 0, so one
        // made from the bar is marked to stay within the menu's reach.
        connection->unlocked = 1;
        UseBarConnector();
    }
    return 0;
}

// Creates a record with this tag as its start and no end. The pending pointer and the tag's slot
// are set last, so each early return leaves the tool and the tag as they were. A rope gets no
// points here; UpdateConnectionPreview fills them.
void CZORGame::StartConnection(ObjectTreeNode* element, Tag* tag) {
    if (m_pConnections == nullptr || tag->category == nullptr) {
        return;
    }
    const char* shaderName = ConnectionShaderName(tag->category->type);
    Shader* shader =
        shaderName != nullptr && m_pShaders != nullptr ? m_pShaders->Find(shaderName) : nullptr;
    // Tested before Create, so that a refused plug leaves no record behind in the manager.
    if (tag->category->type == kTagTypePower && !CanPlacePlug(tag)) {
        return;
    }
    Connection* connection = m_pConnections->Create(tag, nullptr, shader);
    if (connection == nullptr) {
        return;
    }
    const D3DXVECTOR3 cursor = m_pCursor != nullptr ? m_pCursor->pos : D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3& at = tag->worldPosition;
    if (connection->kind == kTagTypeBelt) {
        ConnectionManager::BuildBelt(&connection->points, at, connection->fromRadius,
                                     kBeltStepsFrom, cursor, connection->toRadius, kBeltStepsTo);
    } else if (connection->kind == kTagTypePower && connection->cable != nullptr) {
        connection->cable->FixStart(at.x, at.y, at.z);
        // The loose end takes the cursor's x and y but the tag's z, which keeps the new cable
        // level at the height of its start.
        connection->cable->FixEnd(cursor.x, cursor.y, at.z);
        PlacePlug(tag);
        PlaySound("SOUND_FX_CABLE_PLUG");
        ShowHeldPlug(0);
        m_pWorld->GetLiveTree()->UpdateTransforms(nullptr);
        // The drawn path is read from the cable only after the loop, so the unsettled shape is
        // never copied into points.
        for (int32_t i = 0; i < kSettleSteps; ++i) {
            connection->cable->Step(kSettleStep);
        }
        connection->cable->UpdatePath(&connection->points);
    }
    m_pPendingConnection = connection;
    m_pConnectStart = element;
    // From here the tag counts as taken: FinishConnection refuses it as an end, and once nothing
    // is pending a press on it grabs the connection instead of starting another.
    tag->first.Set(TagAttachmentKind::kConnection, connection);
}

// Takes the connection off this tag and makes it pending again. Whichever end is taken, the one
// that stays put becomes fromTag and toTag becomes null, the same form StartConnection leaves, so
// preview, finish and cancel need not tell the two apart.
int32_t CZORGame::GrabConnectionEnd(ObjectTreeNode* element, Tag* tag) {
    // The link is cut on both sides, since the other tag would otherwise still name this one as
    // its partner.
    if (tag->partner != nullptr) {
        tag->partner->partner = nullptr;
        tag->partner = nullptr;
    }
    Connection* connection = ConnectionAt(tag);
    m_pPendingConnection = connection;
    if (connection != nullptr) {
        if (connection->toTag == tag) {
            connection->toTag = nullptr;
            m_bCableReversed = 0;
        } else if (connection->fromTag == tag) {
            // The start was taken, so the far end moves into its place and the radii go with it:
            // 0.2 and 0.5 become 0.5 and 0.2. The cable itself is not turned round, which
            // m_bCableReversed records for the preview.
            connection->fromTag = connection->toTag;
            connection->toTag = nullptr;
            const float radius = connection->fromRadius;
            connection->fromRadius = connection->toRadius;
            connection->toRadius = radius;
            m_bCableReversed = 1;
        }
    }
    tag->first.Clear();
    if (m_pLevel != nullptr) {
        // Takes back the 2 that FinishConnection added when the connection was completed.
        m_pLevel->m_nLinkCount -= 2;
    }
    if (IsPower(tag)) {
        DeletePlug(tag);
        ShowHeldPlug(0);
    }
    m_pConnectStart = element;
    // Makes FinishConnection end the holding once the end is attached again, as this dummy did not
    // come from a new start.
    m_bEndRegrabbed = 1;
    return 1;
}

// Attaches the pending connection to the tag and returns 1. On 0 it remains pending with its start
// in place, so another tag can be tried.
int32_t CZORGame::FinishConnection(Tag* tag) {
    Connection* connection = m_pPendingConnection;
    if (m_bPullingBack != 0 || connection == nullptr || connection->fromTag == nullptr ||
        tag == nullptr) {
        return 0;
    }
    Tag* start = connection->fromTag;
    Tag* end = tag;
    // Categories are compared by pointer, not by type. Two tags that both lack an element compare
    // equal here and are refused as well.
    if (end->category != start->category || end == start || ElementOf(end) == ElementOf(start) ||
        ConnectionAt(end) != nullptr) {
        return 0;
    }
    // These checks come last because EndBeltAt already writes the end radius and the points; the
    // refusals above leave the record untouched.
    if ((connection->kind == kTagTypePower && !CanPlacePlug(end)) ||
        (connection->kind == kTagTypeBelt && !EndBeltAt(connection, end))) {
        return 0;
    }
    end->first.Set(TagAttachmentKind::kConnection, connection);
    LinkTags(*start, *end);
    connection->fromTag = start;
    connection->toTag = end;
    if (m_pLevel != nullptr) {
        m_pLevel->m_nLinkCount += 2;
    }
    if (connection->kind == kTagTypePower) {
        PlacePlug(end);
        m_pWorld->GetLiveTree()->UpdateTransforms(nullptr);
    }
    // An end drawn from the far side is turned round, so that the record reads from its start.
    if (connection->kind != kTagTypeBelt &&
        !SameXOrY(start->worldPosition, connection->fromPoint)) {
        // With the start at (1, 2) a fromPoint of (1, 2) keeps the order, while (4, 5) swaps the
        // tags. Belts are left out because only the tags are swapped here, and their radii would
        // then belong to the wrong ends.
        connection->fromTag = end;
        connection->toTag = start;
    }
    if (connection->kind == kTagTypePower) {
        PlaySound("SOUND_FX_CABLE_PLUG");
    }
    m_pPendingConnection = nullptr;
    m_pContextConnection = nullptr;
    // Only a regrabbed end lets go of its dummy here. After a fresh connection the dummy stays
    // held, and ConnectAt settles what it costs the bar.
    if (m_bEndRegrabbed != 0) {
        EndConnectorHolding();
    }
    m_pContextElement = nullptr;
    ShowHeldPlug(1);
    return 1;
}

// Drops the loose connection for good, along with the plug at its start. With nothing pending it
// can still end the holding.
void CZORGame::CancelConnection() {
    Connection* connection = m_pPendingConnection;
    if (connection != nullptr) {
        if (Tag* start = connection->fromTag) {
            // The tag lets go before Remove, or its slot would keep pointing at a removed
            // connection.
            start->first.Clear();
            if (IsPower(start)) {
                DeletePlug(start);
            }
        }
        if (m_pConnections != nullptr) {
            m_pConnections->Remove(connection);
        }
    }
    if (m_pSourceGroup == nullptr) {
        EndConnectorHolding();
    }
    m_pPendingConnection = nullptr;
    m_pContextConnection = nullptr;
}

// Redraws the pending connection from its fixed tag to the held dummy. It does nothing while the
// level runs; with nothing held only the two end points are updated.
void CZORGame::UpdateConnectionPreview() {
    Connection* connection = m_pPendingConnection;
    if (connection == nullptr || connection->fromTag == nullptr ||
        (m_pLevel != nullptr && m_pLevel->m_bRunning != 0)) {
        return;
    }
    const D3DXVECTOR3& from = connection->fromTag->worldPosition;
    connection->fromPoint = from;
    connection->toPoint = m_pCursor != nullptr ? m_pCursor->pos : from;
    ObjectTreeNode* held = m_pSelection != nullptr ? m_pSelection->GetChild(0) : nullptr;
    if (held == nullptr) {
        return;
    }
    if (connection->kind == kTagTypePower && connection->cable != nullptr) {
        m_pHeldPlug = held;
        const Tag* wire = held->FindTag("Wire");
        if (Object3D* plug = held->GetO(0)) {
            // The matrix and then the tags are refreshed so that the wire position read below
            // belongs to the dummy's present place.
            plug->UpdateWorldMatrix();
            plug->UpdateTags();
        }
        if (wire == nullptr) {
            return;
        }
        const D3DXVECTOR3 a(from.x, from.y, from.z - kCableDrop);
        const D3DXVECTOR3& b = wire->worldPosition;
        // After the start was grabbed, the cable's own first end is the loose one, so the two pins
        // change places.
        connection->cable->PinStart(m_bCableReversed != 0 ? b : a);
        connection->cable->PinEnd(m_bCableReversed != 0 ? a : b);
    } else if (connection->kind == kTagTypeRope) {
        // Emptied each time, so a rope is always a straight line of two points while it is held.
        connection->points.Empty();
        connection->points.Append(from);
        connection->points.Append(held->pos);
    } else if (connection->kind == kTagTypeBelt) {
        // Taking off the offset gives the wheel's place: a dummy at (1.3, 1.2, -0.1) puts it at
        // (1, 1, 0).
        ConnectionManager::BuildBelt(&connection->points, from, connection->fromRadius,
                                     kBeltStepsFrom, held->pos - kBeltDummyOffset,
                                     connection->toRadius, kBeltStepsTo);
    }
}

bool CZORGame::EndBeltAt(Connection* connection, Tag* tag) {
    // The held dummy must be a belt end; without its wheel the belt stays pending.
    const Tag* wheel = m_pSelection != nullptr ? m_pSelection->FindTag("Wheel") : nullptr;
    if (wheel == nullptr) {
        LogTool("CZORGame::FinishConnection - the held belt end has no \"Wheel\" tag\tFAILED");
        return false;
    }
    const ObjectTreeNode* wheelNode = NodeOf(tag);
    // The radius comes from the node carrying the target tag, not from the held wheel; without a
    // node it is 0.
    connection->toRadius = wheelNode != nullptr ? wheelNode->valF : 0.0f;
    ConnectionManager::BuildBelt(&connection->points, connection->fromTag->worldPosition,
                                 connection->fromRadius, kBeltStepsFrom, tag->worldPosition,
                                 connection->toRadius, kBeltStepsTo);
    return true;
}

// Tests the same two pointers PlacePlug needs, so that callers can refuse before they change
// anything.
bool CZORGame::CanPlacePlug(const Tag* tag) const {
    if (m_pHoverNode != nullptr && m_pPlugTemplate != nullptr) {
        return true;
    }
    LogTool("CZORGame::ConnectAt - no node to hang the plug of '%s' on\tFAILED", tag->name);
    return false;
}

void CZORGame::PlacePlug(Tag* tag) {
    ObjectTreeNode* hovered = m_pHoverNode;
    if (hovered == nullptr || m_pPlugTemplate == nullptr) {
        return;
    }
    ObjectTreeNode* plug = m_pWorld->CloneNode(m_pPlugTemplate, m_pWorld->GetLiveTree());
    if (plug == nullptr) {
        return;
    }
    plug->usesPosRel = 1;
    // Stored relative to the hovered node, so the plug follows it: a tag at (2, 1, 0) on a node at
    // (1.5, 1, 0) gives (0.5, 0, 0).
    plug->posRel = tag->worldPosition - hovered->pos;
    // Until a parent accepts the clone nothing else owns it, so a failed add must delete it here.
    if (!hovered->AddChild(plug)) {
        delete plug;
        return;
    }
    tag->second.Set(TagAttachmentKind::kPlugNode, plug);
}

void CZORGame::DeletePlug(Tag* tag) {
    ObjectTreeNode* plug = tag->second.As<ObjectTreeNode>(TagAttachmentKind::kPlugNode);
    // Cleared before the node is deleted, so the tag never refers to a dead plug. A tag without
    // one passes through unharmed.
    tag->second.Clear();
    if (plug != nullptr && m_pLevel != nullptr) {
        m_pLevel->DeleteElement(plug->GetParent(), plug);
    }
}

void CZORGame::ShowHeldPlug(int32_t visible) {
    ObjectTreeNode* dummy =
        m_pSelection != nullptr ? m_pSelection->FindChild("tmo_power_plug_dummy", 0) : nullptr;
    if (dummy == nullptr) {
        return;
    }
    for (int32_t i = 0; i < kPlugDummyParts; ++i) {
        if (ObjectTreeNode* part = dummy->GetChild(i)) {
            part->SetVisible(visible);
        }
    }
}

// Charges one connector to the bar entry it came from. A count of 3 becomes 2 and the dummy stays
// in hand for the next one; at 1 the entry and the held dummy both go. The level and
// m_pSourceEntry must be set, as ConnectAt checks.
void CZORGame::UseBarConnector() {
    ObjectTreeNode* entry = m_pSourceEntry;
    if (entry->count <= 0) {
        return;
    }
    if (entry->count > 1) {
        --entry->count;
        return;
    }
    m_pGrabbed = nullptr;
    m_pLevel->DeleteElement(m_pLevel->m_pBar, entry);
    m_pLevel->ArrangeBar();
    m_bRubberBand = 0;
    // The source moves off the bar, so later connections are not charged to the deleted entry.
    m_pSourceGroup = m_pLevel->m_pElements;
    m_pSourceEntry = nullptr;
    m_pLevel->DeleteElements(m_pSelection);
}

void CZORGame::EndConnectorHolding() {
    if (m_pLevel != nullptr) {
        // The held elements are deleted while the selection still has them; ClearSelection comes
        // after.
        m_pLevel->DeleteElements(m_pSelection);
    }
    ClearSelection();
    m_pSourceGroup = m_pLevel != nullptr ? m_pLevel->m_pElements : nullptr;
    m_pSourceEntry = nullptr;
    m_bRubberBand = 0;
    m_pGrabbed = nullptr;
    m_bEndRegrabbed = 0;
}
