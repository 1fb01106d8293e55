#pragma once

#include <cstdint>

#include "platform/d3dx/d3dx_types.h"

class Mirn3D;

// Eye position and orientation, turned lazily into the view and projection matrices of the
// device, perspective or orthographic.
class Camera {
public:
    Camera(float eyeX, float eyeY, float eyeZ, float orientX, float orientY, float orientZ,
           float orientW, float zNear, float zFar, float distance, float fov, float aspect,
           uint32_t orthographic);
    virtual ~Camera() = default;

    void SetPosition(const D3DXVECTOR3& eye);
    // The orientation is derived from eye, target and up at the next rebuild.
    void SetLookAt(const D3DXVECTOR3& target);
    D3DXVECTOR3* GetEyePosition(D3DXVECTOR3* out) const;

    // Rebuilds when dirty, then sets the device's VIEW and PROJECTION transforms.
    void Apply(Mirn3D* device);
    void Rebuild();
    void ApplyLookAt();

    const D3DXVECTOR3& GetEye() const { return m_vEye; }
    const D3DXVECTOR3& GetTarget() const { return m_vTarget; }
    const D3DXVECTOR3& GetUp() const { return m_vUp; }
    const D3DXQUATERNION& GetOrientation() const { return m_qOrientation; }
    float GetNear() const { return m_fNear; }
    float GetFar() const { return m_fFar; }
    float GetDistance() const { return m_fDistance; }
    float GetFov() const { return m_fFov; }
    float GetAspect() const { return m_fAspect; }
    uint32_t IsOrthographic() const { return m_nOrthographic; }
    uint32_t IsDirty() const { return m_nDirty; }
    uint32_t IsLookAtPending() const { return m_nLookAtPending; }
    // The matrices of the last rebuild.
    const D3DXMATRIX& GetProjection() const { return m_mProjection; }
    const D3DXMATRIX& GetView() const { return m_mView; }

private:
    D3DXVECTOR3 m_vEye;
    D3DXVECTOR3 m_vTarget;
    D3DXVECTOR3 m_vUp;
    D3DXQUATERNION m_qOrientation;
    float m_fNear;
    float m_fFar;
    float m_fDistance;
    float m_fFov;
    float m_fAspect;
    uint32_t m_nOrthographic;
    uint32_t m_nDirty;
    uint32_t m_nLookAtPending;
    D3DXMATRIX m_mProjection;
    D3DXMATRIX m_mView;
};
