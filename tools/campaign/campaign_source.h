#pragma once

// The campaign's sources (content/campaign): one experiment source "NN_<slug>.exp" and one
// solution "NN_<slug>.sol" per experiment, read into plain values. The format is described in
// tools/campaignbuild.cpp. The builder tool and the replay test read them with the same code.
//
//     std::string error;
//     for (const std::string& path : ListExperimentSources("content/campaign")) {
//         CampaignSource source;
//         CampaignSolution solution;
//         if (!ReadExperimentSource(path, &source, &error) ||
//             !ReadSolution(SolutionPathOf(path), &solution, &error)) { ... error names the line }
//     }

#include <cstdint>
#include <string>
#include <vector>

// One end of a connection: an element of the machine (E<n>, among "level_elements" as the level
// block lists them) or a part the solution places (P<n>, in the order of its PART lines), and the
// name of a tag in that element's subtree.
struct CampaignEnd {
    bool part = false;
    int32_t index = 0;
    std::string tag;
};

struct CampaignConnection {
    CampaignEnd from;
    CampaignEnd to;
    int32_t line = 0;  // of the source, for messages
};

struct CampaignSource {
    std::string path;
    std::string name;
    int32_t time = 0;
    std::string task;
    std::string level;  // the "level" block's text, from its name line to its closing brace
    std::vector<CampaignConnection> connections;
};

struct CampaignPart {
    std::string templateName;
    float x = 0.0f;
    float y = 0.0f;
    int32_t turns = 0;  // the player's turns of the held part, positive counter-clockwise
    bool flip = false;
    int32_t line = 0;
};

struct CampaignSolution {
    std::string path;
    std::vector<CampaignPart> parts;
    std::vector<CampaignConnection> connections;
};

// The longest record name (the experiment names of the game's name field).
inline constexpr size_t kCampaignNameLength = 24;

// The ".exp" files of the folder, sorted by name (the campaign's order); empty when none or the
// folder cannot be read.
std::vector<std::string> ListExperimentSources(const std::string& folder);
// The solution that belongs to the experiment source (".exp" replaced by ".sol").
std::string SolutionPathOf(const std::string& sourcePath);
// The experiment's number and slug: the file name without folder and extension.
std::string ExperimentStem(const std::string& sourcePath);

// False with error ("file:line: what") when the file cannot be read or breaks the format.
bool ReadExperimentSource(const std::string& path, CampaignSource* out, std::string* error);
bool ReadSolution(const std::string& path, CampaignSolution* out, std::string* error);
