#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

    // The experiment record (zor_level_record.cpp: writing, links and plugs;
    // zor_level_restore.cpp: Restore and the operations on it). A record's data is, little-endian:
    //   u32 S, the LZW stream of the scene text of "level" with its terminating zero;
    //   u32 K, K / 20 link records (i32 object A, i32 tag of A, i32 object B, i32 tag of B,
    //          f32 unlocked flag of B's connection, 0.0 without one);
    //   u32 T, the task text with its terminating zero;
    //   i32 the time value (seconds);
    // 16 + S + K + T bytes in all. The scene text names every field of every node (the
    // all-fields form of the object-script writer), since it is read back in modify mode.
    // Writes the experiment into the record; the size of its data, 0 on failure (the record's
    // earlier data then stays as it was).
    uint32_t Save(ExperimentRecord* record);
    // Rebuilds the experiment from the record; non-zero on success. A record whose lengths,
    // stream or scene text are damaged is refused (0, logged) before anything changes; bad link
    // records and plugs inside a good one are skipped. A text without the three groups leaves
    // them made empty under "mo_game" (0). A run in progress is ended first.
    int32_t Restore(ExperimentRecord* record);
    // Restore with the sounds stopped and the record made the laboratory's current one; on
    // success the level takes the record's name, the ticker says "'name' loaded", bChanged is
    // cleared and the level start time becomes the game time.
    int32_t LoadCurrent(ExperimentRecord* record);
    // Saves the experiment (as prepared, in play mode) into the laboratory's current record
    // (one named after the level is made when there is none) and the laboratory through the
    // host, each reported on the ticker; bChanged and new are cleared only when both succeed.
    void SaveToLab();
    // An empty experiment named by "new_experiment", not in the laboratory yet.
    void NewExperiment();
    // Removes and deletes the bar entry's board (its last object, "to_level_bar_board").
    void DetachBarBoard(ObjectTreeNode* entry);
    // Puts every "tmo_power_plug" below the node (depth first) into the power tag of
    // "level_elements" its VALF counts to; a VALF that names no free power tag is skipped.
    void RelinkPlugs(ObjectTreeNode* node);
    // Numbers, from counter up, the objects of the subtree (own objects first, then children)
    // that have a linked tag; counter ends past the last number given.
    static void NumberLinkedObjects(ObjectTreeNode* node, int32_t* counter);
    // The link block of the numbered objects into out (replaced); its length in bytes.
    uint32_t WriteLinks(std::vector<uint8_t>* out) const;
    // Links tag A to tag B for every good record of the block (both sides must come, and name
    // tags of one category); B's link value from the record. The number of links made.
    int32_t ReadLinks(const uint8_t* buffer, uint32_t length);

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

    // Record steps (zor_level_record.cpp, zor_level_restore.cpp).
    // The power tags of "level_elements" in subtree order: the plugs' VALF counts over them.
    std::vector<Tag*> PowerTags() const;
    // Every plug that sits in a power tag gets that tag's index as its VALF.
    void NumberPlugs();
    // Every element's CONNECTED_TO becomes its linked MO's index in "level_elements" (-1 none).
    void NumberLinkedMOs();
    void RelinkPlugsBelow(ObjectTreeNode* node, const std::vector<Tag*>& tags);
    // A run in progress ends: every body out of the physics world, running 0.
    void EndRun();
    // The old level group out of "mo_game" and deleted; the group pointers null.
    void DeleteLevelGroup();
    // The scene text read below "mo_game" in modify mode; false when the reader failed.
    bool ReadScene(const char* text, uint32_t length);
    // Makes each of the three groups that the text did not bring, empty, and binds them.
    void MakeMissingGroups();
    // After the scene: the bar arranged, links, connections, plugs, initial state, targets and
    // fuses, task, time and part counts.
    void RebuildFromScene(const uint8_t* links, uint32_t linkLength, const char* task,
                          uint32_t taskLength, int32_t timeValue);
    void RestoreLinkedMOs();
    void MakeFuses();
    // The string table's text of the key (the key itself when it has none).
    const char* Text(const char* key) const;
    // The ticker line "'name' text of key".
    void Report(const char* name, const char* key) const;
    void AddTickerText(const char* key) const;
    // One error line in the live tree's log.
    void LogRecord(const char* format, ...) const __attribute__((format(printf, 2, 3)));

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
