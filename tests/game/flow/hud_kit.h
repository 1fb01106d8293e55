#pragma once

// The on-screen display's test kit: the picking laboratory (tests/game/flow/picking_lab.h) on the
// golden start, with shaders that each bind a texture of their own (so that the journal tells
// which look drew a thing), the "power_cable" shader, count digits with ten frames (the frame a
// draw shows is its index base), and the recording journal read back as the display's draws.
//
//     class MyHud : public HudTest {};
//     TEST_F(MyHud, Something) {
//         ASSERT_EQ(StartHud(), S_OK);                   // the editor, the laboratory shown
//         const HudDraws draws = DrawHud();              // one DrawHUD on a fresh journal
//         EXPECT_EQ(With(draws, Look("target_line")).size(), 1u);
//         EndHud();                                      // the exit and the golden start
//     }

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/gfx_handler.h"
#include "engine/render/vertex_formats.h"
#include "game/flow/game.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "platform/gfx/recording_device.h"
#include "tests/artefact_picture.h"
#include "tests/game/flow/flow_tree.h"
#include "tests/game/flow/picking_lab.h"
#include "tools/model_writer.h"
// stbi_write_png comes with the flow tree's writers (tools/font_builder.h).

namespace hud_kit {

// The shaders of the display, each with its own texture.
inline std::vector<std::string> HudShaders() {
    std::vector<std::string> names = FlowLookShaders();
    names.push_back("power_cable");
    return names;
}
inline std::string LookTexturePath(const std::string& shader) {
    return "data/textures/look_" + shader + ".tga";
}

// The shader script: "element" and each named shader, one pass with its own texture.
inline std::string ShaderScript(const std::vector<std::string>& names) {
    std::vector<std::string> lines = {"// The display's shaders, each with a texture of its own."};
    std::vector<std::string> all = {"element"};
    all.insert(all.end(), names.begin(), names.end());
    for (const std::string& name : all) {
        const std::string texture =
            name == "element" ? std::string(kFlowShaderTexture) : LookTexturePath(name);
        const std::vector<std::string> shader = flow_tree_detail::ShaderBlock(name, texture);
        lines.insert(lines.end(), shader.begin(), shader.end());
    }
    return flow_tree_detail::Lines(lines);
}

// A unit cube with ten identical frames: the count digits' model. Its face is wound clockwise as
// the camera sees it, so that the device's culling keeps it.
inline std::string DigitModelBytes() {
    ModelSource m = flow_tree_detail::CubeModelSource();
    m.triangles = {0, 2, 1, 0, 3, 2};
    const auto frame = m.frames.front();
    m.frames.assign(10, frame);
    return ModelFileBytes(m);
}

// The text with the first "MODEL cube" after the marker replaced by the model (and any lines
// that follow it in model).
inline std::string WithModelAfter(std::string text, const std::string& marker,
                                  const std::string& model) {
    const size_t at = text.find(marker);
    const size_t cube = at != std::string::npos ? text.find("MODEL cube", at) : std::string::npos;
    if (cube != std::string::npos) {
        text.replace(cube, std::strlen("MODEL cube"), "MODEL " + model);
    }
    return text;
}

}  // namespace hud_kit

// One draw call of the journal with the state it was drawn in.
struct HudDraw {
    bool indexed = false;  // DrawIndexedPrimitive (models) or DrawPrimitive
    uint32_t type = 0;     // the primitive type
    uint32_t fvf = 0;
    std::string texture = "null";  // bound on stage 0
    std::vector<float> world = std::vector<float>(16, 0.0f);
    uint32_t baseVertex = 0;              // of SetIndices: a model's frame times its vertices
    std::map<uint32_t, uint32_t> states;  // render states as set so far in the journal
    std::vector<VertexPCT2> scene;        // scene vertices (strips, texts, particles)
    std::vector<VertexPRC2T1> screen;     // screen vertices (sprites, screen texts)

