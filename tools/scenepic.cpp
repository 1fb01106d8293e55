// scenepic: draws the start screen and the empty laboratory of a runtime data tree on the
// OpenGL device (offscreen when SDL_VIDEODRIVER=offscreen) and saves them as PNG pictures, so
// that a person can look at the tree's models, textures and shaders as the game shows them.
//
//   scenepic TREE_FOLDER START.png LABORATORY.png [CATALOGUE.png [MACHINES.png [WALL_FOLDER]]]
//
// CATALOGUE.png and MACHINES.png show the element templates the player takes from the catalogue
// (balls, mechanics, ropes and fire; steam, belts, electricity, wind, light and magnets), in rows
// in front of a laboratory wall, as the laboratory camera sees them. WALL_FOLDER receives the
// laboratory once with each of its eight walls.
//
// The scene is read as the game reads it: elements.msc, then menu_pipes.msc and Lamp.msc below
// "mo_menu". Each picture shows one of "mo_menu" and "mo_game" with the game's cameras (z -6.8
// and -12.8, a vertical field of view of pi/6) at 1024 by 768 under a light from the upper left.
//
// Exit status: 0 when both pictures were saved, 1 otherwise, 2 for a wrong command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/render/camera.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "engine/render/shader_library.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "tools/texture/canvas.h"

namespace {

// The size is shared by the window, the device, the read-back and the canvas. Picture passes its
// camera a fixed ratio of 4/3, which 1024 / 768 matches, so a size of another shape needs that
// argument changed too.
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;

// Writes the flag into every object of the node and, by recursion, of all nodes below it. Earlier
// settings are overwritten, not remembered: switching a branch on also switches on objects that
// were off one by one. Callers therefore switch the large branch first and the exceptions inside
// it afterwards.
void SetActive(ObjectTreeNode* node, int32_t active) {
    for (int32_t i = 0; i < static_cast<int32_t>(node->GetObjectCount()); ++i) {
        node->GetO(i)->active = active;
    }
    const PtrList* children = node->GetChildren();
    // GetNextAs returns the current child and moves pos on, so the loop has no step of its own.
    for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
        SetActive(children->GetNextAs<ObjectTreeNode>(pos), active);
    }
}

void Light(IDirect3DDevice8* device) {
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {0.75f, 0.72f, 0.66f, 1};
    light.Specular = {0.6f, 0.6f, 0.6f, 1};
    // The direction is the way the light travels: to the right, downwards and towards larger z. As
    // the camera stands at negative z, the light falls from the upper left on the sides that face
    // the viewer.
    light.Direction = {0.45f, -0.55f, 0.7f};
    device->SetLight(0, &light);
    device->LightEnable(0, 1);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    // The ambient grey of 0x60, 96 of 255 or about 0.38, keeps faces turned away from the single
    // light from going black.
    device->SetRenderState(D3DRS_AMBIENT, 0xFF606060);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_SPECULARENABLE, 1);
}

// The element templates of the catalogue pictures, in their reading order.
const std::vector<const char*> kCatalogue = {
    "tmo_ball_tennis", "tmo_ball_basket",   "tmo_ball_beach",     "tmo_ball_billard",
    "tmo_ball_steel",  "tmo_ball_tt",       "tmo_domino",         "tmo_crate",
    "tmo_bucket",      "tmo_rope_cage",     "tmo_weight",         "tmo_nail",
    "tmo_board",       "tmo_trunk",         "tmo_balloon",        "tmo_spring",
    "tmo_catapult",    "tmo_hammer",        "tmo_rope_hook",      "tmo_rope_pulley",
    "tmo_rope_seesaw", "tmo_rope_scissors", "tmo_rope_crossbow",  "tmo_rope_dummy",
    "tmo_candle",      "tmo_candle_dyn",    "tmo_heat_blowtorch", "tmo_heat_grill",
    "tmo_flask",       "tmo_wall",          "tmo_zone",           "tmo_arrow",
    "tmo_fuze_dummy",  "tmo_heat_cannon",   "tmo_heat_rocket",    "tmo_heat_dynamite"};
