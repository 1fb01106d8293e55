/*
 * Changes one particle per call: colour and size over its life, a flicker, a random wiggle, or a
 * push from a cone's field. The setters store parameters and work out differences and reciprocals
 * in advance, so that Apply needs no division by a life or a stretch length. The affectors meet
 * only in the particle's own fields, so their order matters: a colour gradient applied after the
 * flicker overwrites the channels it masked.
 */
#include "game/scene/particle_affectors.h"

#include <cmath>

#include "game/scene/emitter_cone.h"

namespace {
// Channel c of a packed colour in the order alpha, red, green, blue.
double Channel(uint32_t colour, int c) {
    // Channel 0 shifts by 24 and channel 3 by 0, so channel 1 of 0xFF804020 is 0x80, or 128.
    return static_cast<double>((colour >> (24 - 8 * c)) & 0xFFu);
}

// A channel value clamped to 0..255 and truncated; NaN counts as 0.
uint32_t ToByte(double v) {
    // Written as a negated comparison so that NaN also lands here and never reaches the integer
    // cast.
    if (!(v > 0.0)) {
        return 0;
    }
    return v >= 255.0 ? 255u : static_cast<uint32_t>(v);
}

double ClampUnit(double v) {
    if (!(v > 0.0)) {
        return 0.0;
    }
    return v > 1.0 ? 1.0 : v;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Colour gradient

void ColorGradientAffector::Stretch::Set(double m) {
    middle = m;
    // A middle at 0 or 1 leaves one stretch empty; its factor is never used.
    inverseMiddle = m > 0.0 ? 1.0 / m : 0.0;
    inverseRest = m < 1.0 ? 1.0 / (1.0 - m) : 0.0;
}

bool ColorGradientAffector::Stretch::OnFirst(double t) const {
    // With a middle of 0, a new particle (t = 0) would otherwise pass t <= middle and show the
    // start value instead of the middle one.
    if (!(middle > 0.0)) {
        return false;
    }
    return middle >= 1.0 || t <= middle;
}

void ColorGradientAffector::SetColors(uint32_t colour1, uint32_t colour2, uint32_t colour3,
                                      double middle) {
    m_nColour[0] = colour1;
    m_nColour[1] = colour2;
    m_nColour[2] = colour3;
    for (int c = 0; c < 4; ++c) {
        // Signed doubles, because a channel may fall: 255 to 0 gives -255.
        m_dDelta1[c] = Channel(colour2, c) - Channel(colour1, c);
        m_dDelta2[c] = Channel(colour3, c) - Channel(colour2, c);
    }
    m_colourStretch.Set(middle);
    m_nColourMode = kColourGradient;
}

void ColorGradientAffector::SetSizes(float size1, float size2, float size3, double middle) {
    m_fSize[0] = size1;
    m_fSize[1] = size2;
    m_fSize[2] = size3;
    m_dSizeDelta1 = static_cast<double>(size2) - static_cast<double>(size1);
    m_dSizeDelta2 = static_cast<double>(size3) - static_cast<double>(size2);
    m_sizeStretch.Set(middle);
}

void ColorGradientAffector::SetLife(double life) {
    m_dLife = life;
    // Without a life every particle counts as at its end.
    m_dInverseLife = life != 0.0 ? 1.0 / life : 0.0;
}

// Takes both r, the life left, and t = 1 - r. The second stretch is measured back from the end, so
// r = 0 gives u = 1 and exactly the end colour. With middle 0.25 and r = 0.5, u = 1 - 0.5 / 0.75,
// about a third of the way from colour 2 to colour 3.
uint32_t ColorGradientAffector::GradientColour(double r, double t) const {
    const bool first = m_colourStretch.OnFirst(t);
    const double u =
        first ? t * m_colourStretch.inverseMiddle : 1.0 - r * m_colourStretch.inverseRest;
    const uint32_t from = first ? m_nColour[0] : m_nColour[1];
    const double* delta = first ? m_dDelta1 : m_dDelta2;
    uint32_t colour = 0;
    for (int c = 0; c < 4; ++c) {
        // Alpha goes in first and is shifted up to the top byte by the three later rounds.
        colour = (colour << 8) | ToByte(Channel(from, c) + u * delta[c]);
    }
    return colour;
}

void ColorGradientAffector::Apply(Particle* particle, const double*, ParticleEmitter*) {
    // A particle with more life left than the set life is held at the start values.
    const double r = ClampUnit(particle->life * m_dInverseLife);
    const double t = 1.0 - r;
    if (m_nColourMode == kColourGradient) {
        particle->colour = GradientColour(r, t);
    }
    // The cube makes the fade drop quickly: half the life left gives 0.125 * 255, truncated to 31.
    const uint32_t fade = ToByte(r * r * r * 255.0);
    // Must follow the gradient, which writes alpha too. In the mean mode, a gradient alpha of 128
    // and a fade of 31 give 79.
    if (m_nAlphaMode == kAlphaFromLife) {
        particle->colour = (particle->colour & 0x00FFFFFFu) | (fade << 24);
    } else if (m_nAlphaMode == kAlphaMean) {
        const uint32_t alpha = ((particle->colour >> 24) + fade) / 2;
        particle->colour = (particle->colour & 0x00FFFFFFu) | (alpha << 24);
    }
    // Size has no mode switch: it is written on every call, and is 1 until SetSizes is called.
    if (m_sizeStretch.OnFirst(t)) {
        particle->size = static_cast<float>(static_cast<double>(m_fSize[0]) +
                                            t * m_sizeStretch.inverseMiddle * m_dSizeDelta1);
    } else {
        particle->size = static_cast<float>(static_cast<double>(m_fSize[1]) +
                                            (1.0 - r * m_sizeStretch.inverseRest) * m_dSizeDelta2);
    }
}

// ---------------------------------------------------------------------------------------------
// Flicker

void FlickerAffector::Apply(Particle* particle, const double* dt, ParticleEmitter* emitter) {
    // The factor acts once per call, while the drift below is scaled by the step, so dt must point
    // to a value.
    particle->velocity *= m_fFactor;
    particle->position.y += static_cast<float>(static_cast<double>(m_fDrift) * *dt);
    if (emitter == nullptr || emitter->GetParticles() == nullptr) {
        return;
    }
    const Particle* first = emitter->GetParticles();
    // The slot number is only meaningful inside the emitter's own array; a particle from elsewhere
    // is still slowed and moved but keeps its colour.
    if (particle < first || particle >= first + emitter->GetCapacity()) {
        return;
    }
    // The slot, and with it the colour, changes as dead particles are replaced.
    static constexpr uint32_t kKeep[5] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                          0xFF00FFFFu};
    // The mask keeps alpha and can only clear channels: slot 7 uses entry 2, which turns white
    // into pure blue.
    particle->colour &= kKeep[static_cast<size_t>(particle - first) % 5];
}

// ---------------------------------------------------------------------------------------------
// Random force

void RandomForceAffector::SetParams(float frequency, float x, float y, float z) {
    m_fFrequency = frequency;
    m_vDirection = D3DXVECTOR3(x, y, z);
}

void RandomForceAffector::Apply(Particle* particle, const double*, ParticleEmitter* emitter) {
    if (emitter == nullptr) {
        return;
    }
    const double r = emitter->NextRandom();
    // One draw sets both the phase and the amplitude, so a draw of 0 gives no movement. The offset
    // goes straight into the position and leaves the velocity alone.
    const double s = std::sin(static_cast<double>(m_fFrequency) * particle->life * r) * r;
    particle->position += m_vDirection * static_cast<float>(s);
}

// ---------------------------------------------------------------------------------------------
// Bounce

void BounceAffector::Apply(Particle* particle, const double*, ParticleEmitter*) {
    if (m_pCone == nullptr) {
        return;
    }
    float intensity = 0.0f;
    D3DXVECTOR3 direction;
    // Intensity and direction are used only when the cone reports a nonzero result; otherwise the
    // velocity stays as it was.
    if (m_pCone->IntensityAt(particle->position, &intensity, &direction) != 0) {
        particle->velocity += direction * (intensity * m_pCone->GetScale());
    }
}
