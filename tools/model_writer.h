#pragma once

// Writes model files ("UPW1"): the data tree builder turns model sources into them, and tests
// make their fixtures with it. Header-only so that any test program or tool can use it.
//
//     ModelSource m;
//     m.version = 2;
//     m.frames = {{{0, 0, 0, 0, 0, 1, 0, 0}, ...}};   // one vertex list per frame
//     m.triangles = {0, 1, 2};
//     m.spheres.push_back({0, 0, 0, 1});
//     WriteModelFile("data/models/thing.upw", m);

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file_io.h"

struct ModelSourceVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

struct ModelSourceTag {
    std::string name;                          // at most 15 characters are kept
    std::vector<std::vector<float>> matrices;  // one 16-float matrix per frame (row by row)
};

struct ModelSource {
    uint32_t version = 2;
    std::vector<std::vector<ModelSourceVertex>> frames;  // every frame has the same count
    std::vector<uint32_t> triangles;                     // 3 indices per triangle, stored as u32
    std::vector<ModelSourceTag> tags;
    bool links = false;
    std::vector<std::vector<uint32_t>> vertexLinks;  // per vertex: a, b, a, b, ... (links only)
    std::vector<std::vector<float>> spheres;         // centre x, y, z, radius
    std::vector<std::vector<float>> boxes;           // 15 floats: centre, half extents, 3 axes

    // Counts written into the header; 0 means "as the lists say". Tests set them to make
    // damaged files.
    uint32_t headerFrames = 0, headerTriangles = 0, headerVertices = 0, headerTags = 0;
};

namespace model_writer_detail {

inline void PutU32(std::string& out, uint32_t v) {
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    out.append(b, 4);
}

inline void PutF32(std::string& out, float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

inline void PutFloats(std::string& out, const std::vector<float>& values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        PutF32(out, i < values.size() ? values[i] : 0.0f);
    }
}

inline uint32_t Or(uint32_t given, size_t counted) {
    return given != 0 ? given : static_cast<uint32_t>(counted);
}

}  // namespace model_writer_detail

// The bytes of the file, little-endian, field by field.
inline std::string ModelFileBytes(const ModelSource& m) {
    using namespace model_writer_detail;
    std::string out;
    out.append("UPW1", 4);
    PutU32(out, m.version);
    out.append(64, '\0');
    const size_t vertices = m.frames.empty() ? 0 : m.frames[0].size();
    PutU32(out, Or(m.headerFrames, m.frames.size()));
    PutU32(out, Or(m.headerTriangles, m.triangles.size() / 3));
    PutU32(out, Or(m.headerVertices, vertices));
    PutU32(out, Or(m.headerTags, m.tags.size()));
    PutU32(out, m.links ? 1 : 0);
    for (size_t i = 0; i < m.triangles.size() / 3 * 3; ++i) {
        PutU32(out, m.triangles[i]);
    }
    for (const std::vector<ModelSourceVertex>& frame : m.frames) {
        for (const ModelSourceVertex& v : frame) {
            PutFloats(out, {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v}, 8);
        }
    }
    for (const ModelSourceTag& tag : m.tags) {
        char name[16] = {};
        std::memcpy(name, tag.name.data(), tag.name.size() < 15 ? tag.name.size() : 15);
        out.append(name, 16);
    }
    for (size_t f = 0; f < m.frames.size(); ++f) {
        for (const ModelSourceTag& tag : m.tags) {
            static const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0,
                                                        0, 0, 1, 0, 0, 0, 0, 1};
            PutFloats(out, f < tag.matrices.size() ? tag.matrices[f] : identity, 16);
        }
    }
    if (m.links) {
        for (size_t i = 0; i < vertices; ++i) {
            const std::vector<uint32_t> none;
            const std::vector<uint32_t>& pairs = i < m.vertexLinks.size() ? m.vertexLinks[i] : none;
            PutU32(out, static_cast<uint32_t>(pairs.size() / 2));
            for (size_t k = 0; k < pairs.size() / 2 * 2; ++k) {
                PutU32(out, pairs[k]);
            }
        }
    }
    if (m.version > 1) {
        PutU32(out, static_cast<uint32_t>(m.spheres.size()));
        PutU32(out, static_cast<uint32_t>(m.boxes.size()));
        for (const std::vector<float>& s : m.spheres) {
            PutFloats(out, s, 4);
        }
        for (const std::vector<float>& b : m.boxes) {
            PutFloats(out, b, 15);
        }
    }
    return out;
}

// Writes the file through a temporary file that replaces the target only when complete.
inline HRESULT WriteModelFile(const char* path, const ModelSource& m) {
    const std::string bytes = ModelFileBytes(m);
    return WriteFileReplacing(path, bytes.data(), bytes.size());
}
