/*
 * Keeps the records that join two tags by a cable, belt or rope, and turns tag positions into the
 * polylines that are drawn. The kind stored at creation decides where a shape comes from: a belt
 * is computed when a tag moves, a stopped rope is a straight line, and a running rope or stopped
 * cable is sampled from its own rope object. UpdateAll pins a cable's ends and Simulate then steps
 * it between them, so both have to be called for it to follow its tags. Drawing only reads the
 * finished points.
 */
#include "game/simulation/connection_manager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/proto.h"
#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/shader.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/rope_chain.h"
#include "game/scene/tag_category.h"
#include "game/scene/verlet_rope.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// A stopped cable hangs this far below its tags.
constexpr float kCableDrop = 0.1f;
// Steps of a belt's arc around the from-wheel and the to-wheel.
constexpr uint32_t kBeltStepsFrom = 10;
constexpr uint32_t kBeltStepsTo = 20;
constexpr float kStripWidth = 0.03f;
constexpr uint32_t kStripColour = 0xFFFFFFFF;
// Centres closer than this give no direction for a belt.
constexpr float kMinBeltDistance = 1e-6f;

// VALF of the node that owns the tag's object; 0 when the tag hangs nowhere.
float RadiusOf(const Tag* tag) {
    const ObjectTreeNode* node =
        tag != nullptr && tag->owner != nullptr ? tag->owner->GetOwner() : nullptr;
    return node != nullptr ? node->valF : 0.0f;
}

