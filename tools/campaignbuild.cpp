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
//   PART tmo_board 0.4 -1.2 ROT 0.3927    ... turned about z by that angle (radians)
//   PART tmo_board 0.4 -1.2 ROT 0.3927 FLIP   ... and mirrored
//   CONNECT P0.Power01 E3.Power02         a connection the player draws with the connect tool
//
// The parts placed are numbered P0, P1, ... in the order of their PART lines. A connection end
// is an element (E<n> of the machine, P<n> of the parts) and a tag name; the tag is the first of
// that name in the element's subtree, depth first (its own objects, then its children). The
// kind of connection (power cable, drive belt, rope) is the tags' category; a cable or a belt
// needs its dummy ("tmo_power_plug_dummy", "tmo_belt_dummy", "tmo_rope_dummy") in the parts bar
// when the player draws it.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    if (argc != 4) {
        std::fprintf(stderr, "usage: campaignbuild TREE_FOLDER SOURCE_FOLDER OUTPUT.pwl\n");
        return 2;
    }
    std::fprintf(stderr, "campaignbuild: not built yet\n");
    return 1;
}
