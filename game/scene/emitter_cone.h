#pragma once

#include <cstdint>

#include "platform/d3dx/d3dx_types.h"

// The flat cone field of an element that shines, heats, blows or pulls. The apex lies on the
// axis behind the emitting point; a point is reached with an intensity of 1 near the apex side,
// falling off with the angle from the axis and with the distance, and 0 outside.
// The physics world's force fields and the bounce affector use it, so it lives with the scene.
class EmitterCone {
public:
    EmitterCone() = default;

    // 1 when the point lies in the field, with its intensity (0..1) and the unit direction from
    // the apex to it; else 0 with intensity 0 and the cone's direction.
    int IntensityAt(const D3DXVECTOR3& point, float* intensity, D3DXVECTOR3* direction) const;
    // The same in the table plane: the point's and the apex's z are taken as 0.
    int IntensityAtXY(float x, float y, float* intensity, D3DXVECTOR3* direction) const;

    // The field reaches r beyond its near distance.
    void SetRange(float range);
    void SetLength(float length);
    void SetSpreadDegrees(float degrees);
    // Points the axis along the vector (in x and y); a zero vector keeps the axis.
    void SetDirection(const D3DXVECTOR3& vector);
    void SetAngleAndRebuild(float angle);
    // Moves the cone so that the emitting point is at the point.
    void SetOrigin(const D3DXVECTOR3& point);
    void SetScale(float scale) { m_fScale = scale; }
    void Update() {}

    const D3DXVECTOR3& GetApex() const { return m_vApex; }
    const D3DXVECTOR3& GetNominal() const { return m_vNominal; }
    const D3DXVECTOR3& GetDirection() const { return m_vDirection; }
    float GetAngle() const { return m_fAngle; }
    float GetLength() const { return m_fLength; }
    float GetNear() const { return m_fNear; }
    float GetFar() const { return m_fFar; }
    float GetLimit() const { return m_fLimit; }
    float GetScale() const { return m_fScale; }

private:
    void Rebuild();
    // Steps 4 to 6 of the test, shared by both forms once d and s are known.
    int Reach(const D3DXVECTOR3& d, float s, float* intensity, D3DXVECTOR3* direction) const;

    D3DXVECTOR3 m_vApex{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vNominal{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_vDirection{1.0f, 0.0f, 0.0f};
    float m_fAngle = 0.0f;
    float m_fLength = 0.5f;
    float m_fNear = 0.0f;
    float m_fFar = 1.0f;
    float m_fNearSq = 0.0f;
    float m_fFarSq = 1.0f;
    float m_fInvRange = 1.0f;
    float m_fLimit = 0.0f;
    float m_fAngleFactor = 0.0f;
    float m_fScale = 1.0f;
};
