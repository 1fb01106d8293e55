/*
 * Simulates particles that emitters create, age and move and that affectors change on the way. An
 * emitter keeps its live particles packed at the front of a fixed array; Update first emits,
 * through the InitParticle of the concrete emitter, then ages, affects and moves each live one.
 * Random values come from a table that Init fills, so the order of draws decides the outcome.
 * Emitters and affectors hold pointers to each other in paired lists, and both destructors undo
 * the links from both sides.
 */
#include "engine/render/particles.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/random.h"
#include "platform/d3dx/d3dx_math.h"

namespace {
constexpr float kPi = 3.14159265f;
// The float nearest to 1 / 32767: the random table holds values from 0 to 1.
constexpr float kRandomScale = 3.0518509e-05f;

// Rounding can push a quotient just past 1 or -1, where acos would return NaN.
float ClampCosine(float c) {
    return c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Emitter

ParticleEmitter::~ParticleEmitter() {
    Release();
}

void ParticleEmitter::Release() {
    std::free(m_pParticles);
    m_pParticles = nullptr;
    m_nCapacity = 0;
    m_nLiveCount = 0;
    UnlinkAll();
}

HRESULT ParticleEmitter::Init(uint32_t capacity, uint32_t seed) {
    // Release also drops the affector links, so affectors have to be added after Init, not before.
    Release();
    m_vPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_qOrientation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    m_bEmitting = 1;
    m_fLifeTime = 1.0f;
    m_fSpare = 0.0f;
    m_fRate = 1.0f;
    m_fCarry = 0.0f;
    m_fSize = 1.0f;
    m_fSizeSpread = 0.0f;
    m_fSpeed = 1.0f;
    m_fSpeedSpread = 0.0f;

    HRESULT result = S_OK;
    if (capacity > 0) {
        m_pParticles = static_cast<Particle*>(std::calloc(capacity, sizeof(Particle)));
        if (m_pParticles == nullptr) {
            // The capacity stays 0 on this path, so Emit finds no room and does not touch the null
            // array.
            result = E_OUTOFMEMORY;
        } else {
            m_nCapacity = capacity;
        }
    }
    // The table is filled even when the array could not be had, so the generator's sequence
    // after Init does not depend on memory.
    MirnSrand(seed);
    for (float& r : m_fRandom) {
        r = static_cast<float>(MirnRand()) * kRandomScale;
    }
    m_nRandomIndex = 0;
    return result;
}

float ParticleEmitter::NextRandom() {
    if (m_nRandomIndex >= kRandomCount) {
        m_nRandomIndex = 0;
    }
    return m_fRandom[m_nRandomIndex++];
}

void ParticleEmitter::Emit(double dt) {
    // The fraction left over is carried to the next call. At rate 10 and dt 0.25 the first x is
    // 2.5: two particles, carry 0.5; the next x is 3.0: three particles, carry 0.
    const double x = static_cast<double>(m_fRate) * dt + static_cast<double>(m_fCarry);
    if (!std::isfinite(x)) {
        m_fCarry = 0.0f;
        return;
    }
    const double whole = std::floor(x);
    m_fCarry = static_cast<float>(x - whole);
    // Particles that do not fit are dropped; the carry is kept as it is.
    const double room = static_cast<double>(m_nCapacity - m_nLiveCount);
    // The limit is applied before the cast, because converting a double too large for uint32_t is
    // undefined. With room for 2 and whole = 5, two are made.
    const uint32_t n = whole <= 0.0 ? 0 : static_cast<uint32_t>(whole < room ? whole : room);
    for (uint32_t i = 0; i < n; ++i) {
        InitParticle(&m_pParticles[m_nLiveCount + i]);
    }
    m_nLiveCount += n;
}

void ParticleEmitter::Update(const double* dt) {
    const double step = *dt;
    if (m_bEmitting != 0) {
        Emit(step);
    } else {
        m_fCarry = 0.0f;
    }
    const float move = static_cast<float>(step);
    uint32_t i = 0;
    while (i < m_nLiveCount) {
        Particle* p = &m_pParticles[i];
        p->life -= step;
        // A life of exactly 0 survives this step. Filling the gap from the end changes the order
        // of particles, so an index or pointer to one does not hold across Update. The moved
        // particle has not been aged yet in this pass, and i stays put so that it will be.
        if (p->life < 0.0) {
            // The last live particle takes the slot and is processed there in this pass.
            --m_nLiveCount;
            *p = m_pParticles[m_nLiveCount];
            continue;
        }
        for (PtrListPos pos = m_affectors.GetHeadPosition(); pos != nullptr;) {
            m_affectors.GetNextAs<ParticleAffector>(pos)->Apply(p, dt, this);
        }
        // Comes after the affectors, so a velocity they change already counts in this step.
        p->position += p->velocity * move;
        ++i;
    }
}

void ParticleEmitter::RemoveAllOf(PtrList* list, const void* item) {
    for (PtrListPos pos = list->GetHeadPosition(); pos != nullptr;) {
        const PtrListPos here = pos;
        // GetNext moves pos on before the removal, so the walk does not continue from a removed
        // entry.
        const void* held = *list->GetNext(pos);
        if (held == item) {
            list->RemoveAt(here);
        }
    }
}

// Adding the same affector twice links it twice, and Update then applies it twice per step; one
// RemoveAffector call takes out both links.
void ParticleEmitter::AddAffector(ParticleAffector* affector) {
    if (affector == nullptr) {
        return;
    }
    const PtrListPos mine = m_affectors.AddTail(affector);
    if (mine == nullptr) {
        return;
    }
    // A link is either on both sides or on neither.
    if (affector->m_emitters.AddTail(this) == nullptr) {
        m_affectors.RemoveAt(mine);
    }
}

void ParticleEmitter::RemoveAffector(ParticleAffector* affector) {
    if (affector == nullptr) {
        return;
    }
    RemoveAllOf(&m_affectors, affector);
    RemoveAllOf(&affector->m_emitters, this);
}

void ParticleEmitter::UnlinkAll() {
    for (PtrListPos pos = m_affectors.GetHeadPosition(); pos != nullptr;) {
        RemoveAllOf(&m_affectors.GetNextAs<ParticleAffector>(pos)->m_emitters, this);
    }
    m_affectors.RemoveAll();
}

void ParticleEmitter::SetDirection(const D3DXVECTOR3& v) {
    const float length = D3DXVec3Length(&v);
    // Written as a negation so that a NaN length is turned away along with zero; the orientation
    // then stays as it was.
    if (!(length > 0.0f)) {
        return;
    }
    // For a vector in the XY plane the result turns the -X axis onto it: (0, 1, 0) gives pi/2 + pi
    // = 3pi/2, which takes -X to +Y.
    float angle = std::acos(ClampCosine(v.x / length)) + kPi;
    if (v.y < 0.0f) {
        angle = -angle;
    }
    D3DXQuaternionRotationYawPitchRoll(&m_qOrientation, 0.0f, 0.0f, angle);
}

// ---------------------------------------------------------------------------------------------
// Box emitter

void ParticleBoxEmitter::SetEmitDirection(const D3DXVECTOR3& v) {
    D3DXVec3Normalize(&m_vDirection, &v);
}

D3DXVECTOR3 ParticleBoxEmitter::StartOffset() {
    D3DXVECTOR3 offset(0.0f, 0.0f, 0.0f);
    if (m_nEmitMode == kModeBox) {
        // The extents are full side lengths: with extent 4, a draw of 0.75 gives 0.5 * 4 * 0.5 =
        // 1, within -2 to 2.
        offset.x = (2.0f * NextRandom() - 1.0f) * m_fExtent[0] * 0.5f;
        offset.y = (2.0f * NextRandom() - 1.0f) * m_fExtent[1] * 0.5f;
        offset.z = (2.0f * NextRandom() - 1.0f) * m_fExtent[2] * 0.5f;
    } else if (m_nEmitMode == kModeSphere) {
        const float latitude = NextRandom() * kPi - kPi * 0.5f;
        const float longitude = NextRandom() * 2.0f * kPi;
        // Here the first extent is a radius, not a side length. Drawing the radius evenly makes
        // particles denser towards the centre.
        const float radius = NextRandom() * m_fExtent[0];
        D3DXMATRIX aboutZ, aboutY, turn;
        D3DXMatrixRotationZ(&aboutZ, latitude);
        D3DXMatrixRotationY(&aboutY, longitude);
        D3DXMatrixMultiply(&turn, &aboutZ, &aboutY);
        const D3DXVECTOR3 out(radius, 0.0f, 0.0f);
        D3DXVec3TransformNormal(&offset, &out, &turn);
    }
    // Other modes start every particle at the emitter itself.
    return offset;
}

void ParticleBoxEmitter::InitParticle(Particle* p) {
    D3DXMATRIX m0;
    D3DXMatrixRotationQuaternion(&m0, &m_qOrientation);
    const D3DXVECTOR3 offset = StartOffset();
    D3DXVECTOR3 turned;
    D3DXVec3TransformCoord(&turned, &offset, &m0);
    p->position = turned + m_vPosition;
    // The spread only slows particles down: speed 10 with spread 0.2 gives 8 to 10, and a draw of
    // 0.5 gives 9. Size works the same way.
    const float speed = (1.0f - NextRandom() * m_fSpeedSpread) * m_fSpeed;
    D3DXVECTOR3 direction;
    D3DXVec3TransformNormal(&direction, &m_vDirection, &m0);
    p->velocity = direction * speed;
    p->life = m_fLifeTime;
    p->size = (1.0f - NextRandom() * m_fSizeSpread) * m_fSize;
    p->colour = m_nColour;
}

// ---------------------------------------------------------------------------------------------
// Cone emitter

void ParticleConeEmitter::InitParticle(Particle* p) {
    const float tilt = m_fTilt + (2.0f * NextRandom() - 1.0f) * m_fTiltSpread;
    const float turn = m_fTurn + (2.0f * NextRandom() - 1.0f) * m_fTurnSpread;
    D3DXQUATERNION aboutY, aboutZ, both, q;
    D3DXQuaternionRotationYawPitchRoll(&aboutY, tilt, 0.0f, 0.0f);
    D3DXQuaternionRotationYawPitchRoll(&aboutZ, 0.0f, 0.0f, turn);
    // The left factor acts first: the tilt leans +Z away from its axis, the turn swings it around
    // Z, and the emitter's orientation comes last. Another order would give a different cone.
    D3DXQuaternionMultiply(&both, &aboutY, &aboutZ);
    D3DXQuaternionMultiply(&q, &both, &m_qOrientation);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    const float speed = (1.0f - NextRandom() * m_fSpeedSpread) * m_fSpeed;
    const D3DXVECTOR3 forward(0.0f, 0.0f, speed);
    D3DXVec3TransformNormal(&p->velocity, &forward, &m);
    p->position = m_vPosition;
    p->life = m_fLifeTime;
    p->size = (1.0f - NextRandom() * m_fSizeSpread) * m_fSize;
    p->colour = m_nColour;
}

// ---------------------------------------------------------------------------------------------
// Affectors

ParticleAffector::~ParticleAffector() {
    UnlinkAll();
}

void ParticleAffector::UnlinkAll() {
    // Each emitter drops every link with this affector from both sides, so the head changes.
    while (PtrListPos head = m_emitters.GetHeadPosition()) {
        PtrList::GetAtAs<ParticleEmitter>(head)->RemoveAffector(this);
    }
}

// Lowers the vertical velocity and nothing else: a rate of 4 over a dt of 0.25 takes 1 off
// velocity.y.
void ParticleFadeAffector::Apply(Particle* particle, const double* dt, ParticleEmitter*) {
    if (IsEnabled() != 0) {
        particle->velocity.y -= static_cast<float>(static_cast<double>(m_fRate) * *dt);
    }
}