// The 32 names fill four rows of eight in LayOutCatalogue. The order here is the order in the
// picture, and a name without a template makes the whole layout count as failed.
const std::vector<const char*> kMachines = {"tmo_pipe",
                                            "tmo_pipe_corner",
                                            "tmo_pipe_distributor",
                                            "tmo_pipe_ventil",
                                            "tmo_pipe_whistle",
                                            "tmo_boiler",
                                            "tmo_steam_machine",
                                            "tmo_belt_gear",
                                            "tmo_belt_centr",
                                            "tmo_belt_conveyer",
                                            "tmo_belt_flag",
                                            "tmo_belt_dummy",
                                            "tmo_power_battery",
                                            "tmo_power_generator",
                                            "tmo_power_solarcell",
                                            "tmo_power_switch",
                                            "tmo_power_disrupter",
                                            "tmo_power_distributor",
                                            "tmo_power_motor",
                                            "tmo_power_bell",
                                            "tmo_power_lamp",
                                            "tmo_power_lightning",
                                            "tmo_power_amperemeter",
                                            "tmo_power_c4",
                                            "tmo_power_plug_dummy",
                                            "tmo_wind_bellows",
                                            "tmo_windmill",
                                            "tmo_light_flower",
                                            "tmo_light_magnifier",
                                            "tmo_light_pocketlamp",
                                            "tmo_magnetic_permanent",
                                            "tmo_power_plug"};
// The eight laboratory walls.
const char* const kBackgrounds[] = {"bricks", "concrete", "paper", "wall_paper",
                                    "metal",  "schist",   "cork",  "pool"};

// A clone of a template below parent at the given offset; null when there is no such template.
ObjectTreeNode* Place(SceneWorld& world, ObjectTreeNode* parent, const char* name, D3DXVECTOR3 at) {
    const ObjectTreeNode* source = world.GetTemplateTree()->Find(name);
    // The source belongs to the template tree and stays unchanged; the copy is made for the live
    // tree, the one that Picture draws.
    ObjectTreeNode* copy =
        source != nullptr ? world.CloneNode(source, world.GetLiveTree()) : nullptr;
    // A failed clone and a parent that does not take the child end here as well, with the same
    // message as an unknown name.
    if (copy == nullptr || !parent->AddChild(copy)) {
        std::fprintf(stderr, "scenepic: no template %s\n", name);
        return nullptr;
    }
    copy->posRel = at;
    copy->usesPosRel = 1;
    return copy;
}

// Clones the templates into the live tree in rows of eight, 1.1 apart, over a wall.
bool LayOutCatalogue(SceneWorld& world, const std::vector<const char*>& names) {
    ObjectTreeNode* root = world.GetLiveTree()->GetRoot();
    // The wall stands at z 1.2, behind the elements at z 0 as seen from the camera at z -12.8.
    bool placed = Place(world, root, "tmo_background_wall_paper", {0, 0, 1.2f}) != nullptr;
    const int columns = 8;
    for (size_t i = 0; i < names.size(); ++i) {
        // Subtracting 3.5 centres the eight columns on x 0, from -3.85 to 3.85. Name 10, for
        // example, is in column 2 of row 1: x = (2 - 3.5) * 1.1 = -1.65 and y = 2.4 - 1.2 = 1.2.
        // The 36 names of kCatalogue reach row 4 at y -2.4, and about 3.4 above and below the
        // centre is visible at this distance, so a sixth row at -3.6 would fall outside the
        // picture.
        const float x = (static_cast<float>(i % columns) - 3.5f) * 1.1f;
        const float y = 2.4f - static_cast<float>(i / columns) * 1.2f;
        // Place stands before placed in the condition so that it still runs after an earlier
        // failure; one run then reports every missing name.
        placed = Place(world, root, names[i], {x, y, 0}) != nullptr && placed;
    }
    return placed;
}

