// campaignbuild: builds the campaign laboratory from the experiment sources, through the game's
// own code: the element templates and the laboratory of a runtime data tree are read into a
// scene world, each experiment's level block is read below "mo_game", its connections are made
// with the connect tool, and the game's record writer saves it. The laboratory gets the header
// that gives the certificates (owner = the access word, version "V1.01", format "0.01"), the
// records in file-name order, the first one unlocked.
//
//   campaignbuild TREE_FOLDER SOURCE_FOLDER OUTPUT.pwl
//
// TREE_FOLDER is a built runtime data tree (scripts/elements/elements.msc, the graphics and
// shader scripts); SOURCE_FOLDER holds the experiments (content/campaign). The keys and the
// access word are the shared settings (engine/core/keys.h). Exit status 0 when the laboratory
// was written, 1 when an experiment could not be built (named on stderr), 2 for a wrong
// command line.
//
// The campaign's format
// ---------------------
// SOURCE_FOLDER holds one experiment source "NN_<slug>.exp" and one solution "NN_<slug>.sol" per
// experiment; NN (01, 02, ...) is the place in the campaign, and the records follow the sorted
// file names. Both are plain ASCII text, one statement a line; "//" starts a comment line, blank
// lines are skipped; numbers are decimal ("0.5", "-1.25").
//
// The experiment source, statements in this order:
//
//   NAME Into the bucket          the record's name (at most 24 characters, the name set)
//   TIME 60                       the time allowance in seconds
//   TASK Bring the ball into ...  the task text; several TASK lines join with a space
//   level                         the experiment scene: the "level" block as the object-script
//   {                             reader reads it in create mode (no 3DO blocks): the
//     mo_background { ... }       background, "level_elements" (BKS 3) with the machine's
//     level_elements { ... }      elements (POS, ROT, GOAL 1, CONNECTED_TO n, UNLOCKED 1,
//     level_bar { ... }           VALF ...) and "level_bar" (BKS 6) with the parts the player
//   }                             gets (each entry a template block with its COUNT)
//   CONNECT E0.Power01 E2.Power01 zero or more: the experiment's own cables, belts and ropes
//
// The level block runs from the line "level" to its matching closing brace. Inside it the
// elements of "level_elements" are numbered E0, E1, ... in the order they stand there; CONNECTED_TO
// takes that number (without the "E"). Elements are FIXED in play unless UNLOCKED 1.
//
// The solution: the parts the player places and the connections the player makes, in order.
//
//   PART tmo_board 0.4 -1.2               a part from the parts bar, placed at x, y (z 0)
//   PART tmo_board 0.4 -1.2 TURN -2       ... turned first as the player turns a held part:
//                                         n turns (each its template's step, pi/16 for most;
//                                         positive counter-clockwise)
//   PART tmo_board 0.4 -1.2 TURN 3 FLIP   ... and then mirrored
//   CONNECT P0.Power01 E3.Power02         a connection the player draws with the connect tool
//
// The position is where the part's origin lands. A part whose template snaps (TAGSNAP) is then
// picked up and put down once where it lies, so that it snaps as the player's would.
// The parts placed are numbered P0, P1, ... in the order of their PART lines. A connection end
// is an element (E<n> of the machine, P<n> of the parts) and a tag name; the tag is the first of
// that name in the element's subtree, depth first (its own objects, then its children). The
// kind of connection (power cable, drive belt, rope) is the tags' category; a cable or a belt
// needs its dummy ("tmo_power_plug_dummy", "tmo_belt_dummy", "tmo_rope_dummy") in the parts bar
// when the player draws it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/campaign/campaign_builder.h"
#include "tools/campaign/campaign_source.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: campaignbuild TREE_FOLDER SOURCE_FOLDER OUTPUT.pwl\n");
    return 2;
}

int Fail(const std::string& error) {
    std::fprintf(stderr, "campaignbuild: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return Usage();
    }
    std::error_code code;
    const std::string sources = std::filesystem::absolute(argv[2], code).string();
    const std::string output = std::filesystem::absolute(argv[3], code).string();
    if (code) {
        return Usage();
    }
    std::vector<CampaignSource> experiments;
    std::string error;
    for (const std::string& path : ListExperimentSources(sources)) {
        CampaignSource source;
        if (!ReadExperimentSource(path, &source, &error)) {
            return Fail(error);
        }
        experiments.push_back(source);
    }
    if (experiments.empty()) {
        return Fail(sources + " holds no experiment (NN_<slug>.exp)");
    }
    if (chdir(argv[1]) != 0) {
        return Fail(std::string("cannot enter the tree ") + argv[1]);
    }
    CampaignBuilder builder;
    if (!builder.Load(&error)) {
        return Fail(error);
    }
    std::vector<CampaignRecord> records;
    for (const CampaignSource& source : experiments) {
        CampaignRecord record{source.name, {}};
        if (!builder.Build(source, &record.data, &error)) {
            return Fail(error);
        }
        records.push_back(std::move(record));
    }
    if (!WriteCampaignLab(output, records, &error)) {
        return Fail(error);
    }
    std::printf("campaignbuild: %zu experiments in %s\n", records.size(), output.c_str());
    return 0;
}
