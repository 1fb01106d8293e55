/*
 * Turns Direct3D 8 draws and clears into OpenGL client-array calls. The four draw entry points
 * check their arguments and reduce them to a vertex pointer, a stride, a vertex count and optional
 * indices, which the shared Draw takes over without checking the indices again. Draw decodes the
 * vertex format, shows the call to the tap, brings the context in line with state_ and then sets
 * the arrays and draws. The record sent_ tells what the context already has, so code that changes
 * the context without updating it must mark the entries unknown, as Clear does for the write
 * masks.
 */
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/gl_device_internal.h"

namespace gldev {

namespace {

// Whatever is not listed becomes a fan, D3DPT_TRIANGLEFAN included, so this does not detect a bad
// type; Draw returns earlier when the vertex count for the type is zero.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLE_FAN;
    }
}
}  // namespace

// Walks the format in the fixed order of Direct3D vertices, with `at` as the running byte offset.
// Position, normal and one set of two texture coordinates give normal at 12, texture at 24 and a
// stride of 32. Parts that are absent keep the offset -1.
VertexLayout LayoutOf(uint32_t fvf) {
    VertexLayout l;
    uint32_t at = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
        case D3DFVF_XYZ:
            at = 12;
            break;
        case D3DFVF_XYZRHW:
            at = 16;
            l.rhw = true;
            break;
        // The blend weights follow the position, four bytes each. They are stepped over so that
        // later offsets come out right, but no array is set for them.
        case D3DFVF_XYZB1:
            at = 16;
            break;
        case D3DFVF_XYZB2:
            at = 20;
            break;
        case D3DFVF_XYZB3:
            at = 24;
            break;
        case D3DFVF_XYZB4:
            at = 28;
            break;
        case D3DFVF_XYZB5:
            at = 32;
            break;
        // An unknown position type leaves the stride at 0, which Draw takes as a refusal.
        default:
            return l;
    }
    if (fvf & D3DFVF_NORMAL) {
        l.normal = static_cast<int>(at);
        at += 12;
    }
    // The point size gets no offset of its own, yet its four bytes still move everything behind
    // it.
    if (fvf & D3DFVF_PSIZE) {
        at += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        l.diffuse = static_cast<int>(at);
        at += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        l.specular = static_cast<int>(at);
        at += 4;
    }
    // The limit of 8 matches the texOffset and texSize arrays, which the loop below fills.
    l.texSets = std::min<uint32_t>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (uint32_t i = 0; i < l.texSets; ++i) {
        // Two bits per set, from bit 16 up, code the number of floats, and the codes are not in
        // numeric order: 0 means two floats, 1 three, 2 four and 3 one.
        static const int kSizes[4] = {2, 3, 4, 1};
        l.texSize[i] = kSizes[(fvf >> (i * 2 + 16)) & 3];
        l.texOffset[i] = static_cast<int>(at);
        at += static_cast<uint32_t>(l.texSize[i]) * 4;
    }
    l.stride = at;
    return l;
}
// A fresh record holds -1, which equals neither wanted value, so the first call goes out whatever
// the context's state is.
void GlDevice::SetClientArray(GlClientArray* sent, GLenum array, bool on) {
    const int8_t want = on ? 1 : 0;
    if (sent->enabled != want) {
        if (on) {
            glEnableClientState(array);
        } else {
            glDisableClientState(array);
        }
        sent->enabled = want;
    }
}

namespace {

// Whether a pointer call would repeat the last one; records it as sent otherwise.
bool SamePointer(GlClientArray* sent, const void* pointer, GLint size, GLsizei stride) {
    // Only the address, size and stride count, not the contents: OpenGL reads client arrays at
    // draw time, so new vertices at the same address need no new pointer call. The component type
    // is not compared because each record is used with a single type.
    if (sent->pointer == pointer && sent->size == size && sent->stride == stride) {
        return true;
    }
    sent->pointer = pointer;
    sent->size = size;
    sent->stride = stride;
    return false;
}

}  // namespace

