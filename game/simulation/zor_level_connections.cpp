// Connections between the elements' tags: made by the connect tool and by every restore.
#include "engine/render/shader_library.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/scene/verlet_rope.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// Restored cables sag for this many steps of this length before the first frame.
constexpr int32_t kSagSteps = 100;
// With 100 steps this adds up to 100 × 0.01 = 1.0 of simulated time per restore.
constexpr double kSagStep = 0.01;

}  // namespace

// Makes one connection and hangs it on both tags, or returns null without changing either tag:
// when the manager, a tag or a category is missing, when a already holds a connection, or when
// Create fails.
Connection* CZORLevel::ConnectTags(Tag* a, Tag* b, Shader* shader) {
    ConnectionManager* manager = m_pGame->m_pConnections.get();
    if (manager == nullptr || a == nullptr || b == nullptr || a->category == nullptr ||
        b->category == nullptr ||
        a->first.As<Connection>(TagAttachmentKind::kConnection) != nullptr) {
        return nullptr;
    }
    Connection* connection = manager->Create(a, b, shader);
    if (connection == nullptr) {
        return nullptr;
    }
    // The cast drops the fraction, so a linkValue of 1.9 would be stored as 1. The value comes
    // from b, so the order of the two arguments matters.
    connection->unlocked = static_cast<int32_t>(b->linkValue);
    if (a->category->type == kTagTypePower && connection->cable != nullptr) {
        connection->cable->SetLength(kCableLength);
    }
    // Both slots get the same pointer. That is why a later call with the tags swapped finds a
    // connection in its first argument and returns null.
    a->first.Set(TagAttachmentKind::kConnection, connection);
    b->first.Set(TagAttachmentKind::kConnection, connection);
    return connection;
}

// Returns the number of tags handled, not of connections made: a pair whose tags name each other,
// both with a shader name, adds 2. The count also grows when ConnectTags returns null.
int32_t CZORLevel::RestoreConnections() {
    ConnectionManager* manager = m_pGame->m_pConnections.get();
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    live->UpdateTransforms(nullptr);
    int32_t count = 0;
    const PtrList* objects = live->GetObjectManager()->GetList();
    for (PtrListPos pos = objects->GetHeadPosition(); pos != nullptr;) {
        const Object3D* object = objects->GetNextAs<Object3D>(pos);
        for (int32_t i = 0; i < object->GetTagCount(); ++i) {
            Tag* tag = object->GetTag(i);
            const Tag* partner = tag->partner;
            const char* name = partner != nullptr && partner->category != nullptr
                                   ? ConnectionShaderName(partner->category->type)
                                   : nullptr;
            // A null name covers three cases: no partner, a partner without a category, and a
            // partner type that has no connection shader.
            if (name == nullptr) {
                continue;
            }
            Shader* shader =
                m_pGame->m_pShaders != nullptr ? m_pGame->m_pShaders->Find(name) : nullptr;
            // The second tag of a pair finds its connection made and makes none.
            ConnectTags(tag, tag->partner, shader);
            ++count;
        }
    }
    live->UpdateTransforms(nullptr);
    // The manager is tested only here because ConnectTags makes its own test; without one the tags
    // are still counted.
    if (manager != nullptr) {
        manager->UpdateAll(0);
        manager->UpdateAll(0);
        for (int32_t i = 0; i < kSagSteps; ++i) {
            manager->Simulate(kSagStep, 0);
        }
    }
    return count;
}
