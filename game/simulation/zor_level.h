#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/lab_archive.h"
#include "engine/core/mirn_string.h"
#include "platform/d3dx/d3dx_types.h"

class CZORGame;
class Fuse;
class ObjectTreeNode;
class PtrList;
class Shader;
struct Connection;
struct Tag;

// Room for the experiment name: a record's name has at most 79 characters.
inline constexpr size_t kLevelNameSize = 131;
// The time allowance of a new experiment, in seconds.
inline constexpr int32_t kNewLevelTimeValue = 100;
// The table area every fuze of the held parts must lie in.
inline constexpr float kFuzeAreaMinX = -4.56f;
inline constexpr float kFuzeAreaMinY = -2.22f;
inline constexpr float kFuzeAreaMaxX = 2.94f;
inline constexpr float kFuzeAreaMaxY = 3.4f;

// What a disconnection or removal of connections found: belts, power cables and ropes.
struct ConnectionCounts {
    int32_t belts = 0;
    int32_t cables = 0;
    int32_t ropes = 0;
};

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

    // Connections (zor_level_connections.cpp).
    // A new connection from A to B in both tags' first attachment, unlocked by B's link value
    // (truncated); null, and nothing changed, when either tag has no category or A already
    // holds a connection.
    Connection* ConnectTags(Tag* a, Tag* b, Shader* shader);
    // After a restore: a connection for every linked pair of connection tags of the live tree,
    // with the look of its kind; then the shapes renewed twice and the cables let sag for 100
    // steps of 0.01 s. The number of linked connection tags visited (two per pair).
    int32_t RestoreConnections();

    // Fuzes (zor_level_fuzes.cpp).
    // Renews the path of every "tmo_fuze" of the list (ObjectTreeNode*) that has a fuse: a
    // point per child, one more at the cursor for the fuze being laid, inner tangents 0.3 x
    // (next - previous). Run after every restore, after every edit that moves a fuze or one of
    // its points, and each frame for the fuze being laid, so that the rules never depend on
    // drawing.
    void RefreshFuzePaths(const PtrList* list);
    // The smallest and largest x and y of the path sampled every 0.05 length units (z 0);
    // (9999, 9999) and (-9999, -9999) for a path without length.
    static void FuzeBounds(Fuse* fuse, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum);
    // 1 when every "tmo_fuze" of the list (ObjectTreeNode*) with a fuse lies inside the table
    // area, else 0.
    static int32_t FuzesInsideArea(const PtrList* list);

    // Heat (zor_level_fuzes.cpp until the heat rules fill it).
    // A hot point of the strength at the point, given off by the source element.
    void HeatPoint(ObjectTreeNode* source, const D3DXVECTOR3& point, float strength);
    // Told of every hot point before it acts (tests watch the fuzes through it); may be empty.
    std::function<void(ObjectTreeNode*, const D3DXVECTOR3&, float)> m_HeatPointWatcher;

    // Deletion and disconnection (element_deletion.cpp). Every link taken apart lowers the link
    // count by 2; a power link also deletes the plug nodes of both ends.
    // Takes the connection apart when its from-tag has a partner; the counts say its kind (all
    // 0 when the from-tag was free).
    ConnectionCounts Disconnect(Connection* connection);
    // Takes apart every belt, cable and rope at the elements below the group, counting them,
    // then unlinks every other tag of those elements without counting.
    ConnectionCounts RemoveConnections(ObjectTreeNode* group);
    // Deletes the element, a child of the group, with everything bound to it; elements of the
    // group that target it lose their target.
    void DeleteElement(ObjectTreeNode* group, ObjectTreeNode* element);
    // Deletes every child of the group the same way.
    void DeleteElements(ObjectTreeNode* group);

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

    // Deletion steps (element_deletion.cpp).
    // Takes the tag's link apart: plugs of a power link deleted, partners cleared, the
    // connection record removed, first attachments cleared, link count -2.
    void TakeApart(Tag* tag);
    // Takes apart every linked tag of the kind in the subtree; how many were.
    int32_t TakeApartKind(ObjectTreeNode* subtree, uint8_t kind);
    // The effects, cones, wind pairs, cloths, fuses and brick effects bound to the subtree.
    void FreeBoundThings(ObjectTreeNode* subtree);
    // Every element of the group that targets the element loses its target.
    void ClearTargetsOf(ObjectTreeNode* group, const ObjectTreeNode* element);
    // Connections taken apart (254, 255, 253), the other links unlinked, the bodies out of the
    // physics world: the subtree can then go.
    void Detach(ObjectTreeNode* subtree);
    void UnlinkSubtree(ObjectTreeNode* subtree);
    void RemoveBodies(const ObjectTreeNode* subtree);
    // Detached and deleted from its parent.
    void DeleteNode(ObjectTreeNode* node);
};
