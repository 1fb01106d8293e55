#pragma once

// The laboratory every simulation test builds on: the devices (step, clock, a Mirn3D on the
// recording device, models and textures through a GfxHandler, a ShaderLibrary from a CR LF
// shader script), the scene world with the laboratory skeleton the code expects, the recording
// host and the game controller with its level. Templates are made in a few lines of code:
//
//     Lab lab;
//     ObjectTreeNode* candle = lab.AddTemplate(
//         TemplateSpec("tmo_candle").ValF(1).Category("heat", 3).Object(
//             ObjectSpec().Box({0, 0, 0}, {0.1f, 0.2f, 0.1f}).Tag("Heat01", {0, 0.25f, 0})));
//     ObjectTreeNode* placed = lab.Place(candle, {1, 0, 0});
//     lab.Run(100);
//
// Or, from the catalogue of element templates (catalogue.h), which every simulation issue
// builds its labs from:
//
//     Lab lab(CatalogueOptions());
//     ObjectTreeNode* ball = lab.PlaceTemplate("tmo_ball_tennis", {0, 1, 0});
//     lab.InitPlaced();
//     lab.game->BuildPhysics();
//
// Or, from the element templates of the runtime data tree the build made (the game's own):
//
//     Lab lab(DataTreeOptions());
//
// Every Lab seeds the engine's random generator, so two labs built the same run the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/proto.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/model.h"
#include "engine/render/shader_library.h"
#include "game/scene/effect_list.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/scene_world.h"
#include "game/simulation/fuse.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/render/render_test_device.h"
#include "tests/game/simulation/catalogue.h"
#include "tests/game/simulation/recording_host.h"
#include "tools/model_writer.h"

namespace lab_kit {

inline constexpr double kStep = 0.01;  // the game's fixed step
inline constexpr uint32_t kSeed = 1;   // of the engine's generator, at every lab's start

// Every shader the simulation looks up, with its number of passes (a second pass blends).
struct ShaderSpec {
    const char* name;
    int passes;
};
inline const std::vector<ShaderSpec>& LabShaders() {
    static const std::vector<ShaderSpec> shaders = {{"selection_valid", 1},
                                                    {"selection_invalid", 1},
                                                    {"selected_element", 2},
                                                    {"target_line", 1},
                                                    {"lightning", 2},
                                                    {"fuze", 2},
                                                    {"symbol_goal", 1},
                                                    {"symbol_unlock", 1},
                                                    {"symbol_stretch_1", 1},
                                                    {"symbol_stretch_2", 1},
                                                    {"flag", 1},
                                                    {"power_cable", 1},
                                                    {"drive_belt", 1},
                                                    {"rope", 1},
                                                    {"element", 1},
                                                    {"element_glow", 2}};
    return shaders;
}

// The nodes of the laboratory skeleton that BindScene looks for.
inline const std::vector<std::string>& SkeletonNames() {
    static const std::vector<std::string> names = {"mo_game",
                                                   "level",
                                                   "level_elements",
                                                   "level_bar",
                                                   "element_bars",
                                                   "selection",
                                                   "cursor",
                                                   "camera_look_at",
                                                   "tmo_element_bars_pult",
                                                   "tmo_element_bars_signal",
                                                   "mo_dummy_borders",
                                                   "mo_element_symbol",
                                                   "mo_gui_menu_context",
                                                   "to_level_bar_board",
                                                   "tmo_power_plug"};
    return names;
}

// One 3D object of a template: a model made of collision spheres, boxes and named tags (each
// given by its position and z direction), or a billboard; its VALUE and shader.
class ObjectSpec {
public:
    ObjectSpec& Named(std::string n) {
        name = std::move(n);
        return *this;
    }
    ObjectSpec& Sphere(D3DXVECTOR3 centre, float radius) {
        spheres.push_back({centre.x, centre.y, centre.z, radius});
        return *this;
    }
    ObjectSpec& Box(D3DXVECTOR3 centre, D3DXVECTOR3 half) {
        boxes.push_back(
            {centre.x, centre.y, centre.z, half.x, half.y, half.z, 1, 0, 0, 0, 1, 0, 0, 0, 1});
        return *this;
    }
    ObjectSpec& Tag(std::string tagName, D3DXVECTOR3 at, D3DXVECTOR3 dir = {0, 0, 1}) {
        tags.push_back({std::move(tagName), at, dir});
        return *this;
    }
    ObjectSpec& Frames(int n) {
        frames = n;
        return *this;
    }
    ObjectSpec& Value(float v) {
        value = v;
        return *this;
    }
    ObjectSpec& Billboard(float halfWidth, float halfHeight) {
        billboardWidth = halfWidth;
        billboardHeight = halfHeight;
        return *this;
    }
    ObjectSpec& Shader(std::string shaderName) {
        shader = std::move(shaderName);
        return *this;
    }
    bool IsBillboard() const { return billboardWidth != 0.0f || billboardHeight != 0.0f; }