    D3DXVECTOR3 Place() const { return D3DXVECTOR3(world[12], world[13], world[14]); }
    uint32_t State(uint32_t state) const {
        const auto found = states.find(state);
        return found != states.end() ? found->second : 0xFFFFFFFFu;
    }
    uint32_t Glyphs() const {
        return static_cast<uint32_t>((scene.empty() ? screen.size() : scene.size()) / 6);
    }
    // A ribbon's points: the middles of its vertex pairs.
    std::vector<D3DXVECTOR3> StripPoints() const {
        std::vector<D3DXVECTOR3> points;
        for (size_t i = 0; i + 1 < scene.size(); i += 2) {
            points.push_back(D3DXVECTOR3((scene[i].x + scene[i + 1].x) / 2.0f,
                                         (scene[i].y + scene[i + 1].y) / 2.0f,
                                         (scene[i].z + scene[i + 1].z) / 2.0f));
        }
        return points;
    }
    float StripWidth() const {
        if (scene.size() < 2) {
            return 0.0f;
        }
        const D3DXVECTOR3 d(scene[1].x - scene[0].x, scene[1].y - scene[0].y,
                            scene[1].z - scene[0].z);
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
};
using HudDraws = std::vector<HudDraw>;

// The draws of the journal, each with the texture, world matrix, index base and render states in
// force; setTextures gets every stage-0 texture set, in order.
inline HudDraws ReadHudDraws(const RecordingJournal& journal,
                             std::vector<std::string>* setTextures = nullptr) {
    HudDraws draws;
    HudDraw state;
    for (const RecordedCall& call : journal.Calls()) {
        const size_t open = call.text.find('(');
        const std::string args = open != std::string::npos
                                     ? call.text.substr(open + 1, call.text.size() - open - 2)
                                     : std::string();
        if (call.name == "SetRenderState") {
            unsigned s = 0, v = 0;
            std::sscanf(args.c_str(), "%u, %u", &s, &v);
            state.states[s] = v;
        } else if (call.name == "SetTexture") {
            unsigned stage = 0;
            char name[64] = {};
            std::sscanf(args.c_str(), "%u, %63s", &stage, name);
            if (stage == 0) {
                state.texture = name;
                if (setTextures != nullptr) {
                    setTextures->push_back(name);
                }
            }
        } else if (call.name == "SetTransform" && args.rfind("256, ", 0) == 0) {
            std::istringstream in(args.substr(5));
            for (float& v : state.world) {
                in >> v;
            }
        } else if (call.name == "SetVertexShader") {
            std::sscanf(args.c_str(), "%x", &state.fvf);
        } else if (call.name == "SetIndices") {
            char name[32] = {};
            std::sscanf(args.c_str(), "%31[^,], %u", name, &state.baseVertex);
        } else if (call.name == "DrawPrimitive" || call.name == "DrawIndexedPrimitive") {
            HudDraw draw = state;
            draw.indexed = call.name == "DrawIndexedPrimitive";
            std::sscanf(args.c_str(), "%u", &draw.type);
            if (!draw.indexed && draw.fvf == kFvfPCT2) {
                draw.scene.resize(call.vertices.size() / sizeof(VertexPCT2));
                std::memcpy(draw.scene.data(), call.vertices.data(),
                            draw.scene.size() * sizeof(VertexPCT2));
            } else if (!draw.indexed && draw.fvf == kFvfPRC2T1) {
                draw.screen.resize(call.vertices.size() / sizeof(VertexPRC2T1));
                std::memcpy(draw.screen.data(), call.vertices.data(),
                            draw.screen.size() * sizeof(VertexPRC2T1));
            }
            draws.push_back(std::move(draw));
        }
    }
    return draws;
}

// The draws with that stage-0 texture.
inline HudDraws With(const HudDraws& draws, const std::string& texture) {
    HudDraws out;
    for (const HudDraw& d : draws) {
        if (d.texture == texture) {
            out.push_back(d);
        }
    }
    return out;
}

class HudTest : public PickingTest {
protected:
    // The shaders written (tests leave some out).
    std::vector<std::string> shaders = hud_kit::HudShaders();

