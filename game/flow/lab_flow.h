#pragma once

// What the controller's laboratory files (zor_game_lab.cpp, zor_game_naming.cpp,
// zor_game_exchange.cpp) share: the two laboratories' names, the experiment choice's list and
// the ticker's formatted lines. Inside game/flow only.

#include <cstdint>

#include "engine/core/ptr_list.h"

class CMirnListBox;
class CZORGame;
class ExperimentRecord;

// The defaults of "LabNameGame" and "LabNameEditor", also what a refused name falls back to.
inline constexpr char kDefaultLabNameGame[] = "mirn";
inline constexpr char kDefaultLabNameEditor[] = "Mein Labor";

// The settings of the running Game (their defaults without one).
const char* GameLabName();
const char* EditorLabName();

// The list (child 3) of the experiment choice, null without the Game or the list.
CMirnListBox* ExperimentList();
// The record an item of that list carries, null for a null item.
ExperimentRecord* RecordOfItem(const CMirnListBox* list, PtrListPos item);

// One formatted line on the controller's ticker (through its host).
void AddTickerLine(const CZORGame& game, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