    struct TagSpec {
        std::string name;
        D3DXVECTOR3 at;
        D3DXVECTOR3 dir;
    };
    std::string name;  // the template's name when empty
    std::vector<std::vector<float>> spheres;
    std::vector<std::vector<float>> boxes;
    std::vector<TagSpec> tags;
    int frames = 1;
    float value = 0.0f;
    float billboardWidth = 0.0f;
    float billboardHeight = 0.0f;
    std::string shader = "element";
};

// A template (BKS 1 unless set) with its fields, objects and children, and the category group
// of "element_bars" its bar entry goes into.
class TemplateSpec {
public:
    explicit TemplateSpec(std::string n) : name(std::move(n)) {}
    TemplateSpec& Bks(int32_t v) {
        bks = v;
        return *this;
    }
    TemplateSpec& ValF(float v) {
        valF = v;
        return *this;
    }
    TemplateSpec& ValN(int32_t v) {
        valN = v;
        return *this;
    }
    TemplateSpec& ValB(uint8_t v) {
        valB = v;
        return *this;
    }
    TemplateSpec& Velocity(float v) {
        velocity = v;
        return *this;
    }
    TemplateSpec& Count(int32_t v) {
        count = v;
        return *this;
    }
    TemplateSpec& Scale(D3DXVECTOR3 v) {
        scal = v;
        return *this;
    }
    // The place of a child relative to its parent.
    TemplateSpec& At(D3DXVECTOR3 v) {
        at = v;
        return *this;
    }
    TemplateSpec& Object(ObjectSpec o) {
        objects.push_back(std::move(o));
        return *this;
    }
    TemplateSpec& Child(TemplateSpec c) {
        children.push_back(std::move(c));
        return *this;
    }
    // The category group (made on first use, VALN its place in the bar's order).
    TemplateSpec& Category(std::string group, int32_t order) {
        category = std::move(group);
        categoryOrder = order;
        return *this;
    }

    std::string name;
    int32_t bks = 1;
    float valF = 0.0f;
    int32_t valN = 0;
    uint8_t valB = 0;
    float velocity = 0.0f;
    int32_t count = 1;
    D3DXVECTOR3 scal{1, 1, 1};
    D3DXVECTOR3 at{0, 0, 0};
    std::vector<ObjectSpec> objects;
    std::vector<TemplateSpec> children;
    std::string category = "misc";
    int32_t categoryOrder = 0;
};

// What a lab leaves out, for the tests of missing resources and scene nodes.
struct LabOptions {
    std::set<std::string> withoutTextures;
    std::set<std::string> withoutShaders;
    std::set<std::string> withoutNodes;  // of SkeletonNames
    // The templates of the catalogue (catalogue.h) instead of the code-made plug and dummies.
    bool catalogue = false;
    // The templates, models and shaders of the build folder's data tree instead.
    bool dataTree = false;
};

// The options of a lab built from the catalogue.
inline LabOptions CatalogueOptions() {
    LabOptions options;
    options.catalogue = true;
    return options;
}

// The options of a lab built from the runtime data tree.
inline LabOptions DataTreeOptions() {
    LabOptions options;
    options.dataTree = true;
    return options;
}

class Lab {
public:
    explicit Lab(const LabOptions& options = {}) : options_(options) {
        MirnSrand(kSeed);
        log.Open(dir.Path("lab.log").c_str(), "w");
        gfx.Init(&gpu.Object());
        shaders.SetDevice(&gpu.Object());
        WriteTextures();
        WriteShaders();
        if (options_.dataTree) {
            // Before anything holds a shader: the data tree's replace the lab's of the same name.
            dataTreeLoaded = InBuildFolder([this] { return LoadDataTreeLooks(); });
        }
        world = std::make_unique<SceneWorld>(&gfx, &shaders, &gpu.Object(), &log, &step, &clock);
        game = std::make_unique<CZORGame>(world.get(), &gfx, &shaders, &gpu.Object(), &host);
        game->RegisterTagCategories();
        BuildSkeleton();
        bound = game->BindScene();
        game->InitEffectLooks();
    }
    // Fuses belong to their fuze nodes, which do not know them: the lab frees those left.
    ~Lab() { FreeFuses(Live().GetRoot()); }
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    // The device's camera: ten units in front of the table, looking at it (drawings of strips
    // need an eye).
    void UseCamera() { gpu.Object().SetCamera(&camera); }

