/*
 * Loads an indexed, frame-animated mesh from a file held in memory and draws a stored or blended
 * frame of it. Load checks the header and copies it into m_header; ReadBody then moves one shared
 * cursor through indices, vertices, tags, links and shapes, in file order, so the steps cannot be
 * swapped. The counts in m_header size the buffers and give the frame offsets used for drawing. A
 * step that fails just returns, and Load calls Release to drop whatever was built so far.
 */
#include "engine/render/model.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/file_io.h"
#include "engine/core/proto.h"
#include "engine/render/mirn3d.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

// Little-endian field reads from a file held in memory; a read past the end fails and leaves
// the cursor at the end.
class ModelByteReader {
public:
    ModelByteReader(const uint8_t* data, uint64_t size) : m_pData(data), m_nSize(size) {}

    uint64_t Remaining() const { return m_nSize - m_nPos; }
    // Assembles the value byte by byte, so neither the alignment of the data nor the byte order of
    // the machine matters: bytes 01 02 00 00 give 0x0201. The output is untouched on failure.
    bool U32(uint32_t* value) {
        uint8_t b[4];
        if (!Bytes(b, 4)) {
            return false;
        }
        *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    bool F32(float* value) {
        uint32_t bits = 0;
        if (!U32(&bits)) {
            return false;
        }
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    bool Vec3(D3DXVECTOR3* v) { return F32(&v->x) && F32(&v->y) && F32(&v->z); }
    bool Bytes(void* out, uint64_t count) {
        // Comparing with what is left, rather than adding count to the position, keeps a huge
        // count from wrapping past the test. The jump to the end makes later reads of one byte or
        // more fail too.
        if (count > Remaining()) {
            m_nPos = m_nSize;
            return false;
        }
        std::memcpy(out, m_pData + m_nPos, count);
        m_nPos += count;
        return true;
    }

private:
    const uint8_t* m_pData;
    uint64_t m_nSize;
    uint64_t m_nPos = 0;
};

namespace {

using ByteReader = ModelByteReader;

bool ReadHeader(ByteReader& in, ModelHeader* header) {
    return in.Bytes(header->magic, 4) && in.U32(&header->version) &&
           in.Bytes(header->reserved, sizeof header->reserved) && in.U32(&header->frames) &&
           in.U32(&header->triangles) && in.U32(&header->vertices) && in.U32(&header->tags) &&
           in.U32(&header->links);
}

// Bytes the counts promise up to the link block, and the smallest link block (one count per
// vertex), in 64 bits so that no product can wrap.
uint64_t FixedPartSize(const ModelHeader& h) {
    // A triangle is three 4-byte indices, a vertex eight floats, a tag a 16-byte name plus a
    // 64-byte matrix per frame. Version 1 with 2 triangles, 1 frame, 4 vertices and no tags or
    // links needs 92 + 24 + 128 = 244 bytes.
    const uint64_t f = h.frames, t = h.triangles, v = h.vertices, g = h.tags;
    uint64_t size = kModelHeaderSize + 12 * t + 32 * f * v + 16 * g + 64 * f * g;
    if (h.links != 0) {
        size += 4 * v;
    }
    if (h.version > 1) {
        size += 8;
    }
    return size;
}

bool ReadVertex(ByteReader& in, VertexPNT1* v) {
    return in.F32(&v->x) && in.F32(&v->y) && in.F32(&v->z) && in.F32(&v->nx) && in.F32(&v->ny) &&
           in.F32(&v->nz) && in.F32(&v->u) && in.F32(&v->v);
}

bool ReadMatrix(ByteReader& in, D3DXMATRIX* m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!in.F32(&m->m[r][c])) {
                return false;
            }
        }
    }
    return true;
}

bool ReadBox(ByteReader& in, OrientedBox* box) {
    return in.Vec3(&box->centre) && in.Vec3(&box->extents) && in.Vec3(&box->axis[0]) &&
           in.Vec3(&box->axis[1]) && in.Vec3(&box->axis[2]);
}

