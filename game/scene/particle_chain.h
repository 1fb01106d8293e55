#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/ptr_list.h"
#include "platform/d3dx/d3dx_types.h"

class Mirn3D;
class Shader;

// One point mass of a cloth. The position comes first: the grid drawing reads the positions
// straight from the particle array, one record apart.
struct ChainParticle {
    static constexpr int32_t kMaxNeighbours = 4;

    D3DXVECTOR3 position;      // committed
    D3DXVECTOR3 nextPosition;  // being computed in the current update
    D3DXVECTOR3 velocity;      // from the last move
    D3DXVECTOR3 force;         // accumulated in the current update
    uint32_t pinned;           // 1 for column 0: moved only by ParticleChain::MoveTo
    float mass;
    float inverseMass;
    int32_t structuralCount;  // valid entries of the lists below
    int32_t shearCount;
    int32_t bendCount;
    int32_t structural[kMaxNeighbours];  // particle indices: left, below, right, above
    int32_t shear[kMaxNeighbours];       // the diagonals: (-1, -1), (-1, +1), (+1, -1), (+1, +1)
    int32_t bend[kMaxNeighbours];        // two away: left, below, right, above
};
static_assert(offsetof(ChainParticle, position) == 0, "the grid drawing reads the position first");

// A flag's cloth: a grid of nx x ny particles, row-major (particle (i, j) at j nx + i), column 0
// fixed to the pole. Each update applies gravity, damping and wind, integrates, and pulls every
// neighbour pair back into [rest, 1.2 rest] along the grid (structural), across the cells
// (shear) and over two cells (bend). Purely visual: it pushes on nothing.
class ParticleChain {
public:
    static constexpr float kMass = 0.1f;
    static constexpr float kGravityY = -9.81f * 10.0f;  // ten times the physics world's
    static constexpr float kDamping = 2.5f;
    static constexpr float kStructuralFactor = 0.4f;
    static constexpr float kShearFactor = 0.01f;
    static constexpr float kBendFactor = 0.08f;
    static constexpr float kStretchLimit = 1.2f;  // pairs are let stretch up to this times rest
    static constexpr float kColumnDepthStep = -0.01f;  // the uneven start, off column 0
    // Wind normals and constraint deltas shorter than this are skipped (coincident particles).
    static constexpr float kMinLength = 1e-9f;

    ParticleChain() = default;
    ParticleChain(const ParticleChain&) = delete;
    ParticleChain& operator=(const ParticleChain&) = delete;

    // Builds the grid hanging down from origin (its top row at origin.y; origin.z is not used:
    // column 0 at z = 0, the others at -0.01 (j nx + i)) with the three neighbour lists. Fewer
    // than 2 columns or rows, or a grid too large to allocate, builds no particles (log line).
    void Init(const D3DXVECTOR3& origin, int32_t nx, int32_t ny, float spacing);
    // One cloth step; nothing without particles. The velocity kept is the displacement times
    // dt, as the cloth was tuned with.
    void Update(double dt);
    // The surface on both sides (front, then back) with normals, through the renderer's grid
    // drawing; nothing without particles.
    void Draw(Mirn3D* renderer) const;
    void SetWind(const D3DXVECTOR3& wind) { m_wind = wind; }
    // Moves the pinned column (position and next position) by position - origin and takes the
    // new origin; nothing without particles.
    void MoveTo(const D3DXVECTOR3& position);

    // The constraint of one pair: moves p's next position (and q's unless q is pinned) so that
    // their distance gets back into [rest, 1.2 rest]; q pinned takes the whole correction on p,
    // else each moves by factor times it.
    static void ConstrainPair(ChainParticle* p, ChainParticle* q, float factor, float rest);

    bool HasParticles() const { return m_pParticles != nullptr; }
    int32_t GetColumns() const { return m_nColumns; }
    int32_t GetRows() const { return m_nRows; }
    int32_t GetParticleCount() const { return m_nParticles; }
    // Particle (i, j), or null outside the grid.
    const ChainParticle* GetParticle(int32_t i, int32_t j) const;
    // The same, writable, for tests that shape a cloth.
    ChainParticle* GetParticle(int32_t i, int32_t j) {
        return const_cast<ChainParticle*>(
            static_cast<const ParticleChain*>(this)->GetParticle(i, j));
    }
    const D3DXVECTOR3& GetOrigin() const { return m_origin; }
    const D3DXVECTOR3& GetWind() const { return m_wind; }
    float GetStructuralRest() const { return m_fStructuralRest; }
    float GetShearRest() const { return m_fShearRest; }
    float GetBendRest() const { return m_fBendRest; }

private:
    void Place(int32_t i, int32_t j);
    void LinkNeighbours(int32_t i, int32_t j);
    void AccumulateForces();
    void AddWind(ChainParticle* p);
    void Integrate(float dt);
    void Constrain();
    void Commit(float dt);

    D3DXVECTOR3 m_origin{0.0f, 0.0f, 0.0f};
    int32_t m_nColumns = 0;
    int32_t m_nRows = 0;
    float m_fSpacing[2] = {0.0f, 0.0f};  // both d; the update reads the rest lengths
    float m_fStructuralRest = 0.0f;
    float m_fShearRest = 0.0f;
    float m_fBendRest = 0.0f;
    int32_t m_nParticles = 0;
    std::unique_ptr<ChainParticle[]> m_pParticles;
    D3DXVECTOR3 m_wind{0.0f, 0.0f, 0.0f};
};

// One flag: its cloth and the shader it is drawn with.
struct FlagEntry {
    Shader* shader = nullptr;  // not owned
    std::unique_ptr<ParticleChain> cloth;
    int32_t visible = 1;
};

// The flags of the laboratory (owned), stepped each fixed step and drawn with their shaders.
class FlagList {
public:
    static constexpr int32_t kColumns = 7;
    static constexpr int32_t kRows = 7;
    static constexpr float kSpacing = 0.07f;

    FlagList() = default;
    ~FlagList();
    FlagList(const FlagList&) = delete;
    FlagList& operator=(const FlagList&) = delete;

    // A new visible entry with a 7 x 7 cloth of spacing 0.07 hanging from (x, y, z), appended;
    // null when memory runs out.
    FlagEntry* Add(float x, float y, float z, Shader* shader);
    // Deletes a listed entry and its cloth; anything else is left alone.
    void Remove(FlagEntry* entry);
    // ParticleChain::Update of every cloth in list order.
    void Step(double dt);
    // Every visible entry with a shader: each pass applied at the time, the cloth drawn, the
    // pass restored.
    void Draw(Mirn3D* renderer, double time) const;

    uint32_t GetCount() const { return m_list->GetCount(); }
    bool Contains(const FlagEntry* entry) const;

private:
    PtrListHolder m_list{20};  // FlagEntry*, owned
};
