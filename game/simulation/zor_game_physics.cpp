// The physics world of a run: bodies for the table and the machine, and the rope chains.
#include <cmath>

#include "engine/core/proto.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_world.h"
#include "game/scene/rope_chain.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// VALUE 4.0 makes a dynamic body in this category.
constexpr int32_t kPulledCategory = 2;
constexpr float kPulledValue = 4.0f;
// Values from here up make no body (only 4.0 does).
constexpr float kNoBodyFrom = 2.0f;
// A rope connection's chain.
constexpr uint32_t kRopeSegments = 5;

// Before the world deletes its objects, the nodes that keep them forget them, so that no node
// of the scene points at a deleted body: every node of the world's list, and every node of the
// machine (a body the rules removed from the world is no longer listed, but is deleted too).
void ForgetBodies(const PhysicsWorld& physics) {
    const PtrList& objects = physics.GetObjects();
    for (PtrListPos pos = objects.GetHeadPosition(); pos != nullptr;) {
        const PhysicsObject* object = objects.GetNextAs<PhysicsObject>(pos);
        ObjectTreeNode* node = object->GetNode();
        if (node != nullptr && node->body == object) {
            node->body = nullptr;
        }
    }
}

void ForgetBodies(ObjectTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    node->body = nullptr;
    const PtrList* children = node->GetChildren();
    for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
        ForgetBodies(children->GetNextAs<ObjectTreeNode>(pos));
    }
}

// The body of the node that owns the tag's object; null when it has none.
PhysicsObject* BodyOfTagOwner(const Tag& tag) {
    const ObjectTreeNode* node = tag.owner != nullptr ? tag.owner->GetOwner() : nullptr;
    return node != nullptr ? node->body : nullptr;
}

}  // namespace

void CZORGame::InstallContactHandler() {
    if (m_pPhysics != nullptr) {
        m_pPhysics->SetContactHandler(&CZORGame::ContactHandler, this);
    }
}

int CZORGame::ContactHandler(CollisionRecord* record, void* game) {
    return game != nullptr ? static_cast<CZORGame*>(game)->OnContact(record) : 0;
}

void CZORGame::BuildPhysics() {
    if (m_pPhysics == nullptr) {
        return;
    }
    ForgetBodies(*m_pPhysics);
    ForgetBodies(m_pLevel != nullptr ? m_pLevel->m_pElements : nullptr);
    m_pPhysics->Clear();
    BuildTableBody(m_pBarDesk, 0);
    BuildTableBody(m_pBarSignal, 1);
    if (m_pLevel != nullptr) {
        m_pLevel->SetupPhysics();
    }
    BuildRopeChains();
}

void CZORGame::BuildTableBody(ObjectTreeNode* node, int32_t objectIndex) {
    const Object3D* object = node != nullptr ? node->GetO(objectIndex) : nullptr;
    if (object == nullptr) {
        CProto* log = m_pWorld->GetLiveTree()->GetLog();
        if (log != nullptr) {
            log->Log(kLogError, "CZORGame::BuildPhysics - table object %s/%d missing\tFAILED",
                     node != nullptr ? node->GetName() : "(none)", objectIndex);
        }
        return;
    }
    node->body =
        m_pPhysics->AddObject(object->GetModel(), node, 1, &object->GetWorldMatrix(), -1, 0);
}

void CZORGame::CreateBodies(ObjectTreeNode* node) {
    if (node == nullptr || m_pPhysics == nullptr) {
        return;
    }
    const PtrList* children = node->GetChildren();
    for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
        CreateBodies(children->GetNextAs<ObjectTreeNode>(pos));
    }
    const PtrList* objects = node->GetObjects();
    for (PtrListPos pos = objects->GetHeadPosition(); pos != nullptr;) {
        const Object3D* object = objects->GetNextAs<Object3D>(pos);
        const float value = object->value;
        if (object->billboard != 0 || !std::isfinite(value) ||
            (value >= kNoBodyFrom && value != kPulledValue)) {
            continue;
        }
        int32_t isStatic = 0;
        int32_t category = -1;
        uint32_t mask = 0;
        if (value == kPulledValue) {
            category = kPulledCategory;
            mask = 1;
        } else if (std::trunc(value) == 0.0f) {
            isStatic = 1;
        } else if (value == 1.0f) {
            mask = 1;
        }
        PhysicsObject* body = m_pPhysics->AddObject(object->GetModel(), node, isStatic,
                                                    &object->GetWorldMatrix(), category, mask);
        if (body != nullptr) {
            node->body = body;
        }
    }
}

void CZORGame::BuildRopeChains() {
    if (m_pConnections == nullptr) {
        return;
    }
    const PtrList* connections = m_pConnections->GetConnections();
    for (PtrListPos pos = connections->GetHeadPosition(); pos != nullptr;) {
        Connection* connection = connections->GetNextAs<Connection>(pos);
        const Tag* from = connection->fromTag;
        const Tag* to = connection->toTag;
        if (from == nullptr || to == nullptr || from->category == nullptr ||
            from->category->type != kTagTypeRope || connection->chain == nullptr) {
            continue;
        }
        connection->chain->Build(m_pPhysics.get(), to->worldPosition, from->worldPosition,
                                 BodyOfTagOwner(*to), BodyOfTagOwner(*from), kRopeSegments);
    }
}
