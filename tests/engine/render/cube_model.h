#pragma once

#include "tools/model_writer.h"

// A closed cube of half size 1 about the origin: 8 shared corners and 12 triangles, each wound
// so that (p2 - p1) x (p1 - p0) points outwards (the faces a shadow volume selects towards its
// light). Every normal is (0, 0, -1), towards a camera on the -z side.
inline ModelSource CubeModel() {
    ModelSource m;
    m.version = 1;
    m.frames.emplace_back();
    for (int i = 0; i < 8; ++i) {
        m.frames[0].push_back(
            {i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f, 0, 0, -1, 0, 0});
    }
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) {
            m.triangles.push_back(static_cast<uint32_t>(k));
        }
    }
    return m;
}
