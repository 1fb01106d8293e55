#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/ptr_list.h"
#include "engine/render/point_list.h"
#include "platform/d3dx/d3dx_types.h"

class Camera;
class Mirn3D;
class RopeChain;
class Shader;
class VerletRope;
struct Tag;
struct TagCategory;

// The rope length of every power cable.
inline constexpr float kCableLength = 3.0f;
// The radius taken for the far end of a connection that has no to-tag.
inline constexpr float kLooseEndRadius = 0.125f;

// The shader of a connection kind: "power_cable" (254), "drive_belt" (255), "rope" (253); null
// for any other tag type.
const char* ConnectionShaderName(uint8_t kind);

// One power cable (kind 254), drive belt (255) or rope (253) between two connection tags. Both
// tags hold the record in their first attachment. The record owns its drawn shape and its rope;
// it never owns or follows its tags once it is being deleted, so it may outlive them.
struct Connection {
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    PointList points;         // the drawn polyline (a belt's is closed)
    Tag* fromTag = nullptr;   // the tag the connection was drawn from
    Tag* toTag = nullptr;     // the other tag; null for a loose end
    D3DXVECTOR3 fromPoint;    // the from-tag's world position when the shape was last renewed
    D3DXVECTOR3 toPoint;      // the same for the to-tag
    float fromRadius = 0.0f;  // VALF of the from-tag's node (a wheel's belt radius)
    float toRadius = 0.0f;    // VALF of the to-tag's node, kLooseEndRadius without a to-tag
    // The kind's rope, owned: a cable's drawn Verlet rope, a rope's physical chain (built only by
    // the physical set-up of a run). A belt has neither.
    std::unique_ptr<VerletRope> cable;
    std::unique_ptr<RopeChain> chain;
    Shader* shader = nullptr;               // "power_cable", "drive_belt" or "rope"
    const TagCategory* category = nullptr;  // the from-tag's category at creation
    // The kind (kTagTypeRope, kTagTypePower or kTagTypeBelt), stored at creation: every later
    // decision uses it, since the from-tag may be gone when the record is deleted.
    uint8_t kind = 0;
    int32_t unlocked = 0;    // 1: the player's, handed back to the bar when play is prepared
    int32_t draw = 1;        // drawn by the manager; cleared when scissors cut the connection
    int32_t secondFlag = 1;  // never changed; picking needs it and the draw flag
};

// Owns every connection record, keeps their shapes up to date while the machine is edited and
// while it runs, lets power cables sag and draws all connections. The game controller makes one
// and keeps it for its whole life. Main thread only.
class ConnectionManager {
public:
    // Neither is owned; without a camera the device's camera gives the eye when drawing.
    ConnectionManager(Mirn3D* device, Camera* camera);
    // Deletes every record with its rope and shape; touches no tag.
    ~ConnectionManager();
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    // A new record from the from-tag (its category gives the kind) to the to-tag (may be null):
    // a cable gets a Verlet rope of kCableLength, a rope an unbuilt chain. Null, with a log
    // line, for a from-tag without category or when memory runs out. The tags are not touched.
    Connection* Create(Tag* from, Tag* to, Shader* shader);
    // Deletes a listed record with its rope and shape, and clears the first attachment of each
    // of its tags that still holds it (the links stay). A record not in the list is ignored.
    void Remove(Connection* connection);
    // For every record with both tags: a moved tag renews a belt's shape; stopped, a rope is
    // drawn straight and a cable is re-pinned 0.1 below its tags. Called every frame.
    void UpdateAll(uint8_t running);
    // For every record with both tags: stopped, a cable's rope steps and gives the shape;
    // running, a built chain gives a rope's shape from the to-tag to the from-tag. Called every
    // fixed step.
    void Simulate(double dt, uint8_t running);
    // WORLD from the matrix stack, then every drawn record's shape as a 0.03 wide opaque white
    // strip facing the eye, once per pass of its shader (applied at time 0).
    void Draw() const;
    // One record drawn the same way (WORLD from the matrix stack, each pass of its shader, the
    // 0.03 white strip), when its draw flag is set.
    void DrawOne(const Connection* connection) const;

    // The open loop of a belt around wheel A (nA steps) and wheel B (nB steps), in x and y: the
    // list is replaced by nA + nB + 2 points and closed. Centres closer than 1e-6 leave it as
    // it was.
    static void BuildBelt(PointList* points, const D3DXVECTOR3& centreA, float radiusA,
                          uint32_t segmentsA, const D3DXVECTOR3& centreB, float radiusB,
                          uint32_t segmentsB);

    // The records (Connection*), in creation order.
    const PtrList* GetConnections() const { return m_Connections.Get(); }
    uint32_t GetCount() const { return m_Connections->GetCount(); }
    bool Contains(const Connection* connection) const;

private:
    void SetWorldFromStack() const;
    // The camera given at construction, or else the device's.
    const Camera* EyeCamera() const;
    // The record's strip once per pass of its shader (applied at time 0), when it is drawn.
    void DrawStrip(const Connection* connection, const D3DXVECTOR3& eye) const;

    PtrListHolder m_Connections{20};  // Connection*, owned
    Mirn3D* m_pDevice;
    Camera* m_pCamera;
};
