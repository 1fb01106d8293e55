/*
 * Draws strings as textured quads, two triangles per character, through dynamic vertex buffers,
 * either on the screen or standing in the scene and facing the camera. The public draw methods
 * check their arguments and pass a fill callback to DrawGlyphBatches, which splits the text by
 * buffer capacity and locks, fills, unlocks, binds and draws batch by batch. The pen lives outside
 * the callback and moves on from glyph to glyph, so batches must be filled in text order.
 * GetTextWidth adds up the same advances without drawing.
 */
#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "engine/core/proto.h"
#include "engine/render/camera.h"
#include "engine/render/font_metrics.h"
#include "engine/render/mirn3d.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// Triangle lists without indices: the two corners on a quad's diagonal are stored twice.
constexpr uint32_t kVerticesPerGlyph = 6;
constexpr uint8_t kLineFeed = 10;

struct GlyphUv {
    float left, right, top, bottom;
};

// Turns the glyph's texel rectangle into texture coordinates, so neither texture size may be zero.
// With a 256 wide texture, x = 32 and width = 16 give left 0.125 and right 0.1875.
GlyphUv UvOf(const GlyphRecord& g, uint32_t textureWidth, uint32_t textureHeight) {
    const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
    return {g.x / w, (g.x + g.width) / w, g.y / h, (g.y + g.height) / h};
}

// The pen of screen text as it moves over the characters.
struct ScreenPen {
    // Where a line feed returns x to; it stays fixed while the text is laid out.
    float startX;
    float x;
    float top;
    float bottom;
    float lineStep;
};

// Fills the six vertices of one character and moves the pen. A line feed gives a quad of no
// area at the pen.
void LayOutScreenGlyph(uint8_t code, const FontMetrics& font, uint32_t tw, uint32_t th, float z,
                       uint32_t colour, float scaleX, float spacing, ScreenPen* pen,
                       VertexPRC2T1* slot) {
    // The feed still fills its six vertices, so character i keeps slot 6 * i and the draw's
    // triangle count needs no correction. With top 100 and a line step of 20, the line moves from
    // 100..120 to 120..140.
    if (code == kLineFeed) {
        pen->x = pen->startX;
        pen->top = pen->bottom;
        pen->bottom += pen->lineStep;
        for (uint32_t i = 0; i < kVerticesPerGlyph; ++i) {
            PutScreenVertex(&slot[i], pen->x, pen->top, z, colour, 0.0f, 0.0f);
        }
        return;
    }
    const GlyphRecord& g = font.Glyph(code);
    const GlyphUv uv = UvOf(g, tw, th);
    // The quad's width follows the glyph, but its height is the pen's line height, whatever
    // g.height is.
    const float right = pen->x + g.width * scaleX;
    PutScreenVertex(&slot[0], pen->x, pen->top, z, colour, uv.left, uv.top);
    PutScreenVertex(&slot[1], right, pen->top, z, colour, uv.right, uv.top);
    PutScreenVertex(&slot[2], pen->x, pen->bottom, z, colour, uv.left, uv.bottom);
    PutScreenVertex(&slot[3], right, pen->top, z, colour, uv.right, uv.top);
    PutScreenVertex(&slot[4], right, pen->bottom, z, colour, uv.right, uv.bottom);
    PutScreenVertex(&slot[5], pen->x, pen->bottom, z, colour, uv.left, uv.bottom);
    // Spacing is scaled along with the glyph: from x = 50, width 10, scale 2 and spacing 1 put the
    // right edge at 70 and the pen at 72.
    pen->x = right + spacing * scaleX;
}

void SceneVertex(VertexPCT2* v, float x, float y, uint32_t colour, float u, float vv) {
    v->x = x;
    v->y = y;
    v->z = 0.0f;
    v->diffuse = colour;
    v->u0 = u;
    v->v0 = vv;
    v->u1 = 0.0f;
    v->v1 = 0.0f;
}

// Lays the glyph in the local z = 0 plane with y upwards, from 0 at the bottom to height, so the
// top texture edge goes to the larger y. Code 10 has no special case here: it is looked up like
// any other glyph, and the text stays on one line.
void LayOutSceneGlyph(uint8_t code, const FontMetrics& font, uint32_t tw, uint32_t th,
                      uint32_t colour, float scaleX, float spacing, float height, float* penX,
                      VertexPCT2* slot) {
    const GlyphRecord& g = font.Glyph(code);
    const GlyphUv uv = UvOf(g, tw, th);
    const float x = *penX;
    const float right = x + g.width * scaleX;
    SceneVertex(&slot[0], x, 0.0f, colour, uv.left, uv.bottom);
    SceneVertex(&slot[1], x, height, colour, uv.left, uv.top);
    SceneVertex(&slot[2], right, 0.0f, colour, uv.right, uv.bottom);
    SceneVertex(&slot[3], x, height, colour, uv.left, uv.top);
    SceneVertex(&slot[4], right, height, colour, uv.right, uv.top);
    SceneVertex(&slot[5], right, 0.0f, colour, uv.right, uv.bottom);
    *penX = right + spacing * scaleX;
}

