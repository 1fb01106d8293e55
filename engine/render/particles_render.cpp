/*
 * Expands each live particle into six world-space vertices and draws them as a triangle list. The
 * Render overloads only resolve their arguments, a device to its vertex buffer and a camera to its
 * orientation, and end in RenderFacing. That method works out one pair of half-edge vectors for
 * the whole system and hands it to WriteQuad for each particle. It reads slots 0 to m_nLiveCount -
 * 1, so live particles must be packed at the front of the array.
 */
#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/particles.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

namespace {
constexpr uint32_t kVerticesPerParticle = 6;

struct Corner {
    // v is 0 at the upper edge and 1 at the lower one.
    float u, v;
    float up, right;  // multiples of the half up and half right vectors
};
// Two triangles per particle.
constexpr Corner kCorners[kVerticesPerParticle] = {
    {0, 0, 1, -1}, {1, 0, 1, 1}, {0, 1, -1, -1}, {1, 0, 1, 1}, {1, 1, -1, 1}, {0, 1, -1, -1},
};

void WriteQuad(const Particle& p, const D3DXVECTOR3& up, const D3DXVECTOR3& right,
               VertexPCT2* out) {
    for (const Corner& c : kCorners) {
        // The size scales the offset, not the position: width 2 and size 3 give a quad 6 units
        // wide.
        const D3DXVECTOR3 at = p.position + (up * c.up + right * c.right) * p.size;
        out->x = at.x;
        out->y = at.y;
        out->z = at.z;
        out->diffuse = p.colour;
        out->u0 = c.u;
        out->v0 = c.v;
        ++out;
    }
}
}  // namespace

HRESULT ParticleEmitter::Render(const DynamicVertexBuffer& pct2, float width, float height,
                                const Camera* camera) const {
    if (camera == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return RenderFacing(pct2, width, height, camera->GetOrientation());
}

HRESULT ParticleEmitter::Render(const Mirn3D* device, float width, float height,
                                const Camera* camera) const {
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return Render(device->GetDynamicPCT2(), width, height, camera);
}

HRESULT ParticleEmitter::RenderFacing(const DynamicVertexBuffer& pct2, float width, float height,
                                      const D3DXQUATERNION& cameraOrientation) const {
    if (m_nLiveCount == 0) {
        return S_OK;
    }
    // Dense effects outnumber one buffer filling: they are drawn a filling at a time.
    const uint32_t perBatch = pct2.capacity / kVerticesPerParticle;
    // Only whole particles fit: a capacity of 100 gives 16 per filling, so 40 particles go out as
    // 16, 16 and 8. With 0 the loop below would never advance.
    if (perBatch == 0) {
        return D3DERR_INVALIDCALL;
    }
    // The inverse of the camera's rotation carries its right and up axes into world space; every
    // quad shares them, so they are computed once.
    D3DXQUATERNION inverse;
    D3DXQuaternionInverse(&inverse, &cameraOrientation);
    D3DXMATRIX toWorld;
    D3DXMatrixRotationQuaternion(&toWorld, &inverse);
    const D3DXVECTOR3 halfRight(width * 0.5f, 0.0f, 0.0f);
    const D3DXVECTOR3 halfUp(0.0f, height * 0.5f, 0.0f);
    D3DXVECTOR3 right, up;
    D3DXVec3TransformNormal(&right, &halfRight, &toWorld);
    D3DXVec3TransformNormal(&up, &halfUp, &toWorld);

    HRESULT hr = S_OK;
    for (uint32_t first = 0; first < m_nLiveCount; first += perBatch) {
        const uint32_t left = m_nLiveCount - first;
        const uint32_t count = left < perBatch ? left : perBatch;
        void* locked = nullptr;
        hr = LockDynamicVertices(pct2, count * kVerticesPerParticle, &locked);
        if (FAILED(hr)) {
            return hr;
        }
        VertexPCT2* vertices = static_cast<VertexPCT2*>(locked);
        for (uint32_t i = 0; i < count; ++i) {
            WriteQuad(m_pParticles[first + i], up, right, vertices + i * kVerticesPerParticle);
        }
        pct2.buffer->Unlock();
        BindDynamicVertices(pct2);
        hr = pct2.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * count);
        if (FAILED(hr)) {
            return hr;
        }
    }
    return hr;
}