// Zero-initialises plain elements and reports a failed allocation as null. A count of 0 still
// allocates one element, so null means failure alone; IsLoaded relies on this for m_pTagMatrices
// in a model without tags.
template <class T>
std::unique_ptr<T[]> NewArray(uint64_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count == 0 ? 1 : count]());
}

HRESULT Refuse(const char* file, const char* why) {
    EngineLog().Log(kLogError, "model %s: %s", file, why);
    return E_FAIL;
}

}  // namespace

Model::Model() {
    std::memset(&m_header, 0, sizeof m_header);
}

Model::~Model() {
    Release();
}

uint32_t Model::IsLoaded() const {
    return std::memcmp(m_header.magic, "UPW1", 4) == 0 && m_header.version != 0 &&
                   (m_pVertexBuffer != nullptr || IsCollisionOnly()) && m_pTagMatrices != nullptr
               ? 1
               : 0;
}

HRESULT Model::Release() {
    if (m_pIndexBuffer != nullptr) {
        m_pIndexBuffer->Release();
        m_pIndexBuffer = nullptr;
    }
    if (m_pVertexBuffer != nullptr) {
        m_pVertexBuffer->Release();
        m_pVertexBuffer = nullptr;
    }
    m_pTagNames.reset();
    m_pTagMatrices.reset();
    m_pLinks.reset();
    m_pSpheres.reset();
    m_pBoxes.reset();
    m_nSpheres = 0;
    m_nBoxes = 0;
    m_bFrameWarned = false;
    std::memset(&m_header, 0, sizeof m_header);
    return S_OK;
}

// With 10 frames, frame 12 becomes 9. With 0 frames the number is returned as it is, since frames
// - 1 would wrap to the largest uint32_t.
uint32_t Model::ClampFrame(uint32_t frame) const {
    if (m_header.frames == 0 || frame < m_header.frames) {
        return frame;
    }
    if (!m_bFrameWarned) {
        m_bFrameWarned = true;
        EngineLog().Log(kLogError, "model: frame %u beyond the last frame %u, clamped", frame,
                        m_header.frames - 1);
    }
    return m_header.frames - 1;
}

uint32_t Model::GetLinkCount(uint32_t vertex) const {
    return m_pLinks ? m_pLinks[vertex].count : 0;
}

HRESULT Model::Load(IDirect3DDevice8* device, const char* fileName) {
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A filled model can be loaded again: its old contents go before the new file is opened. The
    // device test above returns earlier and leaves them in place.
    Release();
    if (fileName == nullptr) {
        return E_FAIL;
    }
    FileBytes file;
    if (FAILED(ReadWholeFile(fileName, file))) {
        return E_FAIL;
    }
    ByteReader in(reinterpret_cast<const uint8_t*>(file.data.get()), file.size);
    ModelHeader header;
    if (!ReadHeader(in, &header)) {
        return Refuse(fileName, "shorter than its header");
    }
    if (std::memcmp(header.magic, "UPW1", 4) != 0 || header.version == 0) {
        return Refuse(fileName, "no model file (magic or version)");
    }
    // The index buffer holds 16-bit values, which reach vertices 0 to 65535 and no further.
    if (header.vertices > kModelMaxVertices) {
        return Refuse(fileName, "more than 65536 vertices");
    }
    const bool collisionOnly = header.frames == 0 && header.vertices == 0 && header.triangles == 0;
    // Shapes alone make a collision-only model; tags and links would need frames and vertices.
    if (collisionOnly ? header.version < 2 || header.tags != 0 || header.links != 0
                      : header.frames == 0 || header.vertices == 0 || header.triangles == 0) {
        return Refuse(fileName, "no geometry");
    }
    // A lower bound, not the exact size: link pairs and shape records have counts of their own
    // inside the body and are checked when reached.
    if (FixedPartSize(header) > file.size) {
        return Refuse(fileName, "shorter than its counts");
    }
    // Must come before ReadBody, whose steps take their counts from m_header.
    m_header = header;
    const HRESULT hr = ReadBody(device, in);
    if (FAILED(hr)) {
        Release();
        if (hr == E_FAIL) {
            return Refuse(fileName, "damaged body");
        }
    }
    return hr;
}

