#pragma once

// The game-flow test kit, part four: a laboratory for the picking tests on the start-up tree.
// The element script gets a catalogue of test elements (boxes with collision shapes, pipes and
// gears with facing snap points, a cable box, a goal zone, a wall of five segments and the four
// connector dummies), the cursor carrying the hold group, a parts bar at the right of the table,
// a desk and table borders on the table, and the machine group of kind 3. Tests put the elements
// they need on the table or into the parts bar themselves.
//
//     class MyPicking : public PickingTest {};
//     TEST_F(MyPicking, Something) {
//         ASSERT_EQ(StartLab(), S_OK);                      // the editor, everything else hidden
//         ObjectTreeNode* box = Place("tmo_box", -1.0f, 1.0f);
//         Drag(NodePixel(box), TablePixel(0.5f, 1.0f));
//     }

#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/message_list.h"
#include "tests/game/flow/flow_tree.h"
#include "tests/game/flow/mouse_kit.h"
#include "tools/model_writer.h"

namespace picking_lab {

// A unit cube with one collision box and snap points (name, position, the way it looks).
struct LabTag {
    std::string name;
    D3DXVECTOR3 at;
    D3DXVECTOR3 facing;  // +x or -x, or +z
};
inline std::string TaggedCubeBytes(const std::vector<LabTag>& tags) {
    ModelSource m = flow_tree_detail::CubeModelSource();
    for (const LabTag& tag : tags) {
        const D3DXVECTOR3 z = tag.facing;
        // The tag's axes by rows (x, y, z), then its place; y stays up.
        const D3DXVECTOR3 x = z.z != 0.0f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 0, -z.x);
        m.tags.push_back(
            {tag.name,
             {{x.x, x.y, x.z, 0, 0, 1, 0, 0, z.x, z.y, z.z, 0, tag.at.x, tag.at.y, tag.at.z, 1}}});
    }
    return ModelFileBytes(m);
}

struct LabModel {
    const char* key;
    std::vector<LabTag> tags;
};
inline const std::vector<LabModel>& LabModels() {
    static const std::vector<LabModel> models = {
        {"lab_box", {}},
        {"lab_pipe_right", {{"Pipe01", {0, 0, 0}, {1, 0, 0}}}},
        {"lab_pipe_left", {{"Pipe01", {0, 0, 0}, {-1, 0, 0}}}},
        {"lab_gear_right", {{"Gear01", {0, 0, 0}, {1, 0, 0}}}},
        {"lab_gear_left", {{"Gear01", {0, 0, 0}, {-1, 0, 0}}}},
        {"lab_cable_box", {{"Power01", {0, 0, 0}, {0, 0, 1}}}},
    };
    return models;
}

using Lines = std::vector<std::string>;

// The body lines put at the start of the block whose header line is exactly header.
inline Lines WithBody(Lines lines, const std::string& header, const Lines& body) {
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (ScriptLineText(lines[i]) == header && ScriptLineText(lines[i + 1]) == "{") {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 2, body.begin(),
                         body.end());
            return lines;
        }
    }
    return lines;
}

inline Lines Join(const std::vector<Lines>& parts) {
    return flow_tree_detail::Join(parts);
}

// An element of the catalogue: kind 1, its COUNT, its place in the bar, its object.
inline Lines Element(const std::string& name, int count, float x, const std::string& model,
                     const Lines& extra = {}, const std::string& objectExtra = "") {
    using flow_tree_detail::Node;
    Lines body = {"BKS 1", "COUNT " + std::to_string(count),
                  "POSREL " + std::to_string(x) + " 0 0"};
    body.insert(body.end(), extra.begin(), extra.end());
    Lines object = {"MODEL " + model, "VALUE 1"};
    if (!objectExtra.empty()) {
        object.push_back(objectExtra);
    }
    const Lines o = Node("3DO " + name + "_o0", object);
    body.insert(body.end(), o.begin(), o.end());
    return Node(name, body);
}

// A wall of five 0.2 segments along x, each a small cube.
inline Lines Wall(float x) {
    using flow_tree_detail::Node;
    Lines body = {"BKS 1", "COUNT 1", "VALN 0", "POSREL " + std::to_string(x) + " 0 0"};
    for (int i = 0; i < 5; ++i) {
        const Lines segment =
            Node("tmo_wall_segment",
                 Join({{"POSREL " + std::to_string(-0.4f + 0.2f * static_cast<float>(i)) + " 0 0"},
                       Node("3DO tmo_wall_segment_o0",
                            {"MODEL lab_box", "VALUE 1", "SCAL 0.2 0.2 0.2"})}));
        body.insert(body.end(), segment.begin(), segment.end());
    }
    return Node("tmo_wall", body);
}