    // A "tmo_fuze" element in "level_elements" with one child per point (placed at the point,
    // the fuze itself at the origin) and its fuse with the "fuze" shader.
    ObjectTreeNode* AddFuze(const std::vector<D3DXVECTOR3>& points) {
        TemplateSpec spec("tmo_fuze");
        for (const D3DXVECTOR3& p : points) {
            spec.Child(TemplateSpec("tmo_fuze_point").At(p));
        }
        if (fuzeTemplates_ == nullptr) {
            fuzeTemplates_ = AddNode(&Templates(), nullptr, "fuze_templates");
        }
        ObjectTreeNode* templateNode = BuildNode(&Templates(), fuzeTemplates_, spec);
        ObjectTreeNode* fuze = Place(templateNode, {0, 0, 0});
        if (fuze != nullptr) {
            fuze->fuse = new Fuse(&Level(), fuze, game->m_pFuseShader);
        }
        return fuze;
    }

    // The scene.
    ObjectTree& Live() const { return *world->GetLiveTree(); }
    ObjectTree& Templates() const { return *world->GetTemplateTree(); }
    EffectList& Effects() const { return *world->GetEffectList(); }
    CZORLevel& Level() const { return *game->m_pLevel; }
    ObjectTreeNode* Elements() const { return game->m_pLevel->m_pElements; }

    // A model object on the node (registered with the node's tree), or a billboard.
    Object3D* AddObject(ObjectTreeNode* node, const ObjectSpec& spec) {
        auto object = std::make_unique<Object3D>(&gpu.Object(), node);
        object->SetName(spec.name.empty() ? node->GetName() : spec.name.c_str());
        if (spec.IsBillboard()) {
            object->MakeBillboard(spec.billboardWidth, spec.billboardHeight);
        } else {
            GfxEntry* entry = LoadModel(spec);
            object->SetModel(entry, entry != nullptr ? entry->GetModel() : nullptr);
        }
        object->SetShader(shaders.Find(spec.shader.c_str()));
        object->value = spec.value;
        Object3D* raw = object.get();
        EXPECT_TRUE(node->AddO(raw));
        object.release();
        EXPECT_TRUE(node->GetTree()->GetObjectManager()->Add(raw));
        raw->BuildTags(world->GetTagCategories());
        return raw;
    }

    // The template in the template tree, and its entry in its category group of
    // "element_bars".
    ObjectTreeNode* AddTemplate(const TemplateSpec& spec) {
        ObjectTreeNode* node = BuildNode(&Templates(), nullptr, spec);
        ObjectTreeNode* group = CategoryGroup(spec.category, spec.categoryOrder);
        if (node != nullptr && group != nullptr) {
            ObjectTreeNode* entry = world->CloneNode(node, &Live());
            EXPECT_NE(entry, nullptr);
            if (entry != nullptr) {
                EXPECT_TRUE(group->AddChild(entry));
            }
        }
        return node;
    }

