#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/lab_archive.h"
#include "engine/core/lzw_codec.h"
#include "game/scene/object_tree.h"
#include "game/scene/scene_world.h"
#include "game/simulation/level_record_format.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/game/simulation/recording_host.h"

namespace {

ObjectTreeNode* AddNode(ObjectTree* tree, ObjectTreeNode* parent, const char* name) {
    ObjectTreeNode* node = tree->NewNode(name);
    fuzz::Check(node != nullptr && (parent != nullptr ? parent : tree->GetRoot())->AddChild(node));
    if (parent == nullptr) {
        node->parent = nullptr;
    }
    return node;
}

// A record whose scene is the text the input brings, packed, so that the reading goes beyond
// the length checks: [u16 text length][text][link block][i32 time value].
std::vector<uint8_t> PackedRecord(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    if (size < 2) {
        return out;
    }
    const size_t textLength = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    std::vector<uint8_t> text(data + 2, data + 2 + textLength);
    text.push_back(0);
    LzwCodec codec;
    uint8_t* packed = nullptr;
    const uint32_t packedLength =
        codec.Compress(packed, text.data(), static_cast<uint32_t>(text.size()));
    const uint8_t* rest = data + 2 + textLength;
    const size_t restLength = size - 2 - textLength;
    const size_t links = restLength >= 4 ? (restLength - 4) / 20 * 20 : 0;
    level_record::AppendU32(&out, packedLength);
    out.insert(out.end(), packed, packed + packedLength);
    std::free(packed);
    level_record::AppendU32(&out, static_cast<uint32_t>(links));
    out.insert(out.end(), rest, rest + links);
    level_record::AppendU32(&out, 1);
    out.push_back(0);
    int32_t time = 100;
    if (restLength >= 4) {
        std::memcpy(&time, rest + restLength - 4, 4);
    }
    level_record::AppendI32(&out, time);
    return out;
}

}  // namespace

// Any record data is either refused or rebuilt into an experiment with its three groups, which
// then saves, restores again and is torn down cleanly. The first byte chooses whether the rest
// is the record's data as it stands or a scene text to be packed into a well-formed record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) {
        return 0;
    }
    double step = 0.01;
    double clock = 0.0;
    SceneWorld world(nullptr, nullptr, nullptr, nullptr, &step, &clock);
    if (!world.IsValid()) {
        return 0;
    }
    RecordingHost host;
    CZORGame game(&world, nullptr, nullptr, nullptr, &host);
    game.RegisterTagCategories();
    ObjectTree* live = world.GetLiveTree();
    ObjectTreeNode* gameGroup = AddNode(live, nullptr, "mo_game");
    ObjectTreeNode* level = AddNode(live, gameGroup, "level");
    AddNode(live, level, "level_elements")->bks = 3;
    AddNode(live, level, "level_bar");
    AddNode(live, nullptr, "element_bars");
    game.BindScene();
    fuzz::Check(game.m_pLevel->m_pElements != nullptr);
    AddNode(world.GetTemplateTree(), nullptr, "tmo_fuze");
    AddNode(world.GetTemplateTree(), nullptr, "tmo_power_plug");

    const std::vector<uint8_t> bytes = (data[0] & 1) != 0
                                           ? PackedRecord(data + 1, size - 1)
                                           : std::vector<uint8_t>(data + 1, data + size);
    ExperimentRecord record(&game.m_Scrambler);
    if (!bytes.empty()) {
        record.Append(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    CZORLevel& experiment = *game.m_pLevel;
    experiment.Restore(&record);
    fuzz::Check(experiment.m_pLevelGroup != nullptr && experiment.m_pElements != nullptr &&
                experiment.m_pBar != nullptr);
    fuzz::Check(experiment.m_nTimeValue >= 0);
    if (live->GetRoot()->CountDescendants() < 2000) {
        ExperimentRecord again(&game.m_Scrambler);
        // A text the writer cannot give back the same way may be refused the second time;
        // the groups must stand either way.
        if (experiment.Save(&again) != 0) {
            experiment.Restore(&again);
            fuzz::Check(experiment.m_pElements != nullptr && experiment.m_pBar != nullptr);
        }
    }
    live->Update();
    // Clearing deletes the elements with their fuses.
    experiment.Clear();
    return 0;
}
