// The campaign builder: a headless scene world with the game controller, the experiment read
// into its level, the experiment's own links, and the game's record writer.
#include "tools/campaign/campaign_builder.h"

#include <cstddef>
#include <cstring>
#include <filesystem>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "engine/render/shader_library.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/gfx/recording_device.h"

namespace {

// A sound that never plays.
class SilentSound : public GameSound {
public:
    int32_t Play(int32_t) override { return -1; }
    void Stop(int32_t) override {}
    int32_t IsPlaying(int32_t) const override { return 0; }
    void SetFrequency(uint32_t, int32_t) override {}
    void SetVolumeScale(float) override {}
};

// The host of a controller that only builds experiments: no sound, input, dialogs or saves.
class QuietHost : public GameHost {
public:
    // Every name gets the same silent sound, so the controller has an object to call and no null
    // to handle.
    GameSound* FindSound(const char*) override { return &silent_; }
    void StopAllSounds() override {}
    void AddMessage(const char*) override {}
    void ShowLevelDone(const char*) override {}
    // Both saves report success though nothing is written; the laboratory file comes from
    // WriteCampaignLab alone.
    HRESULT SavePlayerLab() override { return S_OK; }
    HRESULT SaveCampaignLab() override { return S_OK; }
    void PlayResultSound(int32_t) override {}
    void SkipNextFrameTime() override {}
    bool IsPaused() const override { return false; }
    bool IsKeyDown(uint8_t) const override { return false; }
    bool IsButtonDown(int32_t) const override { return false; }
    bool HasFocus() const override { return false; }
    void GetMousePos(int32_t* x, int32_t* y) const override {
        *x = 0;
        *y = 0;
    }
    double GetGameTime() const override { return 0.0; }
    void UpdateCounter(GameCounter, double, uint32_t) override {}
    void UpdateStartScreenLamp(double) override {}
    void ClearSelection() override {}

private:
    SilentSound silent_;
};

std::string Where(const CampaignSource& source, int32_t line) {
    return source.path + ":" + std::to_string(line) + ": ";
}

bool IsConnectionKind(const TagCategory* category) {
    return category != nullptr &&
           (category->type == kTagTypePower || category->type == kTagTypeBelt ||
            category->type == kTagTypeRope);
}

}  // namespace

// The comparison is exact and case-sensitive. A null element gives null, the same answer as a name
// that is not there.
Tag* FindNamedTag(const ObjectTreeNode* element, const std::string& name) {
    Tag* found = nullptr;
    if (element != nullptr) {
        element->ForEachTag([&](Tag& tag) {
            if (name == tag.name) {
                found = &tag;
                return true;
            }
            return false;
        });
    }
    return found;
}

bool WriteCampaignLab(const std::string& path, const std::vector<CampaignRecord>& records,
                      std::string* error) {
    const std::filesystem::path file(path);
    // The archive takes folder, name and extension apart: "data/labs/campaign.pwl" becomes
    // "data/labs/", "campaign" and ".pwl". A bare file name keeps an empty folder, since a lone
    // "/" would mean the root.
    std::string folder = file.parent_path().string();
    if (!folder.empty()) {
        folder += "/";
    }
    LabArchive archive;
    archive.SetDirectory(folder.c_str());
    archive.SetExtension(file.extension().string().c_str());
    // Records are filled in memory first and Save comes last, so a failure in this loop returns
    // before Save is asked to write the file.
    for (size_t i = 0; i < records.size(); ++i) {
        ExperimentRecord* record = archive.NewRecord(records[i].name.c_str());
        const std::vector<uint8_t>& data = records[i].data;
        if (record == nullptr ||
            record->Append(data.data(), static_cast<uint32_t>(data.size())) != data.size()) {
            *error = path + ": out of memory";
            return false;
        }
        record->SetType(i == 0 ? 1 : 0);
    }
    // The laboratory header: owner, version and format, each zero-terminated in its field.
    uint8_t block[kLabHeaderSize] = {};
    char* text = reinterpret_cast<char*>(block);
    // The block starts zeroed and each copy stops one byte short of its field, so even a text that
    // is too long stays zero-terminated.
    std::strncpy(text + offsetof(PlayerLabHeader, m_szUserName), AccessWordSetting().text,
                 PlayerLabHeader::kUserNameSize - 1);
    std::strncpy(text + offsetof(PlayerLabHeader, m_szVersion), "V1.01",
                 PlayerLabHeader::kVersionSize - 1);
    std::strncpy(text + offsetof(PlayerLabHeader, m_szLabFormat), "0.01",
                 PlayerLabHeader::kLabFormatSize - 1);
    if (archive.Save(file.stem().string().c_str(), block, kLabHeaderSize, LabKeySetting().text) ==
        0) {
        *error = path + ": cannot be written";
        return false;
    }
    return true;
}