    // A clone of the template as the last element of "level_elements" at the position, the
    // live tree's transforms updated.
    ObjectTreeNode* Place(const ObjectTreeNode* templateNode, D3DXVECTOR3 position) {
        ObjectTreeNode* element = world->CloneNode(templateNode, &Live());
        EXPECT_NE(element, nullptr);
        if (element == nullptr || Elements() == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(Elements()->AddChild(element));
        element->pos = position;
        element->StorePosition();
        Live().UpdateTransforms(nullptr);
        return element;
    }

    // A clone of the template as the last entry of "level_bar" with the COUNT, the live tree's
    // transforms updated.
    ObjectTreeNode* AddToBar(const ObjectTreeNode* templateNode, int32_t count) {
        ObjectTreeNode* entry = world->CloneNode(templateNode, &Live());
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr || Level().m_pBar == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(Level().m_pBar->AddChild(entry));
        entry->count = count;
        Live().UpdateTransforms(nullptr);
        return entry;
    }

    // Links two tags both ways and counts both ends in the level.
    void Link(Tag* a, Tag* b) {
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        LinkTags(*a, *b);
        Level().m_nLinkCount += 2;
    }

    // A power cable between the "Power" tags of the two elements, linked, with a plug in each
    // end, as a restore leaves it.
    Connection* Cable(ObjectTreeNode* a, ObjectTreeNode* b) {
        return Cable(TagOf(a, "Power"), TagOf(b, "Power"));
    }
    // The same between two given power tags.
    Connection* Cable(Tag* from, Tag* to) {
        Link(from, to);
        if (from == nullptr || to == nullptr) {
            return nullptr;
        }
        Connection* c = Level().ConnectTags(from, to, nullptr);
        for (Tag* end : {from, to}) {
            ObjectTreeNode* plug = Place(game->m_pPlugTemplate, end->worldPosition);
            end->second.Set(TagAttachmentKind::kPlugNode, plug);
        }
        return c;
    }
    // A drive belt between two wheel tags, linked, as a restore leaves it.
    Connection* Belt(Tag* from, Tag* to) {
        Link(from, to);
        return from != nullptr && to != nullptr ? Level().ConnectTags(from, to, nullptr) : nullptr;
    }

    // Moves the placed element so that the point of it (a world position now) lies at the
    // target, the live tree's transforms updated.
    void MoveSoThat(ObjectTreeNode* element, const D3DXVECTOR3& point, const D3DXVECTOR3& target) {
        element->pos = element->pos + (target - point);
        element->StorePosition();
        Live().UpdateTransforms(nullptr);
    }

    ObjectTreeNode* Node(const char* name) const { return Live().Find(name); }
    // The template of that name (of the catalogue, in a catalogue lab); null when none.
    ObjectTreeNode* Template(const char* name) const { return Templates().Find(name); }
    // A clone of the named template placed as Place does; null (a failed test) when none.
    ObjectTreeNode* PlaceTemplate(const char* name, D3DXVECTOR3 position) {
        const ObjectTreeNode* templateNode = Template(name);
        EXPECT_NE(templateNode, nullptr) << name;
        return templateNode != nullptr ? Place(templateNode, position) : nullptr;
    }
    // The first tag of the node's subtree whose name contains the text.
    static Tag* TagOf(const ObjectTreeNode* node, const char* text) {
        return node != nullptr ? node->FindTag(text) : nullptr;
    }

    // The initial state of every placed element.
    void InitPlaced() { Level().InitElements(Elements()->GetChildren()); }

    // One fixed step as the application makes it: the clocks advance, the live tree moves, the
    // effects advance unless paused.
    void Step() {
        step = host.paused ? 0.0 : kStep;
        clock += step;
        Live().Update();
        if (!host.paused) {
            Effects().Step(step);
        }
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) {
            Step();
        }
    }
    // Fixed steps with the game's tick after each (the rules, the physics of a run); Run
    // leaves the tick out, for the tests of single operations.
    void Tick(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            Step();
            game->Tick();
        }
    }