// A failing device call returns its own code; the bool steps turn short data and failed
// allocations alike into E_FAIL.
HRESULT Model::ReadBody(IDirect3DDevice8* device, ModelByteReader& in) {
    if (IsCollisionOnly()) {
        // ReadTags reads nothing here, but it still allocates the one-element matrix array without
        // which IsLoaded would answer 0.
        return ReadTags(in) && ReadShapes(in) ? S_OK : E_FAIL;
    }
    HRESULT hr = ReadIndices(device, in);
    if (SUCCEEDED(hr)) {
        hr = ReadVertices(device, in);
    }
    if (FAILED(hr)) {
        return hr;
    }
    return ReadTags(in) && ReadLinks(in) && ReadShapes(in) ? S_OK : E_FAIL;
}

HRESULT Model::ReadIndices(IDirect3DDevice8* device, ModelByteReader& in) {
    const uint32_t count = 3 * m_header.triangles;
    HRESULT hr = device->CreateIndexBuffer(2 * count, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                           D3DPOOL_MANAGED, &m_pIndexBuffer);
    if (FAILED(hr)) {
        m_pIndexBuffer = nullptr;
        return hr;
    }
    uint8_t* data = nullptr;
    hr = m_pIndexBuffer->Lock(0, 0, &data, 0);
    if (FAILED(hr)) {
        return hr;
    }
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        uint32_t index = 0;
        // Only the low 16 bits are stored; what they name must still be a vertex.
        ok = in.U32(&index) && (index & 0xFFFFu) < m_header.vertices;
        // An index of 0x00010002 is stored as 2 and accepted when the model has at least 3
        // vertices.
        const uint16_t low = static_cast<uint16_t>(index);
        std::memcpy(data + 2 * static_cast<size_t>(i), &low, 2);
    }
    // The loop ends by its flag instead of returning, so the buffer is unlocked on bad data too.
    m_pIndexBuffer->Unlock();
    return ok ? S_OK : E_FAIL;
}

// Frames lie one after another, so vertex i of frame f is element f * V + i: with V = 100, frame 2
// starts at element 200. Draw, DrawInterpolated and GetBoundingBox depend on this layout.
HRESULT Model::ReadVertices(IDirect3DDevice8* device, ModelByteReader& in) {
    const uint64_t count = static_cast<uint64_t>(m_header.frames) * m_header.vertices;
    HRESULT hr =
        device->CreateVertexBuffer(static_cast<uint32_t>(count * kDynamicVertexStride),
                                   D3DUSAGE_WRITEONLY, kFvfPNT1, D3DPOOL_MANAGED, &m_pVertexBuffer);
    if (FAILED(hr)) {
        m_pVertexBuffer = nullptr;
        return hr;
    }
    uint8_t* data = nullptr;
    hr = m_pVertexBuffer->Lock(0, 0, &data, 0);
    if (FAILED(hr)) {
        return hr;
    }
    VertexPNT1* vertices = reinterpret_cast<VertexPNT1*>(data);
    bool ok = true;
    for (uint64_t i = 0; i < count && ok; ++i) {
        ok = ReadVertex(in, &vertices[i]);
    }
    m_pVertexBuffer->Unlock();
    return ok ? S_OK : E_FAIL;
}

// The file holds all names first, then one block of matrices per frame. With 3 tags, tag 2 of
// frame 1 is matrix 1 * 3 + 2 = 5, which is where GetTagMatrix looks.
bool Model::ReadTags(ModelByteReader& in) {
    const uint32_t tags = m_header.tags;
    m_pTagNames = NewArray<ModelTagName>(tags);
    m_pTagMatrices = NewArray<D3DXMATRIX>(static_cast<uint64_t>(m_header.frames) * tags);
    if (!m_pTagNames || !m_pTagMatrices) {
        return false;
    }
    for (uint32_t g = 0; g < tags; ++g) {
        if (!in.Bytes(m_pTagNames[g].name, kModelTagNameSize)) {
            return false;
        }
        // A name that fills all 16 bytes loses its last character, so that GetTagRecord returns a
        // terminated string.
        m_pTagNames[g].name[kModelTagNameSize - 1] = '\0';
    }
    const uint64_t matrices = static_cast<uint64_t>(m_header.frames) * tags;
    for (uint64_t i = 0; i < matrices; ++i) {
        if (!ReadMatrix(in, &m_pTagMatrices[i])) {
            return false;
        }
    }
    return true;
}