// What the builder keeps between experiments. Members are destroyed in reverse order, so the game
// goes before the host and the scene, and these before the shaders, models and device they were
// given pointers to; keep that order when adding one. The scene also holds the addresses of step
// and clock, which stay valid because World lives on the heap behind world_.
struct CampaignBuilder::World {
    double step = 0.01;
    double clock = 0.0;
    std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
    Mirn3D device;
    GfxHandler models;
    ShaderLibrary shaders;
    std::unique_ptr<SceneWorld> scene;
    QuietHost host;
    std::unique_ptr<CZORGame> game;
};

CampaignBuilder::CampaignBuilder() : world_(std::make_unique<World>()) {}

// Defined here because World is incomplete in the header and unique_ptr needs the whole type to
// delete it.
CampaignBuilder::~CampaignBuilder() = default;

// Sets the world up in order of dependence: device, models, shaders, scene, game, each given
// pointers to earlier ones. It has to succeed before Build, which uses world_->game without a null
// check. The script paths are relative, so the working folder must be the data tree.
bool CampaignBuilder::Load(std::string* error) {
    World& w = *world_;
    std::shared_ptr<RecordingSetup> setup = w.setup;
    // The lambda holds its own shared pointer to the setup, so the setup lives as long as the
    // device keeps the creator.
    w.device.SetDirect3DCreator([setup](uint32_t) { return CreateRecordingDirect3D(setup); });
    if (FAILED(w.device.Create(nullptr, 640, 480, 32, 0, 0, 0, 64, 64, 64, nullptr, 0, 0)) ||
        FAILED(w.models.Init(&w.device))) {
        *error = "no device to load the tree's resources on";
        return false;
    }
    if (FAILED(w.models.LoadScript("scripts/gfx/gfx.vsc", nullptr))) {
        *error = "scripts/gfx/gfx.vsc cannot be read";
        return false;
    }
    w.shaders.Init();
    w.shaders.SetDevice(&w.device);
    if (FAILED(w.shaders.Load("scripts/shaders/shaders.shd", &w.models))) {
        *error = "scripts/shaders/shaders.shd cannot be read";
        return false;
    }
    w.scene =
        std::make_unique<SceneWorld>(&w.models, &w.shaders, &w.device, nullptr, &w.step, &w.clock);
    if (!w.scene->IsValid()) {
        *error = "no scene world";
        return false;
    }
    w.game = std::make_unique<CZORGame>(w.scene.get(), &w.models, &w.shaders, &w.device, &w.host);
    w.game->RegisterTagCategories();
    if (!w.game->LoadElementTemplates() || !w.game->BindScene()) {
        *error = "the element templates or the laboratory's nodes cannot be read";
        return false;
    }
    w.game->InitEffectLooks();
    return true;
}

// Replaces the level in the live tree with the one in source.level, then checks its structure,
// resolves the element links and prepares the elements. Connect depends on the groups bound here
// and on the transforms computed at the end.
bool CampaignBuilder::ReadLevel(const CampaignSource& source, std::string* error) {
    CZORGame& game = *world_->game;
    CZORLevel& level = *game.m_pLevel;
    ObjectTree* live = world_->scene->GetLiveTree();
    // Clear runs while the old groups still exist; after that they are taken out of the tree.
    level.Clear();
    // The elements and the bar sit below the level group, so all three pointers are dropped
    // together once it is removed.
    if (ObjectTreeNode* old = level.m_pLevelGroup) {
        game.m_pGameGroup->RemoveChild(old, true);
        level.m_pLevelGroup = level.m_pElements = level.m_pBar = nullptr;
    }
    // Ids start over for each experiment, so they do not depend on what was built before it.
    live->GetObjectManager()->ResetIds();
    // Hand-written text has no 3DO blocks: create mode clones each element from its template.
    M3DOMScripter* scripter = world_->scene->GetScripter();
    const bool read = scripter->AddScriptMOs(game.m_pGameGroup, source.level.c_str(),
                                             source.level.c_str() + source.level.size(), 1);
    // The order of the tests matters: the group pointers are followed only after the text was read
    // and BindGroups succeeded. The parent checks then refuse groups nested at the wrong depth.
    if (!read || !level.BindGroups() || level.m_pLevelGroup->GetParent() != game.m_pGameGroup ||
        level.m_pElements->GetParent() != level.m_pLevelGroup ||
        level.m_pBar->GetParent() != level.m_pLevelGroup) {
        *error = source.path +
                 ": the level block does not read as level, level_elements and "
                 "level_bar below mo_game";
        return false;
    }
    // Entries of the bar only have to name a template; the elements of the machine below must also
    // have received its content.
    for (ObjectTreeNode* entry : level_nodes::ChildrenOf(level.m_pBar)) {
        if (world_->scene->GetTemplateTree()->Find(entry->GetName()) == nullptr) {
            *error = source.path + ": the parts bar holds " + entry->GetName() +
                     ", which is no template";
            return false;
        }
    }
    // An element whose name matches no template gets nothing cloned into it, which shows as a node
    // with neither objects nor children.
    for (ObjectTreeNode* element : level_nodes::ChildrenOf(level.m_pElements)) {
        if (element->GetObjectCount() == 0 && element->GetChildCount() == 0) {
            *error = source.path + ": the machine holds " + element->GetName() +
                     ", which is no template";
            return false;
        }
    }
    // CONNECTED_TO names the element to bring this one to; the writer saves it from the link.
    for (ObjectTreeNode* element : level_nodes::ChildrenOf(level.m_pElements)) {
        // A negative value means no link. The links are resolved after the whole block is read, so
        // an element can name one that comes later.
        if (element->connectedTo < 0) {
            continue;
        }
        element->linkedMO = level.m_pElements->GetChild(element->connectedTo);
        if (element->linkedMO == nullptr || element->linkedMO == element) {
            *error = source.path + ": " + element->GetName() + " has CONNECTED_TO " +
                     std::to_string(element->connectedTo) + ", which is no other element";
            return false;
        }
    }
    // World positions have to be current before connections are made: PlugInto places a plug from
    // the tag's worldPosition.
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->UpdateAll();
    level.InitElements(level.m_pElements->GetChildren());
    return true;
}

