#pragma once

// The catalogue of element templates that simulation labs build from: fixtures/catalogue.msc
// holds the templates as an object script, catalogue_models.h their models in one line each.
// LoadCatalogue writes every model as a model file, names them all in one graphics script and
// reads the object script into the template tree through the engine's own reader, so that the
// templates are exactly what a data tree would give. Lab(LabOptions{.catalogue = true}) does it
// for a lab.
//
// To add an element: add its block to catalogue.msc (root with BKS 1, object names unique in
// the whole file, since the reader clones an object of a name it has seen) and one line per new
// model key to kCatalogueModels; CheckCatalogue (catalogue_check.h) tells what breaks the rules.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "engine/render/gfx_handler.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/scene_world.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/game/simulation/catalogue_models.h"
#include "tools/model_writer.h"

namespace lab_kit {

inline std::string CataloguePath() {
    return std::string(ZOR_TEST_DATA) + "/fixtures/catalogue.msc";
}

// A tag matrix (row vectors) whose z axis is the unit direction and whose x and y axes complete
// an orthonormal right-handed frame.
inline std::vector<float> TagFrame(float x, float y, float z, float dx, float dy, float dz) {
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx /= length;
    dy /= length;
    dz /= length;
    // x axis: perpendicular to the direction, in the plane when the direction lies in it.
    float ax = 1, ay = 0, az = 0;
    if (std::fabs(dz) < 0.9f) {
        ax = -dy;
        ay = dx;
        az = 0;
        const float l = std::sqrt(ax * ax + ay * ay);
        ax /= l;
        ay /= l;
    }
    // y = z cross x
    const float bx = dy * az - dz * ay;
    const float by = dz * ax - dx * az;
    const float bz = dx * ay - dy * ax;
    return {ax, ay, az, 0, bx, by, bz, 0, dx, dy, dz, 0, x, y, z, 1};
}

// The model source of one spec line (see catalogue_models.h); an unknown word fails the test.
inline ModelSource ParseCatalogueModel(const std::string& spec) {
    ModelSource m;
    m.version = 2;
    int frames = 1;
    std::vector<std::pair<std::string, std::vector<float>>> tags;
    std::stringstream parts(spec);
    std::string part;
    while (std::getline(parts, part, ';')) {
        std::stringstream words(part);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        if (word == "box") {
            float c[6] = {};
            for (float& v : c) {
                words >> v;
            }
            m.boxes.push_back({c[0], c[1], c[2], c[3], c[4], c[5], 1, 0, 0, 0, 1, 0, 0, 0, 1});
        } else if (word == "sphere") {
            float c[4] = {};
            for (float& v : c) {
                words >> v;
            }
            m.spheres.push_back({c[0], c[1], c[2], c[3]});
        } else if (word == "tag") {
            std::string name;
            float c[6] = {};
            words >> name;
            for (float& v : c) {
                words >> v;
            }
            tags.push_back({name, TagFrame(c[0], c[1], c[2], c[3], c[4], c[5])});
        } else if (word == "frames") {
            words >> frames;
        } else {
            ADD_FAILURE() << "catalogue model: unknown word " << word << " in " << spec;
        }
    }
    const std::vector<ModelSourceVertex> triangle = {{-0.05f, -0.05f, 0, 0, 0, 1, 0, 0},
                                                     {0.05f, -0.05f, 0, 0, 0, 1, 1, 0},
                                                     {0, 0.05f, 0, 0, 0, 1, 0, 1}};
    m.frames.assign(frames, triangle);
    m.triangles = {0, 1, 2};
    for (const auto& [name, matrix] : tags) {
        m.tags.push_back({name, std::vector<std::vector<float>>(frames, matrix)});
    }
    return m;
}

// Every catalogue model as a file in the folder, all named by one graphics script that the
// handler loads.
inline void LoadCatalogueModels(const TempFolder& dir, GfxHandler* gfx) {
    std::string script = "# MIRN Software Value Script\r\n";
    for (const CatalogueModel& model : kCatalogueModels) {
        const std::string file = dir.Path(std::string(model.key) + ".upw");
        EXPECT_EQ(WriteModelFile(file.c_str(), ParseCatalogueModel(model.spec)), S_OK) << model.key;
        script += std::string("\r\n[") + model.key +
                  "]\r\nType = MIRN3D_GFX_MODEL\r\nFile = " + file + "\r\n";
    }
    const std::string path = dir.Path("catalogue.vsc");
    WriteBytes(path, script);
    EXPECT_EQ(gfx->LoadScript(path.c_str(), nullptr), S_OK);
}

// The models, then the templates of the object script (or of another script of that form).
inline void LoadCatalogue(const TempFolder& dir, GfxHandler* gfx, SceneWorld* world,
                          const std::string& script = CataloguePath()) {
    LoadCatalogueModels(dir, gfx);
    M3DOMScripter reader(world);
    EXPECT_GT(reader.LoadMOs(nullptr, script.c_str(), nullptr, 0), 0u) << script;
}

}  // namespace lab_kit