bool Model::ReadLinks(ModelByteReader& in) {
    if (m_header.links == 0) {
        return true;
    }
    m_pLinks = NewArray<LinkList>(m_header.vertices);
    if (!m_pLinks) {
        return false;
    }
    for (uint32_t i = 0; i < m_header.vertices; ++i) {
        uint32_t n = 0;
        // Each later vertex still needs its own count, and every pair is 8 bytes.
        const uint64_t laterCounts = 4ull * (m_header.vertices - 1 - i);
        // Checks n before it sizes an array. For the first of 3 vertices, n = 2 asks for 16 bytes
        // of pairs plus 8 for the two later counts, so 24 must remain after this count.
        if (!in.U32(&n) || 8ull * n + laterCounts > in.Remaining()) {
            return false;
        }
        LinkList& list = m_pLinks[i];
        if (n != 0) {
            list.pairs = NewArray<uint32_t>(2ull * n);
            if (!list.pairs) {
                return false;
            }
            for (uint64_t k = 0; k < 2ull * n; ++k) {
                in.U32(&list.pairs[k]);
            }
        }
        list.count = n;
    }
    return true;
}

bool Model::ReadShapes(ModelByteReader& in) {
    if (m_header.version <= 1) {
        return true;
    }
    uint32_t spheres = 0, boxes = 0;
    // A sphere is 4 floats and a box 15, so 2 spheres and 1 box need 32 + 60 = 92 bytes. This test
    // covers the record reads below, whose results are therefore not looked at.
    if (!in.U32(&spheres) || !in.U32(&boxes) || 16ull * spheres + 60ull * boxes > in.Remaining()) {
        return false;
    }
    if (spheres != 0) {
        m_pSpheres = NewArray<ModelSphere>(spheres);
        if (!m_pSpheres) {
            return false;
        }
        for (uint32_t i = 0; i < spheres; ++i) {
            in.Vec3(&m_pSpheres[i].centre);
            in.F32(&m_pSpheres[i].radius);
        }
    }
    if (boxes != 0) {
        m_pBoxes = NewArray<OrientedBox>(boxes);
        if (!m_pBoxes) {
            return false;
        }
        for (uint32_t i = 0; i < boxes; ++i) {
            ReadBox(in, &m_pBoxes[i]);
        }
    }
    m_nSpheres = spheres;
    m_nBoxes = boxes;
    return true;
}

HRESULT Model::Draw(IDirect3DDevice8* device, uint32_t frame) {
    if (device == nullptr || !IsLoaded()) {
        return D3DERR_INVALIDCALL;
    }
    if (IsCollisionOnly()) {
        return S_OK;  // nothing to draw
    }
    device->SetStreamSource(0, m_pVertexBuffer, kDynamicVertexStride);
    device->SetVertexShader(kFvfPNT1);
    // The second argument is added to each index, which moves the one shared triangle list to the
    // vertex block of the wanted frame.
    device->SetIndices(m_pIndexBuffer, m_header.vertices * ClampFrame(frame));
    return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_header.vertices, 0,
                                        m_header.triangles);
}