    // The picking laboratory with the display's shaders and digits, started on the golden start,
    // in the editor (or play mode) with every top-level node but the laboratory's hidden.
    HRESULT StartHud(bool playMode = false) {
        using namespace hud_kit;
        UseLab();
        tree.files["scripts/shaders/shaders.shd"] = ShaderScript(shaders);
        for (size_t i = 0; i < shaders.size(); ++i) {
            tree.files[LookTexturePath(shaders[i])] =
                flow_tree_detail::TextureBytes(0xFF203040u + static_cast<uint32_t>(i) * 0x10u);
        }
        tree.files["data/models/digits10.upw"] = DigitModelBytes();
        tree.files["scripts/gfx/gfx.vsc"] += flow_tree_detail::GfxSection(
            "digits10", "MIRN3D_GFX_MODEL", "data/models/digits10.upw");
        std::string& elements = tree.files["scripts/elements/elements.msc"];
        // With a shader, so that the digits show on the OpenGL device too.
        const std::string digits = "digits10\r\nSHADER element";
        elements = WithModelAfter(elements, "3DO digit_a", digits);
        elements = WithModelAfter(elements, "3DO digit_b", digits);
        const HRESULT hr = Start();
        if (FAILED(hr)) {
            return hr;
        }
        EnterLaboratory(playMode);
        const ObjectTreeNode* root = game().GetSceneWorld()->GetLiveTree()->GetRoot();
        for (ObjectTreeNode* node : TopNodes(root)) {
            const std::string name = node->GetName();
            if (name != "mo_game" && name != "cursor" && name != "element_bars") {
                node->SetVisible(0);
            }
        }
        Settle();
        Step();
        return S_OK;
    }
    void EndHud() {
        EXPECT_EQ(Finish(), S_OK);
        ExpectGoldenStart();
    }

    static std::vector<ObjectTreeNode*> TopNodes(const ObjectTreeNode* node) {
        std::vector<ObjectTreeNode*> out;
        for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
            out.push_back(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos));
        }
        return out;
    }

    // The journal's name of the texture the graphics handler holds under the key (a shader
    // texture's key is its path); "missing" when there is none.
    std::string TextureName(const std::string& key) {
        const GfxEntry* entry = game().GetGfxHandler()->Find(key.c_str());
        const Texture* texture = entry != nullptr ? entry->GetTexture() : nullptr;
        return texture != nullptr ? RecordingName(texture->GetTexture()) : "missing";
    }
    // The texture a shader of the display binds.
    std::string Look(const std::string& shader) {
        return TextureName(hud_kit::LookTexturePath(shader));
    }
    std::string FontTexture() {
        const GfxEntry* entry = game().GetMenuFontTexture();
        return entry != nullptr ? RecordingName(entry->GetTexture()->GetTexture()) : "missing";
    }

    // Writes a read-back frame (0xAARRGGBB, top row first) as artefacts/flow/<name>.png below
    // the build folder; false when the write failed.
    static bool SavePicture(const std::string& name, const std::vector<uint32_t>& argb, int width,
                            int height) {
        return !SaveArtefactPicture("flow", name, argb, width, height).empty();
    }

    // One DrawHUD (or DrawTooltip) on a fresh journal, read back.
    HudDraws DrawHud(std::vector<std::string>* setTextures = nullptr) {
        setup->journal->Clear();
        Zor().DrawHUD();
        return ReadHudDraws(*setup->journal, setTextures);
    }
    HudDraws DrawTip() {
        setup->journal->Clear();
        Zor().DrawTooltip();
        return ReadHudDraws(*setup->journal);
    }
};