// The pointers are formed from base, the vertices as the caller laid them out, even when Draw has
// converted the positions into its own buffer.
void GlDevice::SetArrays(const VertexLayout& layout, const uint8_t* base, uint32_t stride) {
    const GLsizei s = static_cast<GLsizei>(stride);
    SetClientArray(&sent_.normals, GL_NORMAL_ARRAY, layout.normal >= 0);
    if (layout.normal >= 0) {
        if (!SamePointer(&sent_.normals, base + layout.normal, 3, s)) {
            glNormalPointer(GL_FLOAT, s, base + layout.normal);
        }
        sent_.normalZero = false;  // a draw from the array leaves the current normal undefined
    } else if (!sent_.normalZero) {
        // Without normals in the format the current normal serves every vertex, and zero makes its
        // product with any light direction zero.
        glNormal3f(0.0f, 0.0f, 0.0f);
        sent_.normalZero = true;
    }
    SetClientArray(&sent_.colours, GL_COLOR_ARRAY, layout.diffuse >= 0);
    if (layout.diffuse >= 0) {
        if (!SamePointer(&sent_.colours, base + layout.diffuse, 4, s)) {
            // A D3DCOLOR of 0xFF112233 lies in little-endian memory as 33 22 11 FF, which is the
            // GL_BGRA order. The record notes 4 components, while the call passes GL_BGRA in the
            // place of the size.
            glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, base + layout.diffuse);
        }
        sent_.colourWhite = false;
    } else if (!sent_.colourWhite) {
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        sent_.colourWhite = true;
    }
    const bool secondary = layout.specular >= 0 && ext_.secondaryColorPointer != nullptr;
    SetClientArray(&sent_.secondary, GL_SECONDARY_COLOR_ARRAY, secondary);
    if (secondary && !SamePointer(&sent_.secondary, base + layout.specular, 4, s)) {
        ext_.secondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, base + layout.specular);
    }
    for (uint32_t stage = 0; stage < textureUnits_; ++stage) {
        GlClientArray* sent = &sent_.stages[stage].coords;
        // The low 16 bits choose the coordinate set and the high 16 bits ask for generated
        // coordinates. A value of 1 on stage 0 reads set 1; with any high bit set, or a set the
        // format lacks, the array stays off.
        const uint32_t index = state_.stageStates[stage][D3DTSS_TEXCOORDINDEX];
        const uint32_t set = index & 0xFFFFu;
        const bool on = static_cast<int>(stage) < stagesInUse_ && (index & 0xFFFF0000u) == 0 &&
                        set < layout.texSets;
        // An array already off needs nothing, so the client unit is not switched for it. One that
        // stays on still goes through the pointer comparison.
        if (sent->enabled == (on ? 1 : 0) && !on) {
            continue;
        }
        // Enabling and pointing a texture coordinate array act on the selected client unit, so
        // this has to come first.
        SelectClientUnit(stage);
        SetClientArray(sent, GL_TEXTURE_COORD_ARRAY, on);
        if (on && !SamePointer(sent, base + layout.texOffset[set], layout.texSize[set], s)) {
            glTexCoordPointer(layout.texSize[set], GL_FLOAT, s, base + layout.texOffset[set]);
        }
    }
}

