#include "engine/render/immediate_draw.h"

#include <numbers>

#include "engine/render/camera.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

namespace immediate {

namespace {

// Position and colour only: the wire shapes leave the texture coordinates as they were.
void PutLineVertex(VertexPCT2* v, const D3DXVECTOR3& p, uint32_t colour) {
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
    v->diffuse = colour;
}

// Steps 4 to 7 for a primitive with one draw call and nothing of its own to set but the
// stage-0 texture.
HRESULT FinishScreenQuad(const DynamicVertexBuffer& vb) {
    vb.buffer->Unlock();
    BindDynamicVertices(vb);
    return vb.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

}  // namespace

HRESULT DrawWireBox(const DynamicVertexBuffer& pct2, const D3DXVECTOR3* centre,
                    const D3DXVECTOR3* halfExtents, const float* axes, uint32_t colour) {
    constexpr uint32_t kVertices = 24;
    void* data = nullptr;
    const HRESULT hr = LockDynamicVertices(pct2, kVertices, &data);
    if (FAILED(hr)) {
        return hr;
    }
    const D3DXVECTOR3 e0 = D3DXVECTOR3(axes[0], axes[1], axes[2]) * halfExtents->x;
    const D3DXVECTOR3 e1 = D3DXVECTOR3(axes[3], axes[4], axes[5]) * halfExtents->y;
    const D3DXVECTOR3 e2 = D3DXVECTOR3(axes[6], axes[7], axes[8]) * halfExtents->z;
    const D3DXVECTOR3 E0 = e0 * 2.0f, E1 = e1 * 2.0f, E2 = e2 * 2.0f;
    const D3DXVECTOR3 c0 = *centre - e0 - e1 - e2;
    // The face without E1, the face with E1, then the four edges along E1; one line a pair.
    // clang-format off
    const D3DXVECTOR3 ends[kVertices] = {
        c0,                c0 + E0,
        c0 + E0,           c0 + E0 + E2,
        c0 + E0 + E2,      c0 + E2,
        c0 + E2,           c0,
        c0 + E1,           c0 + E1 + E0,
        c0 + E1 + E0,      c0 + E0 + E1 + E2,
        c0 + E0 + E1 + E2, c0 + E1 + E2,
        c0 + E1 + E2,      c0 + E1,
        c0,                c0 + E1,
        c0 + E0,           c0 + E0 + E1,
        c0 + E0 + E2,      c0 + E0 + E1 + E2,
        c0 + E2,           c0 + E1 + E2,
    };
    // clang-format on
    VertexPCT2* v = static_cast<VertexPCT2*>(data);
    for (uint32_t i = 0; i < kVertices; ++i) {
        PutLineVertex(&v[i], ends[i], colour);
    }
    pct2.buffer->Unlock();
    pct2.device->SetTexture(0, nullptr);
    BindDynamicVertices(pct2);
    return pct2.device->DrawPrimitive(D3DPT_LINELIST, 0, 12);
}

HRESULT DrawWireSphere(const DynamicVertexBuffer& pct2, const D3DXVECTOR3* centre, float radius,
                       uint32_t colour, uint32_t segments) {
    if (segments == 0) {
        return D3DERR_INVALIDCALL;
    }
    const uint64_t perCircle = static_cast<uint64_t>(segments) + 1;
    void* data = nullptr;
    const HRESULT hr = LockDynamicVertices(pct2, 3 * perCircle, &data);
    if (FAILED(hr)) {
        return hr;
    }
    // The capacity test bounds perCircle, so the vertex indices below fit in 32 bits.
    const uint32_t n = segments;
    const float step = 2.0f * std::numbers::pi_v<float> / static_cast<float>(n);
    const D3DXVECTOR3 alongX(radius, 0.0f, 0.0f), alongZ(0.0f, 0.0f, radius);
    VertexPCT2* v = static_cast<VertexPCT2*>(data);
    for (uint32_t i = 0; i <= n; ++i) {
        const float a = static_cast<float>(i) * step;
        D3DXMATRIX turn;
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &alongX, D3DXMatrixRotationY(&turn, a));
        PutLineVertex(&v[i], p + *centre, colour);
        D3DXVec3TransformCoord(&p, &alongX, D3DXMatrixRotationZ(&turn, a));
        PutLineVertex(&v[n + 1 + i], p + *centre, colour);
        D3DXVec3TransformCoord(&p, &alongZ, D3DXMatrixRotationX(&turn, a));
        PutLineVertex(&v[2 * n + 2 + i], p + *centre, colour);
    }
    pct2.buffer->Unlock();
    pct2.device->SetTexture(0, nullptr);
    BindDynamicVertices(pct2);
    HRESULT drawn = S_OK;
    for (uint32_t circle = 0; circle < 3; ++circle) {
        drawn = pct2.device->DrawPrimitive(D3DPT_LINESTRIP, circle * (n + 1), n);
    }
    return drawn;
}

HRESULT DrawBillboard(const DynamicVertexBuffer& pct2, const D3DXVECTOR3* position, float halfWidth,
                      float halfHeight, uint32_t colour, const Camera* camera) {
    if (camera == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    void* data = nullptr;
    const HRESULT hr = LockDynamicVertices(pct2, 4, &data);
    if (FAILED(hr)) {
        return hr;
    }
    const struct {
        float x, y, u, v;
    } corners[4] = {
        {-halfWidth, halfHeight, 0.0f, 0.0f},
        {halfWidth, halfHeight, 1.0f, 0.0f},
        {-halfWidth, -halfHeight, 0.0f, 1.0f},
        {halfWidth, -halfHeight, 1.0f, 1.0f},
    };
    VertexPCT2* v = static_cast<VertexPCT2*>(data);
    for (int i = 0; i < 4; ++i) {
        PutLineVertex(&v[i], D3DXVECTOR3(corners[i].x, corners[i].y, 0.0f), colour);
        v[i].u0 = corners[i].u;
        v[i].v0 = corners[i].v;
    }
    pct2.buffer->Unlock();

    // Undo the view's rotation so the rectangle faces the camera, then move it into place.
    D3DXQUATERNION facing;
    D3DXQuaternionInverse(&facing, &camera->GetOrientation());
    D3DXMATRIX world;
    D3DXMatrixRotationQuaternion(&world, &facing);
    world._41 = position->x;
    world._42 = position->y;
    world._43 = position->z;
    D3DXMATRIX saved;
    pct2.device->GetTransform(D3DTS_WORLD, &saved);
    pct2.device->SetTransform(D3DTS_WORLD, &world);
    BindDynamicVertices(pct2);
    const HRESULT drawn = pct2.device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    pct2.device->SetTransform(D3DTS_WORLD, &saved);
    return drawn;
}

HRESULT DrawSprite2D(const DynamicVertexBuffer& prc2t1, const D3DXVECTOR3* position, float width,
                     float height, uint32_t colour, float leftU, float topV, float rightU,
                     float bottomV) {
    void* data = nullptr;
    const HRESULT hr = LockDynamicVertices(prc2t1, 4, &data);
    if (FAILED(hr)) {
        return hr;
    }
    const float x = position->x, y = position->y, z = position->z;
    VertexPRC2T1* v = static_cast<VertexPRC2T1*>(data);
    PutScreenVertex(&v[0], x, y, z, colour, leftU, topV);
    PutScreenVertex(&v[1], x + width, y, z, colour, rightU, topV);
    PutScreenVertex(&v[2], x, y + height, z, colour, leftU, bottomV);
    PutScreenVertex(&v[3], x + width, y + height, z, colour, rightU, bottomV);
    return FinishScreenQuad(prc2t1);
}

HRESULT DrawSprite2DTransformed(const DynamicVertexBuffer& prc2t1, const D3DXVECTOR3* centre,
                                float width, float height, uint32_t colour, float angle) {
    void* data = nullptr;
    const HRESULT hr = LockDynamicVertices(prc2t1, 4, &data);
    if (FAILED(hr)) {
        return hr;
    }
    const float hw = width / 2.0f, hh = height / 2.0f, z = centre->z;
    const D3DXVECTOR3 corners[4] = {{-hw, -hh, z}, {hw, -hh, z}, {-hw, hh, z}, {hw, hh, z}};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    D3DXMATRIX turn, move, m;
    D3DXMatrixRotationZ(&turn, angle);
    D3DXMatrixTranslation(&move, centre->x, centre->y, 0.0f);
    D3DXMatrixMultiply(&m, &turn, &move);
    VertexPRC2T1* v = static_cast<VertexPRC2T1*>(data);
    for (int i = 0; i < 4; ++i) {
        D3DXVECTOR3 p;
        D3DXVec3TransformCoord(&p, &corners[i], &m);
        PutScreenVertex(&v[i], p.x, p.y, p.z, colour, uv[i][0], uv[i][1]);
    }
    return FinishScreenQuad(prc2t1);
}

}  // namespace immediate
