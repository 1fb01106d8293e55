#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/model.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/tag_category.h"
#include "platform/d3dx/d3dx_math.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tools/model_writer.h"

// The game's eleven tag categories in their registration order.
inline void RegisterGameCategories(NamedEntryList& list) {
    static const struct {
        const char* name;
        uint8_t type;
    } kCategories[] = {{"Pipe", 1},   {"Gear", 5},    {"Mechanic", 10}, {"Magnetic", 11},
                       {"Fire", 253}, {"Power", 254}, {"Rope", 253},    {"Wheel", 255},
                       {"Light", 2},  {"Heat", 3},    {"Wind", 4}};
    for (const auto& c : kCategories) {
        list.Add(c.name, c.type, 0);
    }
}

// A tag matrix (row vectors): z axis dir, origin at.
inline std::vector<float> TagMatrix(D3DXVECTOR3 at, D3DXVECTOR3 dir) {
    // Any x and y axes do; only the origin and the z axis are read.
    return {1, 0, 0, 0, 0, 1, 0, 0, dir.x, dir.y, dir.z, 0, at.x, at.y, at.z, 1};
}

struct TagSpec {
    std::string name;
    D3DXVECTOR3 at;
    D3DXVECTOR3 dir;
};

// A one-triangle model with the tags, one sphere of radius 0.5 at the origin and one unit box
// (half extents 0.25) at (1, 0, 0).
inline ModelSource TinyModel(const std::vector<TagSpec>& tags) {
    ModelSource m;
    m.version = 2;
    m.frames = {{{-0.5f, -0.5f, 0, 0, 0, 1, 0, 0},
                 {0.5f, -0.5f, 0, 0, 0, 1, 0, 0},
                 {0.5f, 1.0f, 0.25f, 0, 0, 1, 0, 0}}};
    m.triangles = {0, 1, 2};
    for (const TagSpec& t : tags) {
        m.tags.push_back({t.name, {TagMatrix(t.at, t.dir)}});
    }
    m.spheres = {{0, 0, 0, 0.5f}};
    m.boxes = {{1, 0, 0, 0.25f, 0.25f, 0.25f, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
    return m;
}

// The usual pipe element's resources in the folder: "pipe.upw" with the facing tags "Pipe01" (at
// +x looking +x) and "Pipe02" (at -x looking -x), and the graphics script "gfx.vsc" naming it
// "pipe". False when a file could not be written.
inline bool WritePipeResources(const TempFolder& dir) {
    if (FAILED(WriteModelFile(dir.Path("pipe.upw").c_str(),
                              TinyModel({{"Pipe01", {0.5f, 0, 0}, {1, 0, 0}},
                                         {"Pipe02", {-0.5f, 0, 0}, {-1, 0, 0}}})))) {
        return false;
    }
    WriteBytes(dir.Path("gfx.vsc"),
               "# MIRN Software Value Script\r\n\r\n[pipe]\r\nType = MIRN3D_GFX_MODEL\r\n"
               "File = pipe.upw\r\n");
    return ReadBytes(dir.Path("gfx.vsc")).size() > 0;
}

// Models, categories and two trees on the recording device, as the scene world has them.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() {
        RegisterGameCategories(categories_);
        live_ = std::make_unique<ObjectTree>(nullptr, nullptr, nullptr, nullptr, &step_, &clock_,
                                             &categories_, &effects_);
    }

    // Loads a model kept for the test's lifetime; null on failure.
    Model* LoadModel(const ModelSource& source) {
        const std::string path = dir_.Path("m" + std::to_string(models_.size()) + ".upw");
        WriteBytes(path, ModelFileBytes(source));
        auto model = std::make_unique<Model>();
        if (FAILED(model->Load(gpu_.Device(), path.c_str()))) {
            return nullptr;
        }
        models_.push_back(std::move(model));
        return models_.back().get();
    }
    // The two facing pipe tags of the usual element: "Pipe01" at +x looking +x, "Pipe02" at -x
    // looking -x.
    Model* PipeModel(float halfLength = 0.5f) {
        return LoadModel(TinyModel({{"Pipe01", {halfLength, 0, 0}, {1, 0, 0}},
                                    {"Pipe02", {-halfLength, 0, 0}, {-1, 0, 0}}}));
    }

    // A node below parent (the root's list when null) in the live tree with one object of the
    // model, registered in the tree's manager.
    ObjectTreeNode* AddElement(const char* name, Model* model, ObjectTreeNode* parent = nullptr,
                               D3DXVECTOR3 pos = {0, 0, 0}) {
        ObjectTreeNode* node = live_->NewNode(name);
        EXPECT_NE(node, nullptr);
        ObjectTreeNode* owner = parent != nullptr ? parent : live_->GetRoot();
        EXPECT_TRUE(owner->AddChild(node));
        if (parent == nullptr) {
            node->parent = nullptr;
        }
        node->pos = pos;
        node->StorePosition();
        if (model != nullptr) {
            AddObject(node, model);
        }
        return node;
    }
    // One more object of the model on the node, named after it, registered in the tree's
    // manager, its tags built.
    Object3D* AddObject(ObjectTreeNode* node, Model* model) {
        Object3D* object = new Object3D(nullptr, node);
        object->SetName(node->GetName());
        object->SetModel(nullptr, model);
        EXPECT_TRUE(node->AddO(object));
        EXPECT_TRUE(live_->GetObjectManager()->Add(object));
        object->BuildTags(&categories_);
        return object;
    }

    double step_ = 0.01;
    double clock_ = 0.0;
    NamedEntryList categories_;
    EffectList effects_;
    TempFolder dir_;
    RecordingRenderDevice gpu_;
    std::vector<std::unique_ptr<Model>> models_;
    std::unique_ptr<ObjectTree> live_;
};