// Whether a text that needs several batches has not been reported yet: texts are told apart by
// their bytes, so a long text redrawn every frame is logged once. The record is bounded; when it
// is full it starts again.
bool FirstBatchReport(const char* text, uint32_t length, uint32_t perBatch) {
    static std::unordered_set<uint64_t> reported;
    constexpr size_t kMaxReported = 256;
    // Mixing in perBatch makes the same text count as new when the batch size differs. Two texts
    // with equal hashes would merely share one log entry.
    uint64_t hash = 14695981039346656037ull ^ perBatch;  // FNV-1a
    for (uint32_t i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<uint8_t>(text[i])) * 1099511628211ull;
    }
    if (reported.count(hash) != 0) {
        return false;
    }
    // After a clear, texts reported earlier can be logged once more.
    if (reported.size() >= kMaxReported) {
        reported.clear();
    }
    reported.insert(hash);
    return true;
}

// Draws the text in batches of as many glyphs as the buffer holds (one batch when it fits);
// fill writes the glyphs [first, first + count) into the locked vertices.
// beforeDraw runs after each Unlock, before the stream is bound.
template <class Fill, class BeforeDraw>
HRESULT DrawGlyphBatches(const DynamicVertexBuffer& vb, const char* text, uint32_t length,
                         const Fill& fill, const BeforeDraw& beforeDraw) {
    // Comes before the buffer checks, so an empty text succeeds even without a device and leaves
    // the callbacks uncalled.
    if (length == 0) {
        return S_OK;
    }
    // Rounds down to whole glyphs: a capacity of 1000 vertices holds 166 glyphs, using 996. A
    // result of 0 must be refused, as the loop below would never advance.
    const uint32_t perBatch = vb.capacity / kVerticesPerGlyph;
    if (perBatch == 0 || vb.device == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The length test comes first, so texts that fit in one batch are never hashed.
    if (length > perBatch && FirstBatchReport(text, length, perBatch)) {
        EngineLog().Log(kLogInfo, "text of %u characters drawn in batches of %u", length, perBatch);
    }
    HRESULT hr = S_OK;
    // 400 glyphs at 166 per batch go out as 166, 166 and 68. A failed lock or draw ends the loop
    // with its result, and batches already drawn stay drawn.
    for (uint32_t first = 0; first < length && SUCCEEDED(hr); first += perBatch) {
        const uint32_t count = std::min(perBatch, length - first);
        void* vertices = nullptr;
        // Widened before multiplying so that the vertex count cannot wrap in 32 bits.
        hr = LockDynamicVertices(vb, static_cast<uint64_t>(count) * kVerticesPerGlyph, &vertices);
        if (FAILED(hr)) {
            return hr;
        }
        fill(first, count, vertices);
        vb.buffer->Unlock();
        beforeDraw();
        BindDynamicVertices(vb);
        // Each batch is written from the start of the locked range and drawn from vertex 0, with
        // two triangles per glyph.
        hr = vb.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * count);
    }
    return hr;
}

