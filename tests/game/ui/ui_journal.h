#pragma once

// The game UI test kit, part two: the recording journal read back as the GUI's drawing. Every
// sprite (a 4-vertex strip), text run (a triangle list, six vertices a glyph), render-state,
// texture-stage-state and stage-0 texture change, in order, with the skin key of the texture
// bound on stage 0 at each draw.
//
//     const std::vector<UiOp> ops = ReadUiOps(host.Journal(), host);
//     const std::vector<UiOp> sprites = OpsOf(ops, UiOp::kSprite);

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/vertex_formats.h"
#include "platform/gfx/recording_device.h"
#include "tests/game/ui/ui_test_host.h"

struct UiOp {
    enum Kind { kSprite, kText, kRenderState, kStageState, kTexture };
    Kind kind = kSprite;

    // Sprites: top-left corner and size in pixels, colour, texture range. Texts: the first
    // glyph's top-left corner, glyph count, colour and the glyph scale (from the synthetic
    // font's 16 x 32 cells).
    float x = 0, y = 0, w = 0, h = 0;
    uint32_t colour = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    uint32_t glyphs = 0;
    float scaleX = 0, scaleY = 0;
    // The skin key bound on stage 0 ("" none) for draws; the key set for kTexture.
    std::string texture;

    // Render states: state and value. Texture-stage states: stage, type (in state) and value.
    uint32_t stage = 0;
    uint32_t state = 0;
    uint32_t value = 0;

    bool Is(Kind k, uint32_t s, uint32_t v) const { return kind == k && state == s && value == v; }
};

namespace ui_kit_detail {

inline std::vector<VertexPRC2T1> Vertices(const RecordedCall& call) {
    std::vector<VertexPRC2T1> out(call.vertices.size() / sizeof(VertexPRC2T1));
    if (!out.empty()) {
        std::memcpy(out.data(), call.vertices.data(), out.size() * sizeof(VertexPRC2T1));
    }
    return out;
}

// The text after "Name(" and before ")".
inline std::string Arguments(const RecordedCall& call) {
    const size_t open = call.text.find('(');
    const size_t close = call.text.rfind(')');
    return open == std::string::npos || close == std::string::npos
               ? std::string()
               : call.text.substr(open + 1, close - open - 1);
}

inline UiOp ReadDraw(const RecordedCall& call, const std::string& bound) {
    UiOp op;
    op.texture = bound;
    unsigned type = 0, start = 0, count = 0;
    std::sscanf(Arguments(call).c_str(), "%u, %u, %u", &type, &start, &count);
    const std::vector<VertexPRC2T1> v = Vertices(call);
    if (v.empty()) {
        op.kind = type == D3DPT_TRIANGLELIST ? UiOp::kText : UiOp::kSprite;
        return op;
    }
    op.x = v[0].x;
    op.y = v[0].y;
    op.colour = v[0].diffuse;
    if (type == D3DPT_TRIANGLESTRIP && v.size() == 4) {
        op.kind = UiOp::kSprite;
        op.w = v[3].x - v[0].x;
        op.h = v[3].y - v[0].y;
        op.u0 = v[0].u;
        op.v0 = v[0].v;
        op.u1 = v[3].u;
        op.v1 = v[3].v;
        return op;
    }
    op.kind = UiOp::kText;
    op.glyphs = static_cast<uint32_t>(v.size() / 6);
    for (size_t g = 0; g + 5 < v.size(); g += 6) {
        const float width = v[g + 1].x - v[g].x;
        if (width != 0.0f) {
            op.scaleX = width / kUiGlyphWidth;
            op.scaleY = (v[g + 2].y - v[g].y) / kUiGlyphHeight;
            break;
        }
    }
    return op;
}

}  // namespace ui_kit_detail

// The journal's drawing, in order; textures named by their skin key through the host.
inline std::vector<UiOp> ReadUiOps(const RecordingJournal& journal, const UiTestHost& host) {
    using namespace ui_kit_detail;
    std::vector<UiOp> ops;
    std::string bound;
    for (const RecordedCall& call : journal.Calls()) {
        const std::string args = Arguments(call);
        UiOp op;
        if (call.name == "SetRenderState") {
            op.kind = UiOp::kRenderState;
            std::sscanf(args.c_str(), "%u, %u", &op.state, &op.value);
        } else if (call.name == "SetTextureStageState") {
            op.kind = UiOp::kStageState;
            std::sscanf(args.c_str(), "%u, %u, %u", &op.stage, &op.state, &op.value);
        } else if (call.name == "SetTexture") {
            unsigned stage = 0;
            char name[64] = {};
            std::sscanf(args.c_str(), "%u, %63s", &stage, name);
            op.kind = UiOp::kTexture;
            op.stage = stage;
            op.texture = host.KeyOfTexture(name);
            if (stage == 0) {
                bound = op.texture;
            }
        } else if (call.name == "DrawPrimitive") {
            op = ReadDraw(call, bound);
        } else {
            continue;
        }
        ops.push_back(op);
    }
    return ops;
}

inline std::vector<UiOp> OpsOf(const std::vector<UiOp>& ops, UiOp::Kind kind) {
    std::vector<UiOp> out;
    for (const UiOp& op : ops) {
        if (op.kind == kind) {
            out.push_back(op);
        }
    }
    return out;
}

// The draws (sprites and texts) only.
inline std::vector<UiOp> DrawsOf(const std::vector<UiOp>& ops) {
    std::vector<UiOp> out;
    for (const UiOp& op : ops) {
        if (op.kind == UiOp::kSprite || op.kind == UiOp::kText) {
            out.push_back(op);
        }
    }
    return out;
}