    std::string LogText() const { return ReadBytes(dir.Path("lab.log")); }

    // Members in construction order.
    TempFolder dir;
    CProto log;
    double step = kStep;
    double clock = 0.0;
    RecordingMirn3D gpu;
    GfxHandler gfx;
    ShaderLibrary shaders;
    std::unique_ptr<SceneWorld> world;
    RecordingHost host;
    std::unique_ptr<CZORGame> game;
    bool bound = false;  // what BindScene answered
    // With DataTreeOptions: the data tree's graphics, shaders and templates were all read (false
    // when the build made no data tree).
    bool dataTreeLoaded = false;
    Camera camera{0, 0, -10, 0, 0, 0, 1, 0.1f, 100.0f, 10.0f, 0.8f, 1.333f, 0};

private:
    // A 2 by 2 picture per texture key, named by a graphics script.
    void WriteTextures() {
        std::string script = "# MIRN Software Value Script\r\n";
        for (int32_t i = 0; i < kEffectTextureCount; ++i) {
            const std::string key = EffectTextureKey(i);
            if (options_.withoutTextures.count(key) != 0) {
                continue;
            }
            const std::string file = dir.Path(key + ".ppm");
            WriteBytes(file, std::string("P6\n2 2\n255\n") + std::string(12, '\x7f'));
            script += "\r\n[" + key + "]\r\nType = MIRN3D_GFX_TEXTURE\r\nFile = " + file + "\r\n";
        }
        WriteBytes(dir.Path("textures.vsc"), script);
        EXPECT_EQ(gfx.LoadScript(dir.Path("textures.vsc").c_str(), nullptr), S_OK);
    }

    void WriteShaders() {
        std::string script = "// the laboratory's shaders\r\n";
        for (const ShaderSpec& s : LabShaders()) {
            if (options_.withoutShaders.count(s.name) != 0) {
                continue;
            }
            script += std::string(s.name) + "\r\n{\r\n\tpass\r\n\t{\r\n\t\tlighting on\r\n\t}\r\n";
            if (s.passes > 1) {
                script += "\tpass\r\n\t{\r\n\t\tblend one one\r\n\t}\r\n";
            }
            script += "}\r\n";
        }
        WriteBytes(dir.Path("lab.shd"), script);
        EXPECT_EQ(shaders.Load(dir.Path("lab.shd").c_str(), &gfx), S_OK);
    }

    // A model file of the object's shapes and tags (one triangle, repeated per frame) named by
    // a graphics script of its own; the loaded entry, or null.
    GfxEntry* LoadModel(const ObjectSpec& spec) {
        ModelSource m;
        m.version = 2;
        const std::vector<ModelSourceVertex> triangle = {{-0.05f, -0.05f, 0, 0, 0, 1, 0, 0},
                                                         {0.05f, -0.05f, 0, 0, 0, 1, 1, 0},
                                                         {0, 0.05f, 0, 0, 0, 1, 0, 1}};
        m.frames.assign(spec.frames, triangle);
        m.triangles = {0, 1, 2};
        for (const ObjectSpec::TagSpec& t : spec.tags) {
            const std::vector<float> matrix = {
                1, 0, 0, 0, 0, 1, 0, 0, t.dir.x, t.dir.y, t.dir.z, 0, t.at.x, t.at.y, t.at.z, 1};
            m.tags.push_back({t.name, std::vector<std::vector<float>>(spec.frames, matrix)});
        }
        m.spheres = spec.spheres;
        m.boxes = spec.boxes;
        const std::string key = "MODEL_" + std::to_string(models_++);
        const std::string file = dir.Path(key + ".upw");
        EXPECT_EQ(WriteModelFile(file.c_str(), m), S_OK);
        const std::string script = dir.Path(key + ".vsc");
        WriteBytes(script, "# MIRN Software Value Script\r\n\r\n[" + key +
                               "]\r\nType = MIRN3D_GFX_MODEL\r\nFile = " + file + "\r\n");
        EXPECT_EQ(gfx.LoadScript(script.c_str(), nullptr), S_OK);
        return gfx.Find(key.c_str());
    }