HRESULT DrawScreenText(const DynamicVertexBuffer& vb, const D3DXVECTOR3* position,
                       const D3DXMATRIX* matrix, const char* text, uint32_t length,
                       const FontMetrics* font, uint32_t tw, uint32_t th, uint32_t colour,
                       float scaleX, float scaleY, float spacing) {
    // Pointers matter only when there is something to draw; the same length test guards the uses
    // of font and position below.
    if (length != 0 && (position == nullptr || text == nullptr || font == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    const float lineStep = length != 0 ? font->LineHeight() * scaleY : 0.0f;
    ScreenPen pen{};
    if (length != 0) {
        pen = {position->x, position->x, position->y, position->y + lineStep, lineStep};
    }
    return DrawGlyphBatches(
        vb, text, length,
        [&](uint32_t first, uint32_t count, void* vertices) {
            VertexPRC2T1* slot = static_cast<VertexPRC2T1*>(vertices);
            for (uint32_t i = 0; i < count; ++i, slot += kVerticesPerGlyph) {
                LayOutScreenGlyph(static_cast<uint8_t>(text[first + i]), *font, tw, th, position->z,
                                  colour, scaleX, spacing, &pen, slot);
                // The matrix is applied to finished vertices while the pen stays in untransformed
                // space, so advances and line feeds are unaffected by it. D3DXVec3TransformCoord
                // divides by the resulting w, so a projective matrix works too.
                if (matrix == nullptr) {
                    continue;
                }
                for (uint32_t k = 0; k < kVerticesPerGlyph; ++k) {
                    D3DXVECTOR3 p(slot[k].x, slot[k].y, slot[k].z);
                    D3DXVec3TransformCoord(&p, &p, matrix);
                    slot[k].x = p.x;
                    slot[k].y = p.y;
                    slot[k].z = p.z;
                }
            }
        },
        [] {});
}

}  // namespace

HRESULT Mirn3D::DrawText2D(const D3DXVECTOR3* position, const char* text, uint32_t length,
                           const FontMetrics* font, uint32_t textureWidth, uint32_t textureHeight,
                           uint32_t colour, float scaleX, float scaleY, float spacing) const {
    return DrawScreenText(GetDynamicPRC2T1(), position, nullptr, text, length, font, textureWidth,
                          textureHeight, colour, scaleX, scaleY, spacing);
}

HRESULT Mirn3D::DrawText2DTransformed(const D3DXVECTOR3* position, const D3DXMATRIX* matrix,
                                      const char* text, uint32_t length, const FontMetrics* font,
                                      uint32_t textureWidth, uint32_t textureHeight,
                                      uint32_t colour, float scaleX, float scaleY,
                                      float spacing) const {
    // Refused here because DrawScreenText takes a null matrix to mean untransformed text.
    if (matrix == nullptr && length != 0) {
        return D3DERR_INVALIDCALL;
    }
    return DrawScreenText(GetDynamicPRC2T1(), position, matrix, text, length, font, textureWidth,
                          textureHeight, colour, scaleX, scaleY, spacing);
}

HRESULT Mirn3D::DrawText3D(const D3DXVECTOR3* position, const Camera* camera, const char* text,
                           uint32_t length, const FontMetrics* font, uint32_t textureWidth,
                           uint32_t textureHeight, uint32_t colour, float scaleX, float scaleY,
                           float spacing) const {
    if (length != 0 &&
        (position == nullptr || camera == nullptr || text == nullptr || font == nullptr)) {
        return D3DERR_INVALIDCALL;
    }
    const DynamicVertexBuffer vb = GetDynamicPCT2();
    const float height = length != 0 ? font->LineHeight() * scaleY : 0.0f;
    // Starts at the local origin, since the world matrix supplies the position. Captured by
    // reference, so a second batch continues where the first stopped.
    float penX = 0.0f;
    bool worldSet = false;
    return DrawGlyphBatches(
        vb, text, length,
        [&](uint32_t first, uint32_t count, void* vertices) {
            VertexPCT2* slot = static_cast<VertexPCT2*>(vertices);
            for (uint32_t i = 0; i < count; ++i, slot += kVerticesPerGlyph) {
                LayOutSceneGlyph(static_cast<uint8_t>(text[first + i]), *font, textureWidth,
                                 textureHeight, colour, scaleX, spacing, height, &penX, slot);
            }
        },
        [&] {
            // One world matrix serves all batches of the text. It is set after the first
            // successful lock, so an empty text or a failed first lock leaves the device's
            // transform alone; once set, it is not restored here.
            if (worldSet) {
                return;
            }
            // Facing the camera: the inverse of its turn, placed at the position.
            D3DXQUATERNION inverse;
            D3DXQuaternionInverse(&inverse, &camera->GetOrientation());
            D3DXMATRIX world;
            D3DXMatrixRotationQuaternion(&world, &inverse);
            // Row 4 holds the translation in D3DX's row-vector matrices; the rotation built above
            // leaves it at zero.
            world._41 = position->x;
            world._42 = position->y;
            world._43 = position->z;
            vb.device->SetTransform(D3DTS_WORLD, &world);
            worldSet = true;
        });
}

// Includes the spacing after the last character: widths 10 and 6 with scale 2 and spacing 1 give
// 22 + 14 = 36, while the last glyph's right edge is at 34. A line feed is counted as an ordinary
// glyph, so text of several lines has to be measured line by line.
float Mirn3D::GetTextWidth(const char* text, uint32_t length, const FontMetrics* font, float scale,
                           float spacing) {
    if (text == nullptr || font == nullptr) {
        return 0.0f;
    }
    float width = 0.0f;
    for (uint32_t i = 0; i < length; ++i) {
        width += font->Glyph(static_cast<uint8_t>(text[i])).width * scale + spacing * scale;
    }
    return width;
}