// The vertices pointer already includes the start or base vertex, and indices count from it. The
// caller must have made sure that vertexCount vertices are readable and that no index reaches
// beyond them.
HRESULT GlDevice::Draw(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const uint8_t* vertices,
                       uint32_t stride, uint32_t vertexCount, const void* indices,
                       uint32_t indexSize) {
    const VertexLayout layout = LayoutOf(state_.vertexShader);
    // A stride larger than the format needs is fine, as the extra bytes are skipped; a smaller one
    // would make vertices overlap.
    if (layout.stride == 0 || stride < layout.stride) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    if (count == 0) {
        return D3DERR_INVALIDCALL;
    }
    if (tap_) {
        GfxTapCall call;
        call.device = this;
        call.type = type;
        call.primitiveCount = primitiveCount;
        call.vertices = vertices;
        call.stride = stride;
        call.vertexCount = vertexCount;
        call.indices = indices;
        call.indexSize = indexSize;
        tap_(call);
    }
    // Made current after the tap has run, so a tap that switches contexts does not divert the
    // draw.
    MakeCurrent();
    // Each step compares with what the context was last sent and sends only the difference.
    if (dirty_ & kDirtyRenderStates) {
        ApplyRenderStates();
    }
    const bool rhw = layout.rhw;
    ApplyViewport(rhw);
    ApplyTransformsAndLights(rhw);
    // Recorded only after the two calls above, so that they can still compare with the kind of the
    // draw before.
    sent_.rhw = rhw ? 1 : 0;
    const bool lit = !rhw && state_.renderStates[D3DRS_LIGHTING] != 0;
    ApplyMaterial(layout, lit);
    // The test also records the vertex format as applied, so ask it once per draw and act on the
    // answer. It reads dirty_, hence its place before the bits are cleared.
    if (TexturesNeedApplying(layout)) {
        ApplyTextures(layout);
    }
    // Lights wait for the next draw in the scene's projection.
    dirty_ &= rhw ? static_cast<uint32_t>(kDirtyLights) : 0u;

    const uint8_t* base = vertices;
    if (rhw) {
        // Positions become (x w, y w, z w, w) with w = 1 / rhw, so texture coordinates and
        // colours interpolate with perspective as they do for the original.
        rhwScratch_.resize(static_cast<size_t>(vertexCount) * 4);
        for (uint32_t i = 0; i < vertexCount; ++i) {
            float p[4];
            std::memcpy(p, vertices + static_cast<size_t>(i) * stride, sizeof p);
            // With rhw 0.5, w is 2 and x = 100 becomes 200, which the division by w turns back
            // into 100. A zero, negative, infinite or NaN rhw takes w = 1 and leaves the position
            // as it is.
            const float w = (p[3] > 0.0f && std::isfinite(p[3])) ? 1.0f / p[3] : 1.0f;
            float* out = &rhwScratch_[static_cast<size_t>(i) * 4];
            out[0] = p[0] * w;
            out[1] = p[1] * w;
            out[2] = p[2] * w;
            out[3] = w;
        }
        // The buffer is refilled in place, so its address usually repeats; if resize moved it, the
        // comparison notices and the new address is sent.
        if (!SamePointer(&sent_.vertices, rhwScratch_.data(), 4, 0)) {
            glVertexPointer(4, GL_FLOAT, 0, rhwScratch_.data());
        }
    } else if (!SamePointer(&sent_.vertices, base, 3, static_cast<GLsizei>(stride))) {
        glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
    }
    SetArrays(layout, base, stride);
    const GLenum mode = PrimitiveMode(type);
    if (indices == nullptr) {
        glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    } else {
        glDrawElements(mode, static_cast<GLsizei>(count),
                       indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    }
    return D3D_OK;
}

namespace {

// The largest index among count indices, for the bounds check before drawing.
uint32_t MaxIndex(const void* indices, uint32_t count, uint32_t size) {
    // An empty range gives 0, the same as a range holding only index 0, so callers must handle a
    // count of zero themselves.
    uint32_t largest = 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(indices);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        if (size == 4) {
            std::memcpy(&v, bytes + static_cast<size_t>(i) * 4, 4);
        } else {
            uint16_t s = 0;
            std::memcpy(&s, bytes + static_cast<size_t>(i) * 2, 2);
            v = s;
        }
        largest = std::max(largest, v);
    }
    return largest;
}

}  // namespace

