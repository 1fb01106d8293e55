/*
 * Keeps a left-handed Direct3D camera as an eye point and an orientation quaternion, and turns
 * them into view and projection matrices. The setters only store values and mark them dirty; Apply
 * rebuilds when needed and hands both matrices to the device. Position and target may therefore be
 * set in either order before the next Apply.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/render/mirn3d.h"
#include "platform/d3dx/d3dx_math.h"

Camera::Camera(float eyeX, float eyeY, float eyeZ, float orientX, float orientY, float orientZ,
               float orientW, float zNear, float zFar, float distance, float fov, float aspect,
               uint32_t orthographic)
    : m_vEye(eyeX, eyeY, eyeZ),
      m_vTarget(0.0f, 0.0f, 1.0f),
      m_vUp(0.0f, 1.0f, 0.0f),
      m_qOrientation(orientX, orientY, orientZ, orientW),
      m_fNear(zNear),
      m_fFar(zFar),
      m_fDistance(distance),
      m_fFov(fov),
      m_fAspect(aspect),
      m_nOrthographic(orthographic),
      m_nDirty(1),
      m_nLookAtPending(0) {
    Rebuild();
}

void Camera::SetPosition(const D3DXVECTOR3& eye) {
    m_vEye = eye;
    m_nDirty = 1;
}

void Camera::SetLookAt(const D3DXVECTOR3& target) {
    m_vTarget = target;
    // The target is used once, by the next Rebuild. Moving the eye later keeps the orientation and
    // does not track the target.
    m_nLookAtPending = 1;
    m_nDirty = 1;
}

D3DXVECTOR3* Camera::GetEyePosition(D3DXVECTOR3* out) const {
    *out = m_vEye;
    return out;
}

void Camera::Apply(Mirn3D* device) {
    // Done before the device test, so the matrices are current even without a device.
    if (m_nDirty != 0) {
        Rebuild();
    }
    IDirect3DDevice8* d3d = device != nullptr ? device->GetDevice() : nullptr;
    if (d3d == nullptr) {
        return;
    }
    d3d->SetTransform(D3DTS_VIEW, &m_mView);
    d3d->SetTransform(D3DTS_PROJECTION, &m_mProjection);
}

void Camera::Rebuild() {
    D3DXMatrixTranslation(&m_mView, -m_vEye.x, -m_vEye.y, -m_vEye.z);
    if (m_nLookAtPending != 0) {
        ApplyLookAt();
        m_nLookAtPending = 0;
    }
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &m_qOrientation);
    // D3DX multiplies row vectors, so the world is first moved by the negated eye and then
    // rotated. Swapping the factors would rotate the eye offset too.
    D3DXMatrixMultiply(&m_mView, &m_mView, &rotation);
    if (m_nOrthographic == 0) {
        D3DXMatrixPerspectiveFovLH(&m_mProjection, m_fFov, m_fAspect, m_fNear, m_fFar);
    } else {
        // The visible height is cot(fov / 2) world units; the width follows the aspect, so
        // shapes keep their proportions on screen.
        const float height = std::cos(m_fFov * 0.5f) / std::sin(m_fFov * 0.5f);
        // With a field of view of 90 degrees the height is cot(45) = 1, and an aspect of 1.5 gives
        // a width of 1.5.
        const float width = height * m_fAspect;
        D3DXMatrixOrthoLH(&m_mProjection, width, height, m_fNear, m_fFar);
    }
    m_nDirty = 0;
}

void Camera::ApplyLookAt() {
    D3DXVECTOR3 toTarget;
    D3DXVec3Subtract(&toTarget, &m_vTarget, &m_vEye);
    m_fDistance = D3DXVec3Length(&toTarget);
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, &m_vUp, &toTarget);
    // A target on the eye, or straight along the up vector, gives no direction to turn to: the
    // camera then keeps the orientation it had.
    if (m_fDistance == 0.0f || D3DXVec3LengthSq(&side) == 0.0f) {
        return;
    }
    D3DXMATRIX lookAt;
    D3DXMatrixLookAtLH(&lookAt, &m_vEye, &m_vTarget, &m_vUp);
    // The quaternion takes just the rotation part of the matrix; Rebuild supplies the translation
    // itself.
    D3DXQuaternionRotationMatrix(&m_qOrientation, &lookAt);
}
