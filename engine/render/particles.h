#pragma once

#include <cstdint>

#include "engine/core/ptr_list.h"
#include "engine/render/dynamic_vertices.h"
#include "platform/d3dx/d3dx_types.h"
#include "platform/result.h"

class Camera;
class Mirn3D;
class ParticleAffector;

// Base of emitters and affectors: a place and an orientation in the scene.
class SceneObject {
public:
    virtual ~SceneObject() = default;

    void SetPosition(const D3DXVECTOR3& position) { m_vPosition = position; }
    void SetOrientation(const D3DXQUATERNION& orientation) { m_qOrientation = orientation; }
    const D3DXVECTOR3& GetPosition() const { return m_vPosition; }
    const D3DXQUATERNION& GetOrientation() const { return m_qOrientation; }

protected:
    D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_qOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

// One particle: what the emitters and affectors read and write.
struct Particle {
    D3DXVECTOR3 position;
    uint32_t colour;  // 0xAARRGGBB of its quad
    float size;       // scale of its quad
    D3DXVECTOR3 velocity;
    double life;  // seconds left; the particle dies when this falls below 0
};

// A fixed-capacity particle system: creates particles at a rate per second with variation from
// its own table of random numbers, ages and moves them, and draws them as camera-facing quads.
// The two kinds decide where a new particle starts and where it flies.
class ParticleEmitter : public SceneObject {
public:
    static constexpr uint32_t kRandomCount = 1024;

    ParticleEmitter() = default;
    ~ParticleEmitter() override;
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Drops the particles and all links, resets the base parameters, allocates capacity
    // particles and fills the random table from the engine generator seeded with seed.
    // E_OUTOFMEMORY leaves an emitter of capacity 0 that creates and draws nothing.
    HRESULT Init(uint32_t capacity, uint32_t seed);
    // Creates the particles due in this step, then ages, affects and moves every live one.
    void Update(const double* dt);
    // All live particles as quads of width by height times their size, facing the camera,
    // through the PCT2 buffer with whatever texture and states the caller set.
    // Results: D3DERR_INVALIDCALL without a camera or with a buffer of fewer than 6 vertices
    // (more particles than one filling holds are drawn a filling at a time), the failing Lock's
    // or draw's result, else the last draw's result; 0 with no live particle.
    HRESULT Render(const DynamicVertexBuffer& pct2, float width, float height,
                   const Camera* camera) const;
    // The same through the device object's PCT2 buffer (D3DERR_INVALIDCALL without one).
    HRESULT Render(const Mirn3D* device, float width, float height, const Camera* camera) const;
    // The same for a camera orientation given directly.
    HRESULT RenderFacing(const DynamicVertexBuffer& pct2, float width, float height,
                         const D3DXQUATERNION& cameraOrientation) const;

    // Links both ways (a pair linked twice is applied twice).
    void AddAffector(ParticleAffector* affector);
    // Removes every link between this emitter and the affector from both sides.
    void RemoveAffector(ParticleAffector* affector);
    void UnlinkAll();
    // Frees the particles and drops all links.
    void Release();

    // The next value of the random table (0..1); the index wraps after the last entry.
    float NextRandom();

    void SetLifeTime(float v) { m_fLifeTime = v; }
    void SetSpare(float v) { m_fSpare = v; }
    void SetRate(float v) { m_fRate = v; }
    void SetSize(float v) { m_fSize = v; }
    void SetSizeSpread(float v) { m_fSizeSpread = v; }
    ParticleEmitter* SetSpeed(float v) {
        m_fSpeed = v;
        return this;
    }
    void SetSpeedSpread(float v) { m_fSpeedSpread = v; }
    // The orientation becomes a turn about z that takes +x against the vector's x-y direction
    // (the angle's sign follows y); a zero vector leaves it unchanged.
    void SetDirection(const D3DXVECTOR3& v);
    ParticleEmitter* SetEmitting(uint32_t on) {
        m_bEmitting = on;
        return this;
    }
    uint32_t IsEmitting() const { return m_bEmitting; }
    // 0 tells the effect list that the effect may be removed.
    uint32_t GetLiveCount() const { return m_nLiveCount; }

    // The kind's own parameters: cone tilt, turn, tilt spread, turn spread and colour; box
    // extents, colour, emit mode and direction. A kind ignores the ones it does not have.
    virtual void SetAngleA(float) {}
    virtual void SetAngleB(float) {}
    virtual void SetAngleC(float) {}
    virtual void SetAngleD(float) {}
    virtual void SetColorB(uint32_t) {}
    virtual void SetColor(uint32_t) {}
    virtual void SetEmitMode(uint32_t) {}
    virtual void SetEmitDirection(const D3DXVECTOR3&) {}