// Remembers a single range, so repeating the same draw scans its indices once, while alternating
// between two ranges scans each time. A changed version of the buffer makes the remembered result
// void.
uint32_t GlDevice::LargestIndex(const MemoryIndexBuffer* ib, uint32_t startIndex, uint32_t count) {
    if (checkedIndices_ == ib && checkedVersion_ == ib->Version() && checkedStart_ == startIndex &&
        checkedCount_ == count) {
        return checkedLargest_;
    }
    // The buffer is held while it is remembered, so its address cannot name another one.
    IDirect3DIndexBuffer8* held = const_cast<MemoryIndexBuffer*>(ib);
    // Taken before the old reference is released, because both may be the same buffer with another
    // range.
    held->AddRef();
    if (checkedIndices_ != nullptr) {
        checkedIndices_->Release();
    }
    checkedIndices_ = held;
    checkedVersion_ = ib->Version();
    checkedStart_ = startIndex;
    checkedCount_ = count;
    checkedLargest_ = MaxIndex(ib->Bytes() + static_cast<size_t>(startIndex) * ib->IndexSize(),
                               count, ib->IndexSize());
    return checkedLargest_;
}

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                                uint32_t primitiveCount) {
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    const HRESULT hr = CheckStreamRange(startVertex, count);
    if (FAILED(hr)) {
        return hr;
    }
    const MemoryVertexBuffer* vb = dynamic_cast<const MemoryVertexBuffer*>(BoundStream());
    // Null when no stream is bound or when the buffer is of another class, whose bytes cannot be
    // reached here.
    if (vb == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    return Draw(type, primitiveCount,
                vb->Bytes() + static_cast<size_t>(startVertex) * BoundStride(), BoundStride(),
                count, nullptr, 0);
}

// The caller's minimum index and vertex count are ignored; the real range is measured from the
// indices.
HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, uint32_t, uint32_t,
                                       uint32_t startIndex, uint32_t primitiveCount) {
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    // This must pass before LargestIndex, which reads the index memory.
    HRESULT hr = CheckIndexRange(startIndex, count);
    if (FAILED(hr)) {
        return hr;
    }
    const MemoryVertexBuffer* vb = dynamic_cast<const MemoryVertexBuffer*>(BoundStream());
    const MemoryIndexBuffer* ib = dynamic_cast<const MemoryIndexBuffer*>(BoundIndices());
    if (vb == nullptr || ib == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const uint8_t* indices = ib->Bytes() + static_cast<size_t>(startIndex) * ib->IndexSize();
    // Every index must stay inside the stream: the client arrays would read past it.
    const uint64_t largest = LargestIndex(ib, startIndex, count);
    // The addition is done in 64 bits: an index of 0xFFFFFFFF would otherwise wrap to a range of
    // zero vertices and slip through. A largest index of 23 checks 24 vertices from the base
    // vertex.
    hr = CheckStreamRange(BoundBaseVertex(),
                          static_cast<uint32_t>(std::min<uint64_t>(largest + 1, 0xFFFFFFFFu)));
    if (FAILED(hr)) {
        return hr;
    }
    return Draw(type, primitiveCount,
                vb->Bytes() + static_cast<size_t>(BoundBaseVertex()) * BoundStride(), BoundStride(),
                static_cast<uint32_t>(largest + 1), indices, ib->IndexSize());
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount,
                                  const void* vertices, uint32_t stride) {
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    HRESULT hr = D3DERR_INVALIDCALL;
    if (vertices != nullptr && stride != 0 && count != 0) {
        hr = Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, count,
                  nullptr, 0);
    }
    // Both bindings are dropped even when the draw was refused, so a later DrawPrimitive needs its
    // stream set again. Naming DeviceBase calls its version directly, without virtual dispatch.
    DeviceBase::SetStreamSource(0, nullptr, 0);
    DeviceBase::SetIndices(nullptr, 0);
    return hr;
}

