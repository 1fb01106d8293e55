#pragma once

#include <cstdint>

#include "engine/render/particles.h"
#include "game/scene/emitter_cone.h"

// The pull of the game's particle gravity (a ParticleFadeAffector rate), downwards in y. It is
// visual only and stronger than the physics world's 9.81.
inline constexpr float kParticleGravity = 20.0f;

// Colour and size of a particle over its life: from a start value through a middle value, reached
// at a chosen fraction of the life, to an end value.
class ColorGradientAffector : public ParticleAffector {
public:
    static constexpr uint32_t kColourUntouched = 1;
    static constexpr uint32_t kColourGradient = 2;
    static constexpr uint32_t kAlphaFromLife = 0;
    static constexpr uint32_t kAlphaUntouched = 1;
    static constexpr uint32_t kAlphaMean = 2;

    void Apply(Particle* particle, const double* dt, ParticleEmitter* emitter) override;

    // Start, middle and end colours (0xAARRGGBB), the middle reached at the life fraction
    // middle; switches the colour gradient on.
    void SetColors(uint32_t colour1, uint32_t colour2, uint32_t colour3, double middle);
    void SetSizes(float size1, float size2, float size3, double middle);
    // The life the particles' remaining life is measured against.
    void SetLife(double life);
    void SetAlphaMode(uint32_t mode) { m_nAlphaMode = mode; }

    uint32_t GetColourMode() const { return m_nColourMode; }
    uint32_t GetAlphaMode() const { return m_nAlphaMode; }

private:
    // The two stretches of a gradient meeting at a middle fraction.
    struct Stretch {
        double middle = 0.5;
        double inverseMiddle = 2.0;  // 1 / middle, 0 when there is no first stretch
        double inverseRest = 2.0;    // 1 / (1 - middle), 0 when there is no second stretch
        void Set(double m);
        // True when the age fraction t lies on the first stretch.
        bool OnFirst(double t) const;
    };
    uint32_t GradientColour(double r, double t) const;

    double m_dLife = 1.0;
    double m_dInverseLife = 1.0;
    uint32_t m_nColour[3] = {0, 0, 0};
    // Per channel in the order alpha, red, green, blue: colour 2 - colour 1, colour 3 - colour 2.
    double m_dDelta1[4] = {0, 0, 0, 0};
    double m_dDelta2[4] = {0, 0, 0, 0};
    Stretch m_colourStretch;
    uint32_t m_nColourMode = kColourUntouched;
    uint32_t m_nAlphaMode = kAlphaUntouched;
    float m_fSize[3] = {1.0f, 1.0f, 1.0f};
    double m_dSizeDelta1 = 0.0;
    double m_dSizeDelta2 = 0.0;
    Stretch m_sizeStretch;
};

// Slows particles, lets them drift up or down, and masks colour channels by slot so that a
// flame flickers.
class FlickerAffector : public ParticleAffector {
public:
    void Apply(Particle* particle, const double* dt, ParticleEmitter* emitter) override;
    void SetFactor(float factor) { m_fFactor = factor; }
    void SetDrift(float drift) { m_fDrift = drift; }

private:
    float m_fFactor = 1.0f;
    float m_fDrift = 0.0f;
};

// A random wiggle along a direction, from the emitter's random table.
class RandomForceAffector : public ParticleAffector {
public:
    void Apply(Particle* particle, const double* dt, ParticleEmitter* emitter) override;
    void SetParams(float frequency, float x, float y, float z);

private:
    D3DXVECTOR3 m_vDirection{0.0f, 0.0f, 0.0f};
    float m_fFrequency = 0.0f;
};

// Pushes particles along a cone's field (the wind of a windmill or bellows).
class BounceAffector : public ParticleAffector {
public:
    void Apply(Particle* particle, const double* dt, ParticleEmitter* emitter) override;
    // The cone is not owned; null switches the push off.
    void SetCone(const EmitterCone* cone) { m_pCone = cone; }
    const EmitterCone* GetCone() const { return m_pCone; }

private:
    const EmitterCone* m_pCone = nullptr;
};

// The field of a windmill or bellows: its cone and the affector that blows particles (candle
// flames) along it. A wind tag holds one; deleting the pair unlinks the affector from every
// emitter it was added to.
struct WindPair {
    WindPair() { affector.SetCone(&cone); }
    WindPair(const WindPair&) = delete;
    WindPair& operator=(const WindPair&) = delete;

    EmitterCone cone;
    BounceAffector affector;
};