// Hangs a clone of the plug template on the element that owns the tag, at the tag's place. Without
// a template, a node or a clone it returns quietly, and the link made by Connect stands without a
// plug.
void CampaignBuilder::PlugInto(Tag* tag) {
    CZORGame& game = *world_->game;
    ObjectTreeNode* node = level_nodes::NodeOf(tag);
    ObjectTreeNode* plug =
        game.m_pPlugTemplate != nullptr && node != nullptr
            ? world_->scene->CloneNode(game.m_pPlugTemplate, world_->scene->GetLiveTree())
            : nullptr;
    if (plug == nullptr) {
        return;
    }
    plug->usesPosRel = 1;
    // The offset from the element: a tag at x = 12 on an element at x = 10 puts the plug at 2.
    plug->posRel = tag->worldPosition - node->pos;
    // A child that was accepted belongs to the node; a refused one still belongs to this method
    // and is deleted here.
    if (!node->AddChild(plug)) {
        delete plug;
        return;
    }
    tag->second.Set(TagAttachmentKind::kPlugNode, plug);
}

// Finds and checks both tags before it changes anything, so a refused connection leaves no
// half-made link. The ends go through one loop to get the same checks and messages.
bool CampaignBuilder::Connect(const CampaignSource& source, const CampaignConnection& connection,
                              std::string* error) {
    CZORLevel& level = *world_->game->m_pLevel;
    Tag* tags[2] = {nullptr, nullptr};
    const CampaignEnd* ends[2] = {&connection.from, &connection.to};
    for (int i = 0; i < 2; ++i) {
        const ObjectTreeNode* element = level.m_pElements->GetChild(ends[i]->index);
        if (element == nullptr) {
            *error = Where(source, connection.line) + "the machine has no element E" +
                     std::to_string(ends[i]->index);
            return false;
        }
        tags[i] = FindNamedTag(element, ends[i]->tag);
        if (tags[i] == nullptr) {
            *error = Where(source, connection.line) + element->GetName() + " (E" +
                     std::to_string(ends[i]->index) + ") has no tag " + ends[i]->tag;
            return false;
        }
    }
    // Categories are compared by pointer, so once they are equal, testing the kind of the first
    // covers both. A tag that has a partner is already taken.
    if (tags[0]->category != tags[1]->category || !IsConnectionKind(tags[0]->category) ||
        tags[0]->partner != nullptr || tags[1]->partner != nullptr) {
        *error = Where(source, connection.line) +
                 "the two tags are no free pair of power, belt or rope tags";
        return false;
    }
    LinkTags(*tags[0], *tags[1]);
    // Counted per end, not per connection: three connections add 6.
    level.m_nLinkCount += 2;
    // Belts and ropes are linked without plugs; just the power cable gets one at each end.
    if (tags[0]->category->type == kTagTypePower) {
        PlugInto(tags[0]);
        PlugInto(tags[1]);
    }
    // Gives the new plugs their world transforms before the next connection or the save.
    world_->scene->GetLiveTree()->UpdateTransforms(nullptr);
    return true;
}

// Reads the level, links the connections in source order and saves the result into a record. The
// first error ends the build with data untouched, and the next call starts by clearing what was
// left.
bool CampaignBuilder::Build(const CampaignSource& source, std::vector<uint8_t>* data,
                            std::string* error) {
    if (!ReadLevel(source, error)) {
        return false;
    }
    for (const CampaignConnection& connection : source.connections) {
        if (!Connect(source, connection, error)) {
            return false;
        }
    }
    CZORGame& game = *world_->game;
    CZORLevel& level = *game.m_pLevel;
    // Task and time are set after ReadLevel, because that method clears the level first.
    level.m_strTask.SetText(source.task.c_str());
    level.m_nTimeValue = source.time;
    ExperimentRecord record(&game.m_Scrambler);
    if (level.Save(&record) == 0) {
        *error = source.path + ": the record writer failed";
        return false;
    }
    // Copies the bytes out, since the record is local and ends with this call.
    data->assign(record.GetData(), record.GetData() + record.GetSize());
    level.Clear();
    return true;
}
