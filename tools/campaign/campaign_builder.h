#pragma once

// The campaign laboratory made through the game's own code, headless: the element templates and
// the laboratory of the runtime data tree in the working folder are read into a scene world on
// the recording device, with a game controller over a quiet host; each experiment's level block
// is read below "mo_game", its own connections are linked (a plug in each end of a cable, as the
// connect tool leaves them), and the game's record writer saves it.
//
//     CampaignBuilder builder;                      // in the tree's folder
//     std::string error;
//     if (!builder.Load(&error)) { ... }
//     CampaignSource source;                        // tools/campaign/campaign_source.h
//     ReadExperimentSource(path, &source, &error);
//     std::vector<uint8_t> data;
//     if (!builder.Build(source, &data, &error)) { ... error names the experiment }
//     WriteCampaignLab("data/labs/campaign.pwl", {{source.name, data}}, &error);

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/campaign/campaign_source.h"

class ObjectTreeNode;
struct Tag;

// The tag of that exact name in the element's subtree, depth first (its own objects, then its
// children); null when none.
Tag* FindNamedTag(const ObjectTreeNode* element, const std::string& name);

// One record of the laboratory: the experiment's name and the record's data.
struct CampaignRecord {
    std::string name;
    std::vector<uint8_t> data;
};

// Writes the laboratory at path (folder, name and ".pwl"): the header owner = the access word,
// version "V1.01", format "0.01", scrambled with the laboratory key; the records in order, the
// first unlocked (type 1), the others locked. False with error when it cannot be written.
bool WriteCampaignLab(const std::string& path, const std::vector<CampaignRecord>& records,
                      std::string* error);

class CampaignBuilder {
public:
    CampaignBuilder();
    ~CampaignBuilder();
    CampaignBuilder(const CampaignBuilder&) = delete;
    CampaignBuilder& operator=(const CampaignBuilder&) = delete;

    // Reads the graphics, the shaders and the element templates of the tree in the working
    // folder. False with error when they cannot be read.
    bool Load(std::string* error);
    // The experiment's record data as the game's record writer saves it. False with error
    // (naming the source and the line) when the level block cannot be read, an element or a
    // tag of a connection is missing, or the writer fails.
    bool Build(const CampaignSource& source, std::vector<uint8_t>* data, std::string* error);

private:
    struct World;
    bool ReadLevel(const CampaignSource& source, std::string* error);
    bool Connect(const CampaignSource& source, const CampaignConnection& connection,
                 std::string* error);
    void PlugInto(Tag* tag);

    std::unique_ptr<World> world_;
};
