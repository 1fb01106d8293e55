#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/lab_archive.h"
#include "engine/core/mirn_string.h"

class CZORGame;
class ObjectTreeNode;
class PtrList;

// Room for the experiment name: a record's name has at most 79 characters.
inline constexpr size_t kLevelNameSize = 131;
// The time allowance of a new experiment, in seconds.
inline constexpr int32_t kNewLevelTimeValue = 100;

// The experiment open in the laboratory, in play and in the editor alike. Exactly one exists;
// the game controller creates it and deletes it. It does not own the elements: they are nodes of
// the live tree, held through three groups that every restore rebuilds and BindGroups finds
// again:
//   "level"           the experiment's scene (written and read as a whole),
//   "level_elements"  the placed elements, the machine on the table,
//   "level_bar"       the parts bar, one entry per part kind with its COUNT left.
// The fields are read and written directly by the rules, the game flow and the dialogs.
class CZORLevel {
public:
    // Every number and flag 0, name and task text empty, both records made with the game
    // controller's scrambler.
    explicit CZORLevel(CZORGame* owner);
    ~CZORLevel();
    CZORLevel(const CZORLevel&) = delete;
    CZORLevel& operator=(const CZORLevel&) = delete;

    // Groups (zor_level.cpp).
    // Looks the three groups up again by exact name in the live tree; false, with a log line
    // naming the first one missing, when one is not there (the pointers are then all null).
    bool BindGroups();

    // Element state (zor_level_init.cpp).
    // The initial state of every element of the list (ObjectTreeNode*): the unscaled-POSREL
    // flag, then by name the looks, effects, cones, wind pairs and flag cloths the element
    // needs, each made once (an element that already holds one keeps it). Last, the link value
    // of every connection tag of "level_elements" goes back to 0; the lock words stay, so that
    // a rearranged bar in play mode keeps the experiment's locked connections locked.
    void InitElements(const PtrList* list);

    // Physical set-up (zor_level_physics.cpp).
    // Brings the live tree's transforms, world matrices and tags up to date (no glide), then
    // gives every element of "level_elements" its bodies and the set-up of the first row of the
    // template table that matches its name: surface values, state words, force fields, pins and
    // the axles of its moving parts. An element that matches no row gets no body. A part of a
    // row that names a child, tag or cone the element lacks is skipped with one log line naming
    // the element and the part; the rest of the element is set up as usual.
    void SetupPhysics();

    CZORGame* m_pGame;
    ObjectTreeNode* m_pLevelGroup = nullptr;  // "level"
    ObjectTreeNode* m_pElements = nullptr;    // "level_elements"
    ObjectTreeNode* m_pBar = nullptr;         // "level_bar"
    // Tag links in the machine, counted from each side (two per linked pair).
    int32_t m_nLinkCount = 0;
    uint8_t m_bRunning = 0;  // 1 while the simulation runs
    char m_szName[kLevelNameSize] = {};
    // Written when a run starts, read back when it stops.
    std::unique_ptr<ExperimentRecord> m_pSnapshot;
    // The experiment as it was prepared for play: reset and play-mode saves read it back.
    std::unique_ptr<ExperimentRecord> m_pPrepared;
    int32_t m_nGoalCount = 0;
    int32_t m_nGoalsReached = 0;
    CMirnString m_strTask{""};  // the task shown to the player
    double m_dTimeLeft = 0.0;   // seconds; counted down in play mode
    // The time allowance as the record stores it (seconds); a solved campaign experiment keeps
    // the whole seconds left.
    int32_t m_nTimeValue = 0;
    int32_t m_nPartBonus = 0;      // 50 per part left in the bar
    int32_t m_nTimeAllowance = 0;  // the time value as restored; divides the result-sound index
    uint8_t bCompleted = 0;        // solved: no goal counts any more
    uint8_t m_nLevelCompletedTries = 0;  // the solution has been scored once
    uint8_t bChanged = 0;                // edited since loaded or saved
    uint8_t m_bNew = 0;                  // made by NewExperiment and never saved
    // Set while the rule pass handles an element that offered heat to a fuze.
    uint8_t m_bFuzeTouched = 0;

private:
    // One element's initial state by its name (zor_level_init.cpp).
    void InitElement(ObjectTreeNode* element);
    // A flag element's cloth at its "Flag" tag, settled by 200 steps of 0.01 s.
    void InitFlag(ObjectTreeNode* element);
    void ResetConnectionLinkValues();
};