HRESULT GlDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t primitiveCount,
                                         const void* indices, D3DFORMAT indexFormat,
                                         const void* vertices, uint32_t stride) {
    const uint32_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    const uint32_t size = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    HRESULT hr = D3DERR_INVALIDCALL;
    if (indices != nullptr && vertices != nullptr && stride != 0 && count != 0 &&
        (indexFormat == D3DFMT_INDEX16 || indexFormat == D3DFMT_INDEX32)) {
        // The caller vouches for minIndex + numVertices vertices; indices beyond are refused.
        const uint64_t largest = MaxIndex(indices, count, size);
        // With minIndex 4 and numVertices 8, index 11 passes and 12 is refused. The indices are
        // scanned on every call, since plain caller memory has no version that would show a
        // change.
        if (largest < static_cast<uint64_t>(minIndex) + numVertices) {
            hr = Draw(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride,
                      static_cast<uint32_t>(largest + 1), indices, size);
        }
    }
    DeviceBase::SetStreamSource(0, nullptr, 0);
    DeviceBase::SetIndices(nullptr, 0);
    return hr;
}

HRESULT GlDevice::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color,
                        float z, uint32_t stencil) {
    if ((count != 0 && rects == nullptr) || flags == 0) {
        return D3DERR_INVALIDCALL;
    }
    // The whole call is refused, its colour part included, when it names a buffer the device does
    // not have.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !params_.EnableAutoDepthStencil) {
        return D3DERR_INVALIDCALL;
    }
    if ((flags & D3DCLEAR_STENCIL) && params_.AutoDepthStencilFormat != D3DFMT_D24S8) {
        return D3DERR_INVALIDCALL;
    }
    if (tap_) {
        GfxTapCall call;
        call.kind = GfxTapCall::Kind::Clear;
        call.device = this;
        call.rectCount = count;
        call.rects = rects;
        call.clearFlags = flags;
        call.colour = color;
        call.z = z;
        call.stencil = stencil;
        tap_(call);
    }
    MakeCurrent();
    // Clearing ignores the write masks, as the original's does.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    GLfloat c[4];
    ColorToFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(static_cast<GLint>(stencil));
    GLbitfield bits = 0;
    bits |= (flags & D3DCLEAR_TARGET) ? GL_COLOR_BUFFER_BIT : 0;
    bits |= (flags & D3DCLEAR_ZBUFFER) ? GL_DEPTH_BUFFER_BIT : 0;
    bits |= (flags & D3DCLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0;
    // Only the viewport is cleared, or the given rectangles inside it.
    const D3DVIEWPORT8& vp = state_.viewport;
    // Held as edges, with right and bottom exclusive: X = 10 and Width = 100 cover 10 to 110.
    const D3DRECT whole{static_cast<int32_t>(vp.X), static_cast<int32_t>(vp.Y),
                        static_cast<int32_t>(vp.X + vp.Width),
                        static_cast<int32_t>(vp.Y + vp.Height)};
    // glClear obeys the scissor but not the viewport, so the scissor is what confines it.
    glEnable(GL_SCISSOR_TEST);
    const uint32_t n = count == 0 ? 1 : count;
    for (uint32_t i = 0; i < n; ++i) {
        const D3DRECT& r = count == 0 ? whole : rects[i];
        const int32_t x1 = std::max(r.x1, whole.x1);
        const int32_t y1 = std::max(r.y1, whole.y1);
        const int32_t x2 = std::min(r.x2, whole.x2);
        const int32_t y2 = std::min(r.y2, whole.y2);
        // A rectangle outside the viewport is skipped; glScissor would raise an error for a
        // negative size and leave the previous box in force.
        if (x2 <= x1 || y2 <= y1) {
            continue;
        }
        // OpenGL counts rows from the bottom. At a height of 480, rows 20 to 120 start at 480 -
        // 120 = 360 and are 100 high.
        glScissor(x1, static_cast<GLint>(height_) - y2, x2 - x1, y2 - y1);
        glClear(bits);
    }
    glDisable(GL_SCISSOR_TEST);
    // The masks above are put back at the next draw.
    sent_.known[D3DRS_COLORWRITEENABLE] = false;
    sent_.known[D3DRS_ZWRITEENABLE] = false;
    sent_.known[D3DRS_STENCILWRITEMASK] = false;
    // Forgetting the three states is not enough by itself: Draw looks at the render states only
    // when this bit is set.
    dirty_ |= kDirtyRenderStates;
    return D3D_OK;
}
}  // namespace gldev