    uint32_t GetCapacity() const { return m_nCapacity; }
    Particle* GetParticles() { return m_pParticles; }
    const Particle* GetParticles() const { return m_pParticles; }
    const PtrList& GetAffectors() const { return m_affectors; }
    float GetRandom(uint32_t i) const { return m_fRandom[i]; }
    uint32_t GetRandomIndex() const { return m_nRandomIndex; }
    float GetCarry() const { return m_fCarry; }
    float GetLifeTime() const { return m_fLifeTime; }
    float GetRate() const { return m_fRate; }
    float GetSize() const { return m_fSize; }
    float GetSizeSpread() const { return m_fSizeSpread; }
    float GetSpeed() const { return m_fSpeed; }
    float GetSpeedSpread() const { return m_fSpeedSpread; }

protected:
    // Sets up a new particle in the given slot.
    virtual void InitParticle(Particle* p) = 0;

    float m_fLifeTime = 1.0f;
    float m_fSpare = 0.0f;
    float m_fRate = 1.0f;
    float m_fCarry = 0.0f;
    float m_fSize = 1.0f;
    float m_fSizeSpread = 0.0f;
    float m_fSpeed = 1.0f;
    float m_fSpeedSpread = 0.0f;

private:
    friend class ParticleAffector;
    void Emit(double dt);
    // Removes every node that holds item from the list.
    static void RemoveAllOf(PtrList* list, const void* item);

    PtrList m_affectors{8};
    uint32_t m_nCapacity = 0;
    uint32_t m_nLiveCount = 0;
    Particle* m_pParticles = nullptr;
    float m_fRandom[kRandomCount] = {};
    uint32_t m_nRandomIndex = 0;
    uint32_t m_bEmitting = 1;
};

// Particles start inside a box (mode 1) or a sphere (mode 2) around the emitter and fly along
// one direction, both turned by the emitter's orientation.
class ParticleBoxEmitter : public ParticleEmitter {
public:
    static constexpr uint32_t kModeBox = 1;
    static constexpr uint32_t kModeSphere = 2;

    void SetAngleA(float v) override { m_fExtent[0] = v; }
    void SetAngleB(float v) override { m_fExtent[1] = v; }
    void SetAngleC(float v) override { m_fExtent[2] = v; }
    void SetColor(uint32_t v) override { m_nColour = v; }
    void SetEmitMode(uint32_t v) override { m_nEmitMode = v; }
    // Stored normalised; a zero vector stays zero.
    void SetEmitDirection(const D3DXVECTOR3& v) override;

    float GetExtent(int i) const { return m_fExtent[i]; }
    const D3DXVECTOR3& GetEmitDirection() const { return m_vDirection; }
    uint32_t GetEmitMode() const { return m_nEmitMode; }
    uint32_t GetColor() const { return m_nColour; }

protected:
    void InitParticle(Particle* p) override;

private:
    D3DXVECTOR3 StartOffset();

    float m_fExtent[3] = {1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 m_vDirection{0.0f, 1.0f, 0.0f};
    uint32_t m_nEmitMode = kModeBox;
    uint32_t m_nColour = 0xFFFFFFFFu;
};

// Particles start at the emitter and fly inside a cone about its local +z axis: tilt is the
// angle from the axis, turn the angle about it, each with its spread.
class ParticleConeEmitter : public ParticleEmitter {
public:
    void SetAngleA(float v) override { m_fTilt = v; }
    void SetAngleB(float v) override { m_fTurn = v; }
    void SetAngleC(float v) override { m_fTiltSpread = v; }
    void SetAngleD(float v) override { m_fTurnSpread = v; }
    void SetColorB(uint32_t v) override { m_nColour = v; }

    float GetTilt() const { return m_fTilt; }
    float GetTurn() const { return m_fTurn; }
    float GetTiltSpread() const { return m_fTiltSpread; }
    float GetTurnSpread() const { return m_fTurnSpread; }
    uint32_t GetColorB() const { return m_nColour; }

protected:
    void InitParticle(Particle* p) override;

private:
    float m_fTilt = 0.39269908f;  // pi / 8
    float m_fTurn = 0.0f;
    float m_fTiltSpread = 0.0f;
    float m_fTurnSpread = 3.14159265f;
    uint32_t m_nColour = 0xFFFFFFFFu;
};

// Changes particles while they live; linked to any number of emitters, each of which applies
// it to each of its live particles in every update.
class ParticleAffector : public SceneObject {
public:
    ParticleAffector() = default;
    ~ParticleAffector() override;
    ParticleAffector(const ParticleAffector&) = delete;
    ParticleAffector& operator=(const ParticleAffector&) = delete;

    virtual void Apply(Particle* particle, const double* dt, ParticleEmitter* emitter) = 0;

    // Unlinks this affector from every emitter it is linked to.
    void UnlinkAll();

    void SetEnabled(uint32_t on) { m_bEnabled = on; }
    uint32_t IsEnabled() const { return m_bEnabled; }
    const PtrList& GetEmitters() const { return m_emitters; }

private:
    friend class ParticleEmitter;
    PtrList m_emitters{8};
    uint32_t m_bEnabled = 1;
};

// A steady pull along -y: the game's particle gravity.
class ParticleFadeAffector : public ParticleAffector {
public:
    void Apply(Particle* particle, const double* dt, ParticleEmitter* emitter) override;
    void SetRate(float rate) { m_fRate = rate; }
    float GetRate() const { return m_fRate; }

private:
    float m_fRate = 1.0f;
};
