#include "game/scene/emitter_cone.h"

#include <cmath>

#include "engine/core/vector_helpers.h"

namespace {
constexpr float kDegreesToRadians = 0.017453292f;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
}  // namespace

void EmitterCone::SetRange(float range) {
    m_fFar = m_fNear + range;
    m_fFarSq = m_fFar * m_fFar;
    const float span = m_fFarSq - m_fNearSq;
    // A field of no depth (windmills start with range 0) has no distance fall-off at all,
    // rather than an infinite factor that would turn the intensity into NaN.
    m_fInvRange = span > 0.0f ? 1.0f / span : 0.0f;
}

void EmitterCone::SetLength(float length) {
    m_fLength = length;
    Rebuild();
}

void EmitterCone::SetSpreadDegrees(float degrees) {
    m_fLimit = degrees * kDegreesToRadians;
    // A cone without opening only reaches points on its axis, where the angle term is 0.
    m_fAngleFactor = m_fLimit != 0.0f ? 1.0f / m_fLimit : 0.0f;
    Rebuild();
}

void EmitterCone::SetDirection(const D3DXVECTOR3& vector) {
    const float length = D3DXVec3Length(&vector);
    if (!(length > 0.0f)) {
        return;
    }
    float angle = mathf::acosf(Clamp(vector.x / length, -1.0f, 1.0f));
    if (vector.y < 0.0f) {
        angle = -angle;
    }
    SetAngleAndRebuild(angle);
}

void EmitterCone::SetAngleAndRebuild(float angle) {
    m_fAngle = angle;
    m_vDirection = D3DXVECTOR3(std::cos(angle), std::sin(angle), 0.0f);
    Rebuild();
}

void EmitterCone::SetOrigin(const D3DXVECTOR3& point) {
    m_vApex += point - m_vNominal;
    m_vNominal = point;
}

void EmitterCone::Rebuild() {
    // 90.0 is added to the limit in radians as a plain number: the tuned fields rely on the
    // apex distance this gives (a negative k, so the apex lies behind the emitting point).
    const float k = mathf::tanf(m_fLimit + 90.0f) * m_fLength;
    m_vApex = m_vNominal + m_vDirection * k;
    const float range = m_fFar - m_fNear;
    m_fNear = mathf::fabsf(k);
    m_fNearSq = k * k;
    SetRange(range);
}

int EmitterCone::IntensityAt(const D3DXVECTOR3& point, float* intensity,
                             D3DXVECTOR3* direction) const {
    const D3DXVECTOR3 d = point - m_vApex;
    return Reach(d, D3DXVec3LengthSq(&d), intensity, direction);
}

int EmitterCone::IntensityAtXY(float x, float y, float* intensity, D3DXVECTOR3* direction) const {
    const D3DXVECTOR3 d(x - m_vApex.x, y - m_vApex.y, 0.0f);
    return Reach(d, D3DXVec3LengthSq(&d), intensity, direction);
}

int EmitterCone::Reach(const D3DXVECTOR3& d, float s, float* intensity,
                       D3DXVECTOR3* direction) const {
    *intensity = 0.0f;
    *direction = m_vDirection;
    // Written so that a point with a NaN coordinate (a body thrown out of the simulation) is
    // outside rather than inside with a NaN intensity.
    if (!(s >= m_fNearSq && s <= m_fFarSq)) {
        return 0;
    }
    const float dLength = std::sqrt(s);
    const float axisLength = D3DXVec3Length(&m_vDirection);
    float angle = 0.0f;
    if (dLength > 0.0f && axisLength > 0.0f) {
        const float c = D3DXVec3Dot(&d, &m_vDirection) / (axisLength * dLength);
        angle = mathf::acosf(Clamp(c, -1.0f, 1.0f));
    }
    if (angle > m_fLimit) {
        return 0;
    }
    const float t = angle * m_fAngleFactor;
    const float value = (1.0f - t * t) * (1.0f - (s - m_fNearSq) * m_fInvRange);
    *intensity = Clamp(value, 0.0f, 1.0f);
    if (dLength > 0.0f) {
        *direction = d / dLength;
    }
    return 1;
}