// Draws whatever is active in the tree at the moment, so the caller chooses the content with
// SetActive beforehand. Returns false when the pixels cannot be read back or the file cannot be
// saved.
bool Picture(Mirn3D& gpu, ObjectTree* tree, float eyeZ, const char* path) {
    IDirect3DDevice8* device = gpu.GetDevice();
    Camera camera(0, 0, eyeZ, 0, 0, 0, 1, 0.5f, 100.0f, 0, 3.1415927f / 6, 4.0f / 3.0f, 0);
    gpu.SetCamera(&camera);
    camera.Apply(&gpu);
    Light(device);
    // Nodes may have been added or moved since the last picture, so positions are brought up to
    // date before the objects are updated and drawn.
    tree->UpdateTransforms(nullptr);
    tree->GetObjectManager()->UpdateAll();
    // Clearing colour, depth and stencil keeps the previous picture from showing through or hiding
    // parts of this one.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000,
                  1.0f, 0);
    device->BeginScene();
    tree->GetObjectManager()->Render(0.0, 0);
    device->EndScene();
    std::vector<uint32_t> argb;
    // The camera is a local variable, so the device wrapper must let go of its address before
    // either return below.
    gpu.SetCamera(nullptr);
    // The picture is read straight from the back buffer; nothing is presented to the window.
    if (FAILED(GfxReadBackBuffer(device, 0, 0, kWidth, kHeight, &argb))) {
        return false;
    }
    Canvas canvas(kWidth, kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            // Pixels are packed as 0xAARRGGBB, row after row. 0xFF804000 gives red 128 / 255 =
            // 0.50, green 64 / 255 = 0.25 and blue 0. The stored alpha is ignored and 1 written
            // instead, so the picture is opaque whatever blending left in the buffer.
            const uint32_t p = argb[static_cast<size_t>(y) * kWidth + x];
            canvas.Set(
                static_cast<int>(x), static_cast<int>(y),
                {((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f, 1});
        }
    }
    return canvas.Save(path);
}

// The working folder, or "." when it cannot be told.
std::string Here() {
    // With a null buffer and size 0, getcwd allocates the result itself, so it has to be freed
    // after the string has copied it. Freeing null is allowed.
    char* path = getcwd(nullptr, 0);
    const std::string here = path != nullptr ? path : ".";
    std::free(path);
    return here;
}

