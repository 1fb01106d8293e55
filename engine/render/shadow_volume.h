#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3dx/d3dx_types.h"
#include "platform/gfx/d3d8.h"

class Model;

// One edge of a silhouette: two vertex indices of the model.
struct ShadowEdge {
    uint16_t a;
    uint16_t b;
};

// The side faces of a model's silhouette pushed along a vector, in the model's own space, for
// the stencil shadow pass. Buffers are sized once for the worst case, so a build never
// allocates. Faces that meet at a seam of duplicated vertices (a texture seam, a hard edge)
// share no indices, so both give the seam's edge, once each way: such coincident pairs count up
// and down over the same pixels and are dropped, as are edges whose two ends coincide.
class ShadowVolume {
public:
    static constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    static constexpr uint32_t kStride = 16;
    static constexpr uint32_t kVerticesPerTriangle = 18;
    static constexpr float kExtrusionScale = 10.0f;

    ShadowVolume() = default;
    virtual ~ShadowVolume();
    ShadowVolume(const ShadowVolume&) = delete;
    ShadowVolume& operator=(const ShadowVolume&) = delete;

    // D3DERR_INVALIDCALL when the model is not loaded; a failing buffer creation's result.
    HRESULT Create(IDirect3DDevice8* device, Model* model);
    void Release();

    // From frame 0, or from frames a and b blended by w (frames past the last are clamped).
    // 0, or a failing Lock's result (nothing is built then).
    HRESULT BuildDirectional(const D3DXVECTOR3* extrusion);
    HRESULT BuildFromLight(const D3DXVECTOR3* extrusion, uint32_t frameA, uint32_t frameB, float w);
    // The result of the draw call.
    HRESULT Render(IDirect3DDevice8* device);

    // Adds the edge, or removes it when it is there in either order; returns the new count.
    uint32_t AddEdge(uint32_t count, uint16_t i0, uint16_t i1);

    uint32_t GetVertexCount() const { return m_nVertices; }
    uint32_t GetEdgeCount() const { return m_nEdges; }
    const ShadowEdge* GetEdges() const { return m_pEdges.get(); }
    IDirect3DVertexBuffer8* GetVertexBuffer() const { return m_pVertexBuffer; }
    Model* GetModel() const { return m_pModel; }

private:
    // Both builds: the silhouette of the selected faces, then its quads.
    HRESULT Build(const D3DXVECTOR3* extrusion, uint32_t frameA, uint32_t frameB, float w,
                  bool blend);
    template <class Positions>
    void CollectSilhouette(const uint16_t* indices, uint32_t triangles,
                           const D3DXVECTOR3& extrusion, const Positions& p);
    template <class Positions>
    HRESULT Extrude(const D3DXVECTOR3& extrusion, const Positions& p);
    // Each vertex's lowest-numbered twin at the same point in every frame (itself when none).
    void WeldVertices();
    // Drops the collected edges of opposite direction between the same welded points, a pair
    // at a time, and the edges between one welded point and itself.
    void DropCoincidentEdges();

    Model* m_pModel = nullptr;
    IDirect3DVertexBuffer8* m_pVertexBuffer = nullptr;
    std::unique_ptr<ShadowEdge[]> m_pEdges;
    std::unique_ptr<uint64_t[]> m_pEdgeKeys;    // the drop's sort keys, one per edge
    std::unique_ptr<uint8_t[]> m_pEdgeDropped;  // the drop's marks, one per edge
    std::unique_ptr<uint16_t[]> m_pWelded;      // per model vertex
    uint32_t m_nEdgeCapacity = 0;
    uint32_t m_nEdges = 0;
    uint32_t m_nVertices = 0;
};