    // A node of the tree below parent (a top-level node without parent field when null).
    static ObjectTreeNode* AddNode(ObjectTree* tree, ObjectTreeNode* parent,
                                   const std::string& name) {
        ObjectTreeNode* node = tree->NewNode(name.c_str());
        EXPECT_NE(node, nullptr);
        if (node == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE((parent != nullptr ? parent : tree->GetRoot())->AddChild(node));
        if (parent == nullptr) {
            node->parent = nullptr;
        }
        return node;
    }

    ObjectTreeNode* BuildNode(ObjectTree* tree, ObjectTreeNode* parent, const TemplateSpec& spec) {
        ObjectTreeNode* node = AddNode(tree, parent, spec.name);
        if (node == nullptr) {
            return nullptr;
        }
        node->bks = spec.bks;
        node->valF = spec.valF;
        node->valN = spec.valN;
        node->valB = spec.valB;
        node->velocity = spec.velocity;
        node->count = spec.count;
        node->scal = spec.scal;
        for (const ObjectSpec& object : spec.objects) {
            AddObject(node, object);
        }
        for (const TemplateSpec& child : spec.children) {
            ObjectTreeNode* c = BuildNode(tree, node, child);
            if (c != nullptr) {
                c->usesPosRel = 1;
                c->posRel = child.at;
            }
        }
        return node;
    }

    // The category group of "element_bars" of that name (BKS 2, VALN the order).
    ObjectTreeNode* CategoryGroup(const std::string& name, int32_t order) {
        ObjectTreeNode* bars = Live().Find("element_bars");
        if (bars == nullptr) {
            return nullptr;
        }
        ObjectTreeNode* group = bars->FindChild(name.c_str(), 0);
        if (group == nullptr) {
            group = AddNode(&Live(), bars, name);
            if (group != nullptr) {
                group->bks = 2;
                group->valN = order;
            }
        }
        return group;
    }

    // The skeleton node, unless the options leave it out.
    ObjectTreeNode* Skeleton(ObjectTree* tree, ObjectTreeNode* parent, const std::string& name) {
        return options_.withoutNodes.count(name) != 0 ? nullptr : AddNode(tree, parent, name);
    }

    void BuildSkeleton() {
        ObjectTree* live = &Live();
        const ObjectSpec box = ObjectSpec().Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
        ObjectTreeNode* gameGroup = Skeleton(live, nullptr, "mo_game");
        ObjectTreeNode* level = Skeleton(live, gameGroup, "level");
        if (ObjectTreeNode* elements = Skeleton(live, level, "level_elements")) {
            elements->bks = 3;
        }
        // Beside the table, relative to the level group, as the laboratory scene puts it.
        if (ObjectTreeNode* bar = Skeleton(live, level, "level_bar")) {
            bar->usesPosRel = 1;
            bar->posRel = D3DXVECTOR3(4.0f, 2.2f, 0.0f);
            bar->StorePosition();
        }
        if (ObjectTreeNode* desk = Skeleton(live, gameGroup, "tmo_element_bars_pult")) {
            AddObject(desk, box);
        }
        if (ObjectTreeNode* signal = Skeleton(live, gameGroup, "tmo_element_bars_signal")) {
            for (int i = 0; i < 3; ++i) {
                AddObject(signal, ObjectSpec().Billboard(0.1f, 0.1f).Shader("element_glow"));
            }
            AddNode(live, signal, "tmo_element_bars_signal_lamp");
        }
        for (const char* name : {"element_bars", "selection", "cursor", "camera_look_at",
                                 "mo_dummy_borders", "mo_gui_menu_context"}) {
            Skeleton(live, nullptr, name);
        }
        if (ObjectTreeNode* symbol = Skeleton(live, nullptr, "mo_element_symbol")) {
            AddObject(symbol, ObjectSpec().Billboard(0.1f, 0.1f));
        }
        BuildStartScreen(live);
        BuildTemplates();
    }

    // "mo_menu" with the nodes the start-screen tick works on.
    void BuildStartScreen(ObjectTree* live) {
        ObjectTreeNode* menu = AddNode(live, nullptr, "mo_menu");
        AddNode(live, menu, "mo_pipe_ventil_lever_menu");
        AddNode(live, menu, "mo_pipe_distributor_steam");
        ObjectTreeNode* gears = AddNode(live, menu, "mo_startmenu_gears");
        AddNode(live, gears, "mo_startmenu_gear_0");
        AddNode(live, gears, "mo_startmenu_gear_1");
        ObjectTreeNode* notes = AddNode(live, menu, "tmo_startscreen_menu_main");
        for (int i = 0; i < 3; ++i) {
            AddNode(live, notes, "mo_note_" + std::to_string(i));
        }
    }

    // The bar board object, the plug template and the four connection dummies (or the
    // catalogue, which has them).
    void BuildTemplates() {
        ObjectTree* templates = &Templates();
        if (options_.dataTree) {
            dataTreeLoaded =
                dataTreeLoaded && InBuildFolder([this] { return LoadDataTreeTemplates(); });
            EXPECT_TRUE(dataTreeLoaded) << "no data tree in " << ZOR_BUILD_DIR
                                        << " (the build's data_tree target makes it)";
            return;
        }
        if (options_.withoutNodes.count("to_level_bar_board") == 0) {
            ObjectTreeNode* holder = AddNode(templates, nullptr, "mo_level_bar_board");
            AddObject(holder, ObjectSpec().Named("to_level_bar_board").Billboard(0.4f, 0.4f));
        }
        if (options_.catalogue) {
            LoadCatalogue(dir, &gfx, world.get());
            return;
        }
        if (options_.withoutNodes.count("tmo_power_plug") == 0) {
            BuildNode(templates, nullptr,
                      TemplateSpec("tmo_power_plug")
                          .Object(ObjectSpec().Sphere({0, 0, 0}, 0.05f).Tag("Power01", {0, 0, 0})));
        }
        for (const char* dummy :
             {"tmo_fuze_dummy", "tmo_power_plug_dummy", "tmo_belt_dummy", "tmo_rope_dummy"}) {
            AddTemplate(TemplateSpec(dummy)
                            .Category("connections", 100)
                            .Object(ObjectSpec().Box({0, 0, 0}, {0.1f, 0.1f, 0.1f})));
        }
    }

    // The call's answer with the build folder as the working folder (the game reads its
    // scripts by their relative paths); false when the folder cannot be entered or left.
    template <typename Load>
    static bool InBuildFolder(Load load) {
        char* here = getcwd(nullptr, 0);
        bool loaded = here != nullptr && chdir(ZOR_BUILD_DIR) == 0;
        if (loaded) {
            loaded = load();
            loaded = chdir(here) == 0 && loaded;
        }
        std::free(here);
        return loaded;
    }

    // The data tree's graphics script and shaders.
    bool LoadDataTreeLooks() {
        return SUCCEEDED(gfx.LoadScript("scripts/gfx/gfx.vsc", nullptr)) &&
               SUCCEEDED(shaders.Load("scripts/shaders/shaders.shd", &gfx));
    }

    // The data tree's element templates and models in the lab's world. The scene part of the
    // object script goes below a node of its own, so that it leaves the lab's scene alone.
    bool LoadDataTreeTemplates() {
        std::unique_ptr<ObjectTreeNode> scratch(Live().NewNode("data_tree_scene"));
        if (scratch == nullptr || !Live().GetRoot()->AddChild(scratch.get())) {
            return false;
        }
        ObjectTreeNode* owned = scratch.release();  // the live tree's now
        const KeySetting key = LabKeySetting();
        M3DOMScripter reader(world.get());
        return reader.LoadMOs(owned, "scripts/elements/elements.msc", key.text, key.length) > 0;
    }

    static void FreeFuses(ObjectTreeNode* node) {
        if (node == nullptr) {
            return;
        }
        delete node->fuse;
        node->fuse = nullptr;
        for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
            FreeFuses(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos));
        }
    }

    LabOptions options_;
    int models_ = 0;
    ObjectTreeNode* fuzeTemplates_ = nullptr;
};

}  // namespace lab_kit