// The laboratory once with each wall behind the table, as WALL_FOLDER/background_NAME.png.
bool Backgrounds(SceneWorld& world, Mirn3D& gpu, const std::string& folder) {
    ObjectTree* tree = world.GetLiveTree();
    ObjectTreeNode* group = tree->Find("mo_background");
    if (group == nullptr) {
        return false;
    }
    // Missing walls stay in the list as null, so that index i means the same wall here and in
    // kBackgrounds.
    std::vector<ObjectTreeNode*> walls;
    for (const char* name : kBackgrounds) {
        walls.push_back(
            Place(world, group, (std::string("tmo_background_") + name).c_str(), {0, 0, 0}));
    }
    bool saved = true;
    for (size_t i = 0; i < walls.size(); ++i) {
        for (ObjectTreeNode* wall : walls) {
            if (wall != nullptr) {
                SetActive(wall, 0);
            }
        }
        if (walls[i] == nullptr) {
            saved = false;
            continue;
        }
        // The new walls are children of the group, so this switches off the wall the laboratory
        // came with and the clones alike. It has to come before the chosen wall is switched on, or
        // it would hide that one too.
        SetActive(group, 0);
        SetActive(walls[i], 1);
        const std::string path = folder + "/background_" + kBackgrounds[i] + ".png";
        // Picture comes first in the condition, so one failed file does not stop the remaining
        // walls from being drawn.
        saved = Picture(gpu, tree, -12.8f, path.c_str()) && saved;
    }
    for (ObjectTreeNode* wall : walls) {
        if (wall != nullptr) {
            SetActive(wall, 0);
        }
    }
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    // Three arguments are required and three optional. The optional ones count by position, so a
    // wall folder can only be given together with both catalogue pictures.
    if (argc < 4 || argc > 7) {
        std::fprintf(stderr,
                     "usage: scenepic TREE_FOLDER START.png LABORATORY.png [CATALOGUE.png "
                     "[MACHINES.png [WALL_FOLDER]]]\n");
        return 2;
    }
    const std::string here = Here();
    // The output paths are made absolute before chdir below, since they are meant relative to the
    // folder the program was started in. Started in /work, out/a.png becomes /work/out/a.png. The
    // result is never empty, so an empty string can mark a picture that was not asked for.
    auto absolute = [&](const char* path) {
        return path[0] == '/' ? std::string(path) : here + "/" + path;
    };
    const std::string start = absolute(argv[2]);
    const std::string lab = absolute(argv[3]);
    const std::string catalogue = argc >= 5 ? absolute(argv[4]) : std::string();
    const std::string machines = argc >= 6 ? absolute(argv[5]) : std::string();
    const std::string walls = argc >= 7 ? absolute(argv[6]) : std::string();
    // The script paths further down are relative, so the tree has to be the working folder before
    // anything is loaded.
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "scenepic: cannot enter %s\n", argv[1]);
        return 1;
    }
    PlatformSetBackend(PlatformBackend::Sdl);
    PlatformWindow window;
    PlatformWindowDesc desc;
    desc.clientWidth = kWidth;
    desc.clientHeight = kHeight;
    Mirn3D gpu;
    if (FAILED(window.Create(desc)) || FAILED(gpu.Create(&window, kWidth, kHeight, 32, 0, 0, 0,
                                                         8192, 2048, 8192, nullptr, 0, 0))) {
        std::fprintf(stderr, "scenepic: no OpenGL device\n");
        return 1;
    }
    // Stays 1 unless the innermost block is reached, so each failed loading step ends as a failure
    // without code of its own.
    int status = 1;
    {
        GfxHandler models;
        ShaderLibrary shaders;
        shaders.Init();
        shaders.SetDevice(&gpu);
        // The world receives the addresses of these two, so they are declared outside its block
        // and outlive it. Nothing here advances them.
        double step = 0.0, clock = 0.0;
        // The order matters: the shader script is loaded with the models handler as an argument,
        // so that handler is set up first, and a failure skips the steps after it.
        if (SUCCEEDED(models.Init(&gpu)) &&
            SUCCEEDED(models.LoadScript("scripts/gfx/gfx.vsc", nullptr)) &&
            SUCCEEDED(shaders.Load("scripts/shaders/shaders.shd", &models))) {
            SceneWorld world(&models, &shaders, &gpu, nullptr, &step, &clock);
            M3DOMScripter& scripter = *world.GetScripter();
            const KeySetting key = LabKeySetting();
            ObjectTree* tree = world.GetLiveTree();
            // The element script is read with the laboratory key, while the two menu scripts below
            // are read without one. A result of zero or less counts as a failure.
            if (world.IsValid() && scripter.LoadMOs(nullptr, "scripts/elements/elements.msc",
                                                    key.text, key.length) > 0) {
                ObjectTreeNode* menu = tree->Find("mo_menu");
                ObjectTreeNode* game = tree->Find("mo_game");
                if (menu != nullptr && game != nullptr) {
                    scripter.LoadMOs(menu, "scripts/elements/menu_pipes.msc", nullptr, 0);
                    scripter.LoadMOs(menu, "scripts/elements/Lamp.msc", nullptr, 0);
                    SetActive(game, 0);
                    const bool first = Picture(gpu, tree, -6.8f, start.c_str());
                    SetActive(game, 1);
                    // The start picture needed the menu alone; from here on the laboratory is
                    // shown alone.
                    SetActive(menu, 0);
                    // As on the laboratory screen: the professor and the certificate away.
                    for (const char* away : {"mo_prof", "mo_certificate", "mo_gui_menu_context",
                                             "mo_element_symbol", "mo_number_small"}) {
                        // These nodes are switched off after the game branch was switched on,
                        // because that call would turn them on again. A tree that lacks one of
                        // them is accepted.
                        if (ObjectTreeNode* node = tree->Find(away)) {
                            SetActive(node, 0);
                        }
                    }
                    const bool second = Picture(gpu, tree, -12.8f, lab.c_str());
                    bool third = true;
                    // The walls are drawn before the catalogue pictures, which switch off the
                    // whole tree and with it the laboratory needed here.
                    if (!walls.empty()) {
                        third = Backgrounds(world, gpu, walls);
                    }
                    if (!catalogue.empty()) {
                        SetActive(tree->GetRoot(), 0);
                        // When a template is missing the picture is not drawn at all, but an
                        // earlier failure in third does not prevent it.
                        third = LayOutCatalogue(world, kCatalogue) &&
                                Picture(gpu, tree, -12.8f, catalogue.c_str()) && third;
                    }
                    if (!machines.empty()) {
                        // The clones of the first catalogue are still in the tree, so the root is
                        // switched off again before the machines are placed; otherwise both sets
                        // would overlap in the same rows.
                        SetActive(tree->GetRoot(), 0);
                        third = LayOutCatalogue(world, kMachines) &&
                                Picture(gpu, tree, -12.8f, machines.c_str()) && third;
                    }
                    status = first && second && third ? 0 : 1;
                }
            }
        }
        // The world has already been destroyed at the end of the block above, so nothing of the
        // scene still uses the shaders and models released here.
        shaders.Clear();
        models.FreeAll();
    }
    if (status != 0) {
        std::fprintf(stderr, "scenepic: the tree did not load or a picture was not saved\n");
    }
    // The inner block has ended, so the handlers that were given this device are gone before it is
    // released, and the window goes last because the device was created on it.
    gpu.ReleaseAll();
    window.Destroy();
    return status;
}
