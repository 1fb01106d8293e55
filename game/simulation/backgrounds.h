#pragma once

// The eight background walls of an experiment: the element templates cloned below
// "mo_background", with the caption keys the level-property dialog shows them by. The kind is
// the dialog's choice index and the experiment's SetBackground argument.

#include <cstdint>

struct BackgroundKind {
    const char* templateName;
    const char* captionKey;
};

inline constexpr uint32_t kBackgroundKindCount = 8;
inline constexpr BackgroundKind kBackgroundKinds[kBackgroundKindCount] = {
    {"tmo_background_bricks", "Brick"},      {"tmo_background_concrete", "Sandstone"},
    {"tmo_background_paper", "Scale_paper"}, {"tmo_background_wall_paper", "Wall_paper"},
    {"tmo_background_metal", "Metal"},       {"tmo_background_schist", "Granite"},
    {"tmo_background_cork", "Cork"},         {"tmo_background_pool", "Bathroom"},
};

// The order the B key steps through them (by kind), from the last back to the first.
inline constexpr uint32_t kBackgroundStepOrder[kBackgroundKindCount] = {1, 0, 2, 4, 3, 5, 6, 7};

// The kind of the template name (exact comparison); -1 for a name of no background.
int32_t BackgroundKindOf(const char* templateName);
// The kind after this one in the stepping order; -1 for a kind outside 0 to 7.
int32_t NextBackgroundKind(int32_t kind);
