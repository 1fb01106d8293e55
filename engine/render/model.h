#pragma once

#include <cstdint>
#include <memory>

#include "engine/render/dynamic_vertices.h"
#include "engine/render/oriented_box.h"
#include "platform/d3dx/d3dx_types.h"
#include "platform/gfx/d3d8.h"

class ClipPlaneSet;
class ModelByteReader;
class Mirn3D;

// The 92-byte header of a model file ("UPW1"), little-endian on disk.
struct ModelHeader {
    char magic[4];
    uint32_t version;  // 0 invalid, 1 without collision shapes, 2 or more with them
    uint8_t reserved[64];
    uint32_t frames;     // F
    uint32_t triangles;  // T
    uint32_t vertices;   // V, per frame
    uint32_t tags;       // G
    uint32_t links;      // 0: no link block
};

inline constexpr uint32_t kModelHeaderSize = 92;
inline constexpr uint32_t kModelMaxVertices = 65536;
inline constexpr uint32_t kModelTagNameSize = 16;

// A collision sphere of a model: centre and radius.
struct ModelSphere {
    D3DXVECTOR3 centre;
    float radius;
};

// One tag's name: zero-terminated within its 16 bytes.
struct ModelTagName {
    char name[kModelTagNameSize];
};

// An indexed triangle mesh animated by whole frames (one block of V PNT1 vertices per frame and
// one triangle list for all), with named tags (a matrix per frame), optional vertex links and,
// from file version 2 on, collision spheres and oriented boxes.
//
// Loading checks the whole file against its counts before anything is allocated; a damaged file
// is refused with a log line and leaves the model empty. Frame numbers at or beyond the frame
// count are clamped to the last frame (logged once per model).
class Model {
public:
    Model();
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // S_OK; D3DERR_INVALIDCALL without a device; E_FAIL when the file does not open or is not a
    // well-formed model file; a failing buffer creation's result. Any failure leaves the model
    // released.
    HRESULT Load(IDirect3DDevice8* device, const char* fileName);
    HRESULT Release();
    uint32_t IsLoaded() const;
    // A model of collision shapes alone (version 2 or more, no frames, triangles, vertices,
    // tags or links): it loads, has no buffers and draws nothing, and its shapes still pick.
    bool IsCollisionOnly() const {
        return m_header.version >= 2 && m_header.frames == 0 && m_header.vertices == 0 &&
               m_header.triangles == 0;
    }

    // Draws one frame from the model's own buffers; the result of the draw call (S_OK without
    // drawing for a collision-only model, and for DrawInterpolated too).
    HRESULT Draw(IDirect3DDevice8* device, uint32_t frame);
    // Blends frame a into frame b by t on the CPU (positions and texture coordinates linearly,
    // normals renormalised) into the PNT1 dynamic buffer and draws from there. D3DERR_INVALIDCALL
    // when the buffer holds fewer than V vertices; a failing Lock's result.
    HRESULT DrawInterpolated(const DynamicVertexBuffer& pnt1, uint32_t frameA, uint32_t frameB,
                             float t);
    // The same through the device object's PNT1 buffer.
    HRESULT DrawInterpolated(const Mirn3D* device, uint32_t frameA, uint32_t frameB, float t);
    // The axis-aligned bounds of one frame; the outputs are left alone when the model is not
    // loaded or the vertices cannot be locked.
    void GetBoundingBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum, uint32_t frame);

    const ModelHeader* GetHeader() const { return &m_header; }
    const char* GetTagRecord(uint32_t tag) const { return m_pTagNames[tag].name; }
    const D3DXMATRIX* GetTagMatrix(uint32_t tag, uint32_t frame) const {
        return &m_pTagMatrices[static_cast<size_t>(ClampFrame(frame)) * m_header.tags + tag];
    }
    // The model's own buffers (3 T 16-bit indices; F blocks of V PNT1 vertices), for code that
    // reads the mesh itself (shadow volumes); null while nothing is loaded.
    IDirect3DIndexBuffer8* GetIndexBuffer() const { return m_pIndexBuffer; }
    IDirect3DVertexBuffer8* GetVertexBuffer() const { return m_pVertexBuffer; }
    uint32_t GetSphereCount() const { return m_nSpheres; }
    uint32_t GetBoxCount() const { return m_nBoxes; }
    const ModelSphere* GetSphere(uint32_t i) const { return &m_pSpheres[i]; }
    const OrientedBox* GetBox(uint32_t i) const { return &m_pBoxes[i]; }
    // Link pairs of vertex i (a, b interleaved) and their number; kept but used by nothing.
    uint32_t GetLinkCount(uint32_t vertex) const;

    // The collision-shape tests (see engine/render/ray_tests.h).
    // 1 when any shape under the world matrix is hit by the ray; distance is the nearest t of
    // all hits, FLT_MAX without one.
    int32_t Pick(const D3DXMATRIX* world, const D3DXVECTOR3* origin, const D3DXVECTOR3* direction,
                 float* distance) const;
    // 1 when any shape of this model under worldA overlaps any shape of other under worldB in the
    // XY plane.
    int32_t Overlaps(const D3DXMATRIX* worldA, const Model* other, const D3DXMATRIX* worldB) const;
    // 1 when any shape under the matrix lies inside the planes; a model without shapes never does.
    int32_t IsVisible(const D3DXMATRIX* world, const ClipPlaneSet* planes) const;

private:
    struct LinkList {
        uint32_t count = 0;
        std::unique_ptr<uint32_t[]> pairs;
    };

    uint32_t ClampFrame(uint32_t frame) const;
    // The steps of Load after the header; E_FAIL for a short or inconsistent body.
    HRESULT ReadBody(IDirect3DDevice8* device, ModelByteReader& in);
    HRESULT ReadIndices(IDirect3DDevice8* device, ModelByteReader& in);
    HRESULT ReadVertices(IDirect3DDevice8* device, ModelByteReader& in);
    bool ReadTags(ModelByteReader& in);
    bool ReadLinks(ModelByteReader& in);
    bool ReadShapes(ModelByteReader& in);

    ModelHeader m_header;
    IDirect3DIndexBuffer8* m_pIndexBuffer = nullptr;
    IDirect3DVertexBuffer8* m_pVertexBuffer = nullptr;
    std::unique_ptr<ModelTagName[]> m_pTagNames;
    std::unique_ptr<D3DXMATRIX[]> m_pTagMatrices;  // F blocks of G matrices
    std::unique_ptr<LinkList[]> m_pLinks;
    uint32_t m_nSpheres = 0;
    uint32_t m_nBoxes = 0;
    std::unique_ptr<ModelSphere[]> m_pSpheres;
    std::unique_ptr<OrientedBox[]> m_pBoxes;
    mutable bool m_bFrameWarned = false;
};