namespace {

void BlendVertex(const VertexPNT1& a, const VertexPNT1& b, float t, VertexPNT1* out) {
    const float s = 1.0f - t;
    out->x = s * a.x + t * b.x;
    out->y = s * a.y + t * b.y;
    out->z = s * a.z + t * b.z;
    out->u = s * a.u + t * b.u;
    out->v = s * a.v + t * b.v;
    // A weighted sum of two unit normals is in general shorter than 1: (1, 0, 0) and (0, 1, 0) at
    // t = 0.5 give a length of about 0.707.
    D3DXVECTOR3 n(s * a.nx + t * b.nx, s * a.ny + t * b.ny, s * a.nz + t * b.nz);
    D3DXVec3Normalize(&n, &n);
    out->nx = n.x;
    out->ny = n.y;
    out->nz = n.z;
}

}  // namespace

HRESULT Model::DrawInterpolated(const DynamicVertexBuffer& pnt1, uint32_t frameA, uint32_t frameB,
                                float t) {
    if (!IsLoaded()) {
        return D3DERR_INVALIDCALL;
    }
    if (IsCollisionOnly()) {
        return S_OK;
    }
    const uint32_t v = m_header.vertices;
    void* target = nullptr;
    HRESULT hr = LockDynamicVertices(pnt1, v, &target);
    if (FAILED(hr)) {
        return hr;
    }
    uint8_t* source = nullptr;
    hr = m_pVertexBuffer->Lock(0, 0, &source, 0);
    if (FAILED(hr)) {
        // The dynamic buffer is already locked here and must not stay so when the model's own
        // buffer cannot be locked.
        pnt1.buffer->Unlock();
        return hr;
    }
    const VertexPNT1* a =
        reinterpret_cast<const VertexPNT1*>(source) + static_cast<size_t>(ClampFrame(frameA)) * v;
    const VertexPNT1* b =
        reinterpret_cast<const VertexPNT1*>(source) + static_cast<size_t>(ClampFrame(frameB)) * v;
    VertexPNT1* out = static_cast<VertexPNT1*>(target);
    for (uint32_t i = 0; i < v; ++i) {
        BlendVertex(a[i], b[i], t, &out[i]);
    }
    pnt1.buffer->Unlock();
    m_pVertexBuffer->Unlock();
    BindDynamicVertices(pnt1);
    // The target holds just the blended frame, so the indices need no frame offset, unlike in
    // Draw.
    pnt1.device->SetIndices(m_pIndexBuffer, 0);
    return pnt1.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, v, 0, m_header.triangles);
}

HRESULT Model::DrawInterpolated(const Mirn3D* device, uint32_t frameA, uint32_t frameB, float t) {
    if (device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return DrawInterpolated(device->GetDynamicPNT1(), frameA, frameB, t);
}

void Model::GetBoundingBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum, uint32_t frame) {
    const uint32_t v = m_header.vertices;
    // The test for v == 0 also keeps out a collision-only model, which counts as loaded but has no
    // vertex buffer to lock.
    if (!IsLoaded() || v == 0 || minimum == nullptr || maximum == nullptr) {
        return;
    }
    uint8_t* data = nullptr;
    const uint32_t bytes = v * kDynamicVertexStride;
    if (FAILED(m_pVertexBuffer->Lock(ClampFrame(frame) * bytes, bytes, &data, 0))) {
        return;
    }
    const VertexPNT1* vertices = reinterpret_cast<const VertexPNT1*>(data);
    // Starting from the first vertex instead of zero keeps the origin out of the bounds when the
    // mesh lies away from it: x values 5, 3 and 9 give 3 to 9.
    D3DXVECTOR3 lo(vertices[0].x, vertices[0].y, vertices[0].z);
    D3DXVECTOR3 hi = lo;
    for (uint32_t i = 1; i < v; ++i) {
        const VertexPNT1& p = vertices[i];
        lo = D3DXVECTOR3(p.x < lo.x ? p.x : lo.x, p.y < lo.y ? p.y : lo.y, p.z < lo.z ? p.z : lo.z);
        hi = D3DXVECTOR3(p.x > hi.x ? p.x : hi.x, p.y > hi.y ? p.y : hi.y, p.z > hi.z ? p.z : hi.z);
    }
    m_pVertexBuffer->Unlock();
    *minimum = lo;
    *maximum = hi;
}