// The comparison is exact, so the smallest move counts; a NaN coordinate never equals itself and
// counts as a move each time.
bool SamePoint(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

D3DXVECTOR3 Lowered(const D3DXVECTOR3& p) {
    return D3DXVECTOR3(p.x, p.y, p.z - kCableDrop);
}

// v turned by angle about z.
D3DXVECTOR3 TurnedZ(const D3DXVECTOR3& v, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return D3DXVECTOR3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

// The acos of a value that rounding may have pushed past [-1, 1].
float SafeAcos(float v) {
    return std::acos(std::min(1.0f, std::max(-1.0f, v)));
}

// Appends centre + v, then steps times v turned by step and centre + v appended.
void AppendArc(PointList* points, const D3DXVECTOR3& centre, D3DXVECTOR3 v, float step,
               uint32_t steps) {
    // The start point comes before the first turn, so an arc has steps + 1 points: 11 and 21 for a
    // belt's 10 and 20 steps.
    points->Append(centre + v);
    for (uint32_t i = 0; i < steps; ++i) {
        v = TurnedZ(v, step);
        points->Append(centre + v);
    }
}

}  // namespace

const char* ConnectionShaderName(uint8_t kind) {
    switch (kind) {
        case kTagTypePower:
            return "power_cable";
        case kTagTypeBelt:
            return "drive_belt";
        case kTagTypeRope:
            return "rope";
        default:
            return nullptr;
    }
}

// Constructor and destructor are defined here because the unique_ptr members need the full rope
// types, which the header only declares.
Connection::Connection() : fromPoint(0, 0, 0), toPoint(0, 0, 0) {}

Connection::~Connection() = default;

ConnectionManager::ConnectionManager(Mirn3D* device, Camera* camera)
    : m_pDevice(device), m_pCamera(camera) {}

ConnectionManager::~ConnectionManager() {
    for (PtrListPos pos = m_Connections->GetHeadPosition(); pos != nullptr;) {
        // GetNextAs moves pos on before the record is deleted, so the walk doesn't depend on the
        // freed record; RemoveAll then drops the stale pointers.
        delete m_Connections->GetNextAs<Connection>(pos);
    }
    m_Connections->RemoveAll();
}

Connection* ConnectionManager::Create(Tag* from, Tag* to, Shader* shader) {
    if (from == nullptr || from->category == nullptr) {
        EngineLog().Log(kLogError, "ConnectionManager::Create - tag without category\tFAILED");
        return nullptr;
    }
    std::unique_ptr<Connection> c(new (std::nothrow) Connection);
    if (c == nullptr) {
        EngineLog().Log(kLogError, "ConnectionManager::Create - no memory\tFAILED");
        return nullptr;
    }
    c->fromTag = from;
    c->toTag = to;
    // The radii are copied once, so a later change of a node's valF doesn't reach an existing
    // belt.
    c->fromRadius = RadiusOf(from);
    c->toRadius = to != nullptr ? RadiusOf(to) : kLooseEndRadius;
    c->shader = shader;
    c->category = from->category;
    c->kind = from->category->type;
    bool made = true;
    if (c->kind == kTagTypePower) {
        c->cable.reset(new (std::nothrow) VerletRope);
        made = c->cable != nullptr;
        if (made) {
            // The rope's points stay as its constructor laid them out; the ends reach the tags
            // only when UpdateAll pins them.
            c->cable->SetLength(kCableLength);
        }
    } else if (c->kind == kTagTypeRope) {
        c->chain.reset(new (std::nothrow) RopeChain);
        made = c->chain != nullptr;
    }
    // On either failure the unique_ptr frees the record together with any rope it already holds.
    if (!made || m_Connections->AddTail(c.get()) == nullptr) {
        EngineLog().Log(kLogError, "ConnectionManager::Create - no memory\tFAILED");
        return nullptr;
    }
    return c.release();
}

void ConnectionManager::Remove(Connection* connection) {
    const PtrListPos pos = connection != nullptr ? m_Connections->Find(connection) : nullptr;
    if (pos == nullptr) {
        return;
    }
    // Both tags are read here, so a non-null tag pointer must still be valid. An attachment is
    // cleared only if it holds this record, since the tag may by now carry another one.
    for (Tag* tag : {connection->fromTag, connection->toTag}) {
        if (tag != nullptr &&
            tag->first.As<Connection>(TagAttachmentKind::kConnection) == connection) {
            tag->first.Clear();
        }
    }
    m_Connections->RemoveAt(pos);
    delete connection;
}

bool ConnectionManager::Contains(const Connection* connection) const {
    return m_Connections->Find(const_cast<Connection*>(connection)) != nullptr;
}

void ConnectionManager::UpdateAll(uint8_t running) {
    for (PtrListPos pos = m_Connections->GetHeadPosition(); pos != nullptr;) {
        Connection* c = m_Connections->GetNextAs<Connection>(pos);
        if (c->fromTag == nullptr || c->toTag == nullptr) {
            continue;
        }
        const D3DXVECTOR3& from = c->fromTag->worldPosition;
        const D3DXVECTOR3& to = c->toTag->worldPosition;
        // A new record holds zero points, so its first pass builds the belt, unless both tags are
        // at the origin, where BuildBelt would find no direction anyway.
        if (!SamePoint(c->fromPoint, from) || !SamePoint(c->toPoint, to)) {
            if (c->kind == kTagTypeBelt) {
                BuildBelt(&c->points, from, c->fromRadius, kBeltStepsFrom, to, c->toRadius,
                          kBeltStepsTo);
            }
            c->fromPoint = from;
            c->toPoint = to;
        }
        if (running != 0) {
            continue;
        }
        // The line is rebuilt even when no tag moved, because after a run the points still hold
        // the chain's curve.
        if (c->kind == kTagTypeRope) {
            c->points.Empty();
            c->points.Append(from);
            c->points.Append(to);
        } else if (c->kind == kTagTypePower && c->cable != nullptr) {
            // Each end is limited by where the other is at that moment, so a long jump takes
            // several calls. With length 3, both ends at x 0 and tags at x 10 and 11, the ends go
            // to 3 and 6, then 9 and 11, then 10 and 11.
            c->cable->PinStart(Lowered(from));
            c->cable->PinEnd(Lowered(to));
            c->fromPoint = from;
            c->toPoint = to;
        }
    }
}

void ConnectionManager::Simulate(double dt, uint8_t running) {
    for (PtrListPos pos = m_Connections->GetHeadPosition(); pos != nullptr;) {
        Connection* c = m_Connections->GetNextAs<Connection>(pos);
        if (c->fromTag == nullptr || c->toTag == nullptr) {
            continue;
        }
        // The step comes first because the path is sampled from the points it produces. During a
        // run the cable keeps its last shape.
        if (c->kind == kTagTypePower && running == 0 && c->cable != nullptr) {
            c->cable->Step(dt);
            c->cable->UpdatePath(&c->points);
        } else if (c->kind == kTagTypeRope && running != 0 && c->chain != nullptr &&
                   c->chain->IsBuilt()) {
            const D3DXVECTOR3& to = c->toTag->worldPosition;
            c->chain->UpdatePath(&c->points, to, c->fromTag->worldPosition, to.z);
        }
    }
}

void ConnectionManager::Draw() const {
    if (m_pDevice == nullptr || m_pDevice->GetDevice() == nullptr) {
        return;
    }
    SetWorldFromStack();
    const Camera* camera = EyeCamera();
    if (camera == nullptr) {
        return;
    }
    const D3DXVECTOR3 eye = camera->GetEye();
    for (PtrListPos pos = m_Connections->GetHeadPosition(); pos != nullptr;) {
        DrawStrip(m_Connections->GetNextAs<Connection>(pos), eye);
    }
}

void ConnectionManager::DrawOne(const Connection* connection) const {
    if (connection == nullptr || m_pDevice == nullptr || m_pDevice->GetDevice() == nullptr) {
        return;
    }
    SetWorldFromStack();
    if (const Camera* camera = EyeCamera()) {
        DrawStrip(connection, camera->GetEye());
    }
}

void ConnectionManager::SetWorldFromStack() const {
    if (m_pDevice->GetMatrixStack() != nullptr) {
        m_pDevice->GetDevice()->SetTransform(D3DTS_WORLD, m_pDevice->GetMatrixStack()->GetTop());
    }
}

// Without a camera of its own the manager dereferences the device, so callers check the device
// first.
const Camera* ConnectionManager::EyeCamera() const {
    return m_pCamera != nullptr ? m_pCamera : m_pDevice->GetCamera();
}

void ConnectionManager::DrawStrip(const Connection* c, const D3DXVECTOR3& eye) const {
    if (c->draw == 0 || c->shader == nullptr) {
        return;
    }
    const double time = 0.0;
    // GetNextPass advances p. Each pass is restored before the next is applied, so its state
    // doesn't carry over.
    for (PtrListPos p = c->shader->GetFirstPassPosition(); p != nullptr;) {
        const ShaderPass* pass = c->shader->GetNextPass(p);
        c->shader->ApplyPass(pass, &time);
        c->points.RenderStrip(m_pDevice, &eye, kStripWidth, kStripColour);
        c->shader->RestorePass(pass);
    }
}

void ConnectionManager::BuildBelt(PointList* points, const D3DXVECTOR3& centreA, float radiusA,
                                  uint32_t segmentsA, const D3DXVECTOR3& centreB, float radiusB,
                                  uint32_t segmentsB) {
    const D3DXVECTOR3 d(centreB.x - centreA.x, centreB.y - centreA.y, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Written as a negation so that a NaN distance is also turned away, before the old points are
    // emptied.
    if (!(length >= kMinBeltDistance)) {
        return;
    }
    points->Empty();
    const D3DXVECTOR3 u = d / length;
    // The angle from the centre line to the tangent points, with cos a = (radiusA - radiusB) /
    // length; both branches give the same angle. Radii 0.2 and 0.1 at distance 0.5 give acos(0.2),
    // about 78 degrees; equal radii give 90. If one wheel lies inside the other, the clamp makes a
    // 0 or pi and one arc shrinks to nothing.
    const float a = radiusA > radiusB ? SafeAcos((radiusA - radiusB) / length)
                                      : kPi - SafeAcos((radiusB - radiusA) / length);
    const D3DXVECTOR3 vA = TurnedZ(u * radiusA, a);
    const D3DXVECTOR3 vB = TurnedZ(u * radiusB, -a);
    // A's arc runs counterclockwise from +a around the side away from B to -a, and B's from -a
    // around its far side to +a. At 78 degrees they cover about 203 and 157 degrees, together a
    // full turn.
    const float stepA = segmentsA != 0 ? (2.0f * kPi - 2.0f * a) / segmentsA : 0.0f;
    const float stepB = segmentsB != 0 ? 2.0f * a / segmentsB : 0.0f;
    AppendArc(points, centreA, vA, stepA, segmentsA);
    AppendArc(points, centreB, vB, stepB, segmentsB);
    // Closing adds the second straight run, from B's last point back to A's first; the first run
    // is the gap between the two arcs.
    points->SetClosed(1);
}