// The element script of the picking laboratory by lines (LabElementsScript as text); without
// "tmo_fuze" in its templates on request.
inline Lines LabElementLines(bool withFuzeTemplate) {
    using flow_tree_detail::Node;
    using flow_tree_detail::Object;
    Lines lines = FlowElementsScript();
    lines = WithoutBlock(lines, "selection");
    lines = WithoutBlock(lines, "cursor");
    lines = WithoutBlock(lines, "element_bars");
    lines = WithoutBlock(lines, "level_elements");
    lines = WithoutBlock(lines, "level_bar");
    lines = WithoutBlock(lines, "tmo_element_bars_pult");
    lines = WithoutBlock(lines, "mo_dummy_borders");
    lines = WithoutBlock(lines, "tmo_power_plug_dummy");
    Lines templates =
        Join({Node("tmo_fuze_dummy", Object("tmo_fuze_dummy_o0", "lab_box")),
              Node("tmo_power_plug_dummy", Object("tmo_power_plug_dummy_o0", "plug_dummy"))});
    if (withFuzeTemplate) {
        templates = Join({templates, Node("tmo_fuze", {"BKS 1", "VALB 0"})});
    }
    lines = WithBody(lines, "TEMPLATES", templates);
    const Lines catalogue =
        Node("element_bars",
             Join({{"BKS 6", "POSREL 0 -2.9 0"},
                   Node("tmo_belt_flag"),
                   Node("mo_element_bar_test",
                        Join({{"BKS 2", "VALN 0", "POSREL 0 0 0"},
                              Element("tmo_box", 3, -3.0f, "lab_box"),
                              Element("tmo_crate", 1, -2.0f, "lab_box"),
                              Element("tmo_pipe_left", 1, -1.0f, "lab_pipe_left", {"TAGSNAP 1"}),
                              Element("tmo_pipe_right", 1, 0.0f, "lab_pipe_right", {"TAGSNAP 1"}),
                              Element("tmo_gear_left", 1, 1.0f, "lab_gear_left", {"TAGSNAP 1"}),
                              Element("tmo_gear_right", 1, 2.0f, "lab_gear_right", {"TAGSNAP 1"}),
                              Element("tmo_pipe_loose", 1, 3.0f, "lab_pipe_left"),
                              Element("tmo_cable_box", 1, 4.0f, "lab_cable_box"),
                              Element("tmo_zone", 1, 5.0f, "lab_box", {}, "SCAL 2 1 1"),
                              Wall(6.0f),
                              Element("tmo_power_plug_dummy", 1, 7.0f, "plug_dummy"),
                              Element("tmo_belt_dummy", 1, 8.0f, "lab_box"),
                              Element("tmo_rope_dummy", 1, 9.0f, "lab_box"),
                              Element("tmo_fuze_dummy", 1, 10.0f, "lab_box")}))}));
    lines = WithBody(lines, "level",
                     Join({Node("level_elements", {"BKS 3", "POSREL 0 0 0"}),
                           Node("level_bar", {"BKS 6", "POSREL 4.0 2.2 -0.1"})}));
    lines = WithBody(lines, "mo_game",
                     Join({Node("tmo_element_bars_pult",
                                Join({{"POS -3.5 -1.5 0"},
                                      Object("tmo_element_bars_pult_o0", "lab_box", {"VALUE 0"})})),
                           Node("mo_dummy_borders",
                                Join({{"POS -3.5 2.5 0"},
                                      Object("mo_dummy_borders_o0", "lab_box", {"VALUE 0"})}))}));
    return Join({lines, catalogue,
                 Node("cursor", Join({{"POS 0 0 0"}, Node("selection", {"POSREL 0 0 0"})}))});
}
inline std::string LabElementsScript(bool withFuzeTemplate) {
    return flow_tree_detail::Lines(LabElementLines(withFuzeTemplate));
}

}  // namespace picking_lab

class PickingTest : public MouseFlowTest {
protected:
    // More frames than the plank's quarter turn takes.
    static constexpr int kPlankFrames = 100;

    // The headless platform: its cursor is where the synthetic mouse put it.
    void SetUp() override {
        MouseFlowTest::SetUp();
        recording = true;
    }
    // The picking laboratory written into the tree (before the first start).
    void UseLab(bool withFuzeTemplate = true) {
        using namespace picking_lab;
        std::string gfx = FlowTreeFiles()["scripts/gfx/gfx.vsc"];
        for (const LabModel& model : LabModels()) {
            const std::string file = std::string("data/models/") + model.key + ".upw";
            tree.files[file] = TaggedCubeBytes(model.tags);
            gfx += flow_tree_detail::GfxSection(model.key, "MIRN3D_GFX_MODEL", file);
        }
        tree.files["scripts/gfx/gfx.vsc"] = gfx;
        tree.files["scripts/elements/elements.msc"] = LabElementsScript(withFuzeTemplate);
    }

    // Starts the game on the laboratory, in the editor (or play mode), with every top-level
    // node hidden but the laboratory's own, so that only the laboratory is picked.
    HRESULT StartLab(bool playMode = false, bool withFuzeTemplate = true) {
        UseLab(withFuzeTemplate);
        return StartWrittenLab(playMode);
    }
    // The same on the laboratory files the test has put into the tree.
    HRESULT StartWrittenLab(bool playMode) {
        const HRESULT hr = Start();
        if (FAILED(hr)) {
            return hr;
        }
        EnterLaboratory(playMode);
        const ObjectTreeNode* root = game().GetSceneWorld()->GetLiveTree()->GetRoot();
        for (PtrListPos pos = root->GetChildren()->GetHeadPosition(); pos != nullptr;) {
            ObjectTreeNode* node = root->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
            const std::string name = node->GetName();
            if (name != "mo_game" && name != "cursor" && name != "element_bars") {
                node->SetVisible(0);
            }
        }
        Live("mo_game")->SetVisible(1);
        Live("mo_number_small")->SetVisible(0);
        Settle();
        Step();
        // The parts bar shows its entries only while its plank rests (a switch of mode turns it).
        ObjectTreeNode* plank = Zor().m_pLevelBarPlank;
        for (int i = 0; i < kPlankFrames && plank != nullptr && plank->angularVelocity.y != 0.0f;
             ++i) {
            Step();
        }
        return S_OK;
    }
    // Every transform of the live tree recomputed without time passing.
    void Settle() { game().GetSceneWorld()->GetLiveTree()->UpdateTransforms(nullptr); }

    CZORLevel& Level() { return *Zor().m_pLevel; }
    ObjectTreeNode* Selection() { return Zor().m_pSelection; }
    ObjectTreeNode* Catalogue(const char* name) { return Zor().m_pElementBars->FindChild(name, 0); }

    // A copy of the catalogue entry put on the table at (x, y), or into the parts bar with the
    // COUNT.
    ObjectTreeNode* Place(const char* name, float x, float y) {
        ObjectTreeNode* copy = CopyOf(name, Level().m_pElements);
        if (copy != nullptr) {
            copy->count = 1;
            copy->usesPosRel = 0;
            copy->pos = D3DXVECTOR3(x, y, 0.0f);
            copy->StorePosition();
            Settle();
        }
        return copy;
    }
    ObjectTreeNode* AddToBar(const char* name, int32_t count) {
        ObjectTreeNode* copy = CopyOf(name, Level().m_pBar);
        if (copy == nullptr) {
            return nullptr;
        }
        copy->count = count;
        // Arranging renews every entry from the catalogue: the entry is found again.
        Level().ArrangeBar();
        Settle();
        return Level().m_pBar->FindChild(name, 0);
    }
    int32_t CountIn(const ObjectTreeNode* group, const char* name) {
        int32_t n = 0;
        for (PtrListPos pos = group->GetChildren()->GetHeadPosition(); pos != nullptr;) {
            n += std::string(group->GetChildren()->GetNextAs<ObjectTreeNode>(pos)->GetName()) ==
                 name;
        }
        return n;
    }
    // The ticker's lines equal to the text.
    int CountMessages(const std::string& text) {
        const MessageList* ticker = Zor().m_pMessages.get();
        int n = 0;
        for (uint32_t i = 0; ticker != nullptr && i < ticker->GetCount(); ++i) {
            n += text == ticker->GetEntry(i)->text;
        }
        return n;
    }

private:
    ObjectTreeNode* CopyOf(const char* name, ObjectTreeNode* group) {
        const ObjectTreeNode* entry = Catalogue(name);
        EXPECT_NE(entry, nullptr) << name;
        SceneWorld* world = game().GetSceneWorld();
        ObjectTreeNode* copy =
            entry != nullptr ? world->CloneNode(entry, world->GetLiveTree()) : nullptr;
        if (copy == nullptr || !group->AddChild(copy)) {
            ADD_FAILURE() << "no copy of " << name;
            delete copy;
            return nullptr;
        }
        copy->SetVisible(1);
        copy->SetPickable(1);
        Level().InitElements(group->GetChildren());
        return copy;
    }
};
