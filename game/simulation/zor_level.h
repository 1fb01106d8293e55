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
class ClipPlaneSet;
class EmitterCone;
class Fuse;
class Object3D;
class ObjectTreeNode;
class PtrList;
class Shader;
struct Connection;
struct Tag;
struct WindPair;

// Room for the experiment name: a record's name has at most 79 characters.
inline constexpr size_t kLevelNameSize = 131;
// The time allowance of a new experiment, in seconds.
inline constexpr int32_t kNewLevelTimeValue = 100;
// The kinds of goal an element reports: its own GOAL, or reaching its linked MO.
inline constexpr int32_t kGoalOwn = 0;
inline constexpr int32_t kGoalLinked = 1;
// The part bonus per part left in the bar.
inline constexpr int32_t kPartBonus = 50;
// Bar entries with this VALB bit are no parts (they are neither counted nor scored).
inline constexpr uint8_t kValBNoPart = 4;
// Fuze paths are sampled this often (length units); a sample this near a point is on it.
inline constexpr float kFuzeSampleStep = 0.05f;
// A connection is picked below this squared distance (about 0.0707).
inline constexpr float kPickConnectionBound = 0.005f;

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

    // Bookkeeping queries (zor_level_queries.cpp).
    // The sum of COUNT over the children of the group that are counted as parts (VALB bit of
    // value 4 clear) and, with a name, are named so (contain it, by fragment).
    int32_t CountParts(const ObjectTreeNode* group, const char* name, bool byFragment) const;
    // CountParts over the machine and the bar, and over the held parts while they were taken
    // from the machine.
    int32_t CountElementsNamed(const char* name, bool byFragment) const;
    // Every element of the machine without UNLOCKED becomes FIXED and locks its linked
    // connection tags (lock word 1).
    void FixLockedElements();
    // Hides every "tmo_zone" (every "tmo_arrow") of the machine.
    void HideZones();
    void HideArrows();
    // The first "tmo_fuze" child of the group, not FIXED, whose path passes within 0.05 of the
    // point (three-dimensional distance); null when none does.
    ObjectTreeNode* FindFuzeNear(ObjectTreeNode* group, const D3DXVECTOR3& p) const;
    // The drawn connection nearest to the point in x and y, by the squared distance to its
    // polyline below kPickConnectionBound (the first of equals); null when none is that near.
    Connection* PickConnection(const D3DXVECTOR3& p) const;
    // Whether a sample of the fuse's path (every 0.05 of its length, from 0 while below the
    // length) passes the test; false without a fuse.
    static bool AnyFuzeSample(Fuse* fuse, const std::function<bool(const D3DXVECTOR3&)>& test);

    // Goals and score (zor_level_goals.cpp).
    // The goals of the machine: one per GOAL and one per linked MO. Clears every reached flag;
    // the caller keeps the number as the goal count.
    int32_t CountGoals();
    // Reports the element's goal of the kind (kGoalOwn, kGoalLinked) once per run; the last
    // goal (or force) solves the experiment, and in the campaign scores it once per start,
    // opens the level-done dialog, unlocks the next record and saves the campaign laboratory.
    // 1 when this call counted a goal, else 0 (also for a forced solution without a count).
    int32_t GoalReached(ObjectTreeNode* element, int32_t kind, uint32_t force);

    // The parts bar (zor_level_bar.cpp).
    // Rebuilds the bar: fuzes become fuze dummies, equal entries merge (COUNT + 1 each), every
    // entry is cloned fresh from "element_bars" (an entry whose template or category group is
    // missing stays as it is, with a log line), sorted by category and name, and laid out from
    // y 0 down in steps of 0.9, centred, each with a board behind it; then the bar's elements
    // get their initial state.
    void ArrangeBar();
    // Hands connection parts back: the plug, belt and rope dummy entries rise by the counts; a
    // missing entry is cloned from its template with the template's COUNT + count - 1.
    void AddDummiesToBar(uint32_t belts, uint32_t plugs, uint32_t ropes);
    // One new entry of the template with COUNT 1, then the bar is arranged (editor).
    void AddTemplateToBar(const ObjectTreeNode* templateNode);

    // Clearing and preparing for play (zor_level_play.cpp).
    // Empties the experiment: the held parts dropped into the machine, the machine's
    // connections removed, machine and bar deleted, link count 0.
    void Clear();
    // Turns an edited experiment into one to be played: the selection cleared (through the
    // host) and dropped, the unlocked elements moved into the bar, the connections of the bar's
    // elements and the unlocked connections handed back as dummies, the bar arranged. The
    // number of elements and unlocked connections handed back.
    int32_t PrepareForPlay();

    // Editing, selection and snapping (zor_level_editing.cpp). The held parts are the children
    // of the game controller's "selection" node.
    // The held parts go to the end of the machine, whose free matching tags then link; the link
    // ends made are counted.
    void DropHeld();
    // Moves into the selection every movable element (BKS 1 owner, not FIXED, not below a
    // BKS 6 group, not held yet) with an active object of the node's subtree that the pick
    // volume hits.
    void CollectSelectable(ObjectTreeNode* selection, ObjectTreeNode* node,
                           const ClipPlaneSet* pick);
    // Moves into the selection every movable "tmo_fuze" of the machine with a path sample
    // strictly inside the rectangle of the two corners; how many were moved.
    int32_t CollectFuzesInRect(ObjectTreeNode* selection, const D3DXVECTOR3& a,
                               const D3DXVECTOR3& b);
    // The snap search for the held node: over the machine's TAGSNAP elements, the pipe or gear
    // tag nearest to a tag of the held node's subtree. The distance, kNoTagDistance (the outs
    // untouched) when nothing was found; the caller accepts below 0.2.
    float FindNearestTag(ObjectTreeNode** outElement, Object3D** outObject, Tag** outTag,
                         Object3D** outOwnObject, Tag** outOwnTag, ObjectTreeNode* held) const;
    // 1 when two held parts overlap (overlap class 3.0 excluded), else 0.
    int32_t CheckHeldOverlap() const;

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

    // Element animation (element_animation.cpp). Once per drawn frame, outside the fixed step:
    // while running the steam engines' linkages, the heat sources' flames and the governors'
    // arms, then the live tree's transforms without glide; always the candle, blowtorch and
    // cannon flames, the rocket's exhaust, the lamps' glow and the arrows' pulse (also of the
    // arrows held in "selection"); while not solved the part bonus from the bar. The steps take
    // their step lengths and clocks from the nodes, not from dt.
    void AnimateElements(double dt);
    // The rod and piston of a steam engine placed from its wheel's ROT z (crank 0.13, rod 0.47,
    // rod offset 0.46); nothing when a part is missing.
    static void MoveSteamEngineLinkage(ObjectTreeNode* engine);

    // The element rule pass (rule_pass.cpp). Called once per fixed step while the laboratory is
    // shown, running or not: the bar flames and the countdown always, the element loops only
    // while the simulation runs.
    void ApplyRules();
    // Sets the rule state byte of every element to value; with only -1 all of them, else only
    // those whose byte equals only.
    void ResetRuleState(uint8_t value, int32_t only);
    // Told of every rule the pass dispatches (its function's name), before it runs; may be
    // empty. Tests watch the dispatch through it.
    std::function<void(const char* rule, ObjectTreeNode* element)> m_RuleWatcher;

    // Starting and stopping a run (zor_level_run.cpp).
    // Stops a run (effects reset, the snapshot restored) or starts one: the experiment saved
    // into the snapshot and restored from it at once, so that the run begins from exactly what
    // its stop returns to, the plain links renewed, StartSimulation, the arrows hidden. In play
    // mode the zones are hidden after either. Running becomes the state reached: a start whose
    // save or restore fails leaves running 0, with a log line.
    void ToggleSimulation();
    // The start-of-run state of every element (goal count, emitters, fuze slots, wind, cones,
    // the valve handles, start values), then goals reached 0 and the physics world built.
    void StartSimulation();
    // Heat sources emit by their VALF; every other element loses its effects.
    void ResetEffects();
    // The pair's wind affector acts on the flame of every candle of the machine.
    void AttachWindToCandles(WindPair* pair);

    // After the physics steps (post_step_rules.cpp): the bodies' places copied back into the
    // elements, the goal zones checked and the rules that depend on where the bodies went.
    void PostStepRules();
    // Reports every zone other than the node that the node's subtree overlaps, then the
    // element's connection goal when its linked MO is a zone the node overlaps.
    void CheckGoalZones(ObjectTreeNode* element, ObjectTreeNode* node);
    // The node's POS x and y and ROT z from its body (POS z kept); a non-finite position or
    // angle is not copied. False when the node has no body.
    static bool SyncFromBody(ObjectTreeNode* node);

    // One entry of a section of the pass: an element name and the rule it runs (rule_pass.cpp).
    struct RuleMatch;

    // One looping sound owned by the element through its sound slot (state word): started when
    // it must run and the slot is -1 (the slot kept), stopped when it must not and the slot is
    // not -1 (the slot back to -1).
    void LoopSound(ObjectTreeNode* element, const char* key, bool run);
    // Whether a valve turned to angle a is closed against its handle's angle b.
    static bool IsValveClosed(float a, float b);

    // The rules of the pass, one per element kind and section. Each gets the element and its
    // first power tag (null when it has none); a rule does nothing when the element lacks a
    // part it names.
    // Heat and fire (heat_rules.cpp).
    void RuleTippingCandle(ObjectTreeNode* element, Tag* power);  // "tmo_candle_dyn", section A
    void RuleCandleHeat(ObjectTreeNode* element, Tag* power);     // contains "tmo_candle"
    void RuleBlowtorch(ObjectTreeNode* element, Tag* power);      // "tmo_heat_blowtorch"
    void RuleFlaskGas(ObjectTreeNode* element, Tag* power);       // "tmo_flask"
    void RuleBurningFuze(ObjectTreeNode* element, Tag* power);    // "tmo_fuze"
    // Steam (steam_rules.cpp).
    void RuleBoiler(ObjectTreeNode* element, Tag* power);         // "tmo_boiler", section B
    void RuleBoilerCooling(ObjectTreeNode* element, Tag* power);  // "tmo_boiler", section D
    // Electric power (power_rules.cpp).
    void RuleBattery(ObjectTreeNode* element, Tag* power);      // "tmo_power_battery"
    void RuleSwitchLever(ObjectTreeNode* element, Tag* power);  // "tmo_power_switch"
    void RuleMotor(ObjectTreeNode* element, Tag* power);        // "tmo_power_motor"
    void RuleBell(ObjectTreeNode* element, Tag* power);         // "tmo_power_bell"
    void RuleLightning(ObjectTreeNode* element, Tag* power);    // "tmo_power_lightning"
    void RuleAmperemeter(ObjectTreeNode* element, Tag* power);  // "tmo_power_amperemeter"
    // Wind and light (wind_rules.cpp).
    void RuleBellowsSqueeze(ObjectTreeNode* element, Tag* power);    // "tmo_wind_bellows", A
    void RuleWindField(ObjectTreeNode* element, Tag* power);         // windmill and bellows, B
    void RuleWindmillSpinDown(ObjectTreeNode* element, Tag* power);  // "tmo_windmill", D
    void RuleBeltFlag(ObjectTreeNode* element, Tag* power);          // "tmo_belt_flag"
    // "tmo_light_flower", "tmo_power_solarcell", "tmo_light_magnifier".
    void RuleLight(ObjectTreeNode* element, Tag* power);
    // Launches and explosions (launch_rules.cpp).
    void RuleCatapultRelease(ObjectTreeNode* element, Tag* power);  // "tmo_catapult"
    // "tmo_heat_cannon", "tmo_heat_rocket", "tmo_heat_dynamite": fuse, firing and flight.
    void RuleLaunchFuse(ObjectTreeNode* element, Tag* power);
    void RuleCrossbow(ObjectTreeNode* element, Tag* power);   // "tmo_rope_crossbow"
    void RuleC4Timer(ObjectTreeNode* element, Tag* power);    // "tmo_power_c4", section B
    void RuleC4Trigger(ObjectTreeNode* element, Tag* power);  // "tmo_power_c4", section C
    void RuleSpring(ObjectTreeNode* element, Tag* power);     // "tmo_spring"
    void RuleBalloon(ObjectTreeNode* element, Tag* power);    // "tmo_balloon": buoyancy, burst

    // Explosions (explosion_rules.cpp). Distances to the neighbours are measured in x and y.
    // Explodes the element once: its first object hidden, a charge's cable and plug gone (the
    // links stay), reported, its bodies out of the world, VALF and VALN 2; the blast at its
    // "Explode" (effect, a push of 50 within 2.0, "SOUND_FX_EXPLOSION"); within 1.0 of its POS
    // bricks are blown away (the wall reported when none is left), explosives lit at most 0.5 s
    // ago or never are armed to go off 0.5 s per unit of distance later, burning candles go out
    // and whole balloons burst. False, and nothing changed, when it had exploded before (VALN 2).
    bool Explode(ObjectTreeNode* element);

    // Cutting (cutting_rules.cpp): the scissors' edge from a to b, in x and y.
    // Every fuze whose path passes within 0.05 of the edge gets one burnt gap 0.1 long there
    // (none where it has burnt already) and is reported; true when a fuze was cut.
    bool CutFuzes(const D3DXVECTOR3& a, const D3DXVECTOR3& b);
    // Every drawn cable or rope (never a belt) whose polyline the edge crosses is cut: a cable
    // stops carrying power at once (both tags cut, value 0, the network walked again) and is
    // disconnected; a rope is removed with its chain, so what hung on it falls. True when one
    // was crossed.
    bool CutConnections(const D3DXVECTOR3& a, const D3DXVECTOR3& b);

    // Steam walks (steam_rules.cpp). The pressure lives in the tag values of the pipe tags
    // (category type 1); an element here is the BKS 1 node a pipe tag belongs to.
    // The places where steam can leave behind the element: 0 for a closed valve and a boiler,
    // 1 for a steam engine; else each free pipe tag counts 1 and each partner element still
    // untouched is marked visited (rule state 1) and counted in turn.
    int32_t CountSteamOutlets(ObjectTreeNode* element);
    // Passes the pressure of tag from into tag to's element and on through the network: a
    // junction shares it among its outlets (or, with none, marks what it reached done and stops),
    // each outlet's pressure follows its share over several passes, closed valves block and
    // whistles scale it, free ends blow jets, a steam engine turns its wheel and drives its belt.
    // Marks each element reached done (rule state 2); never enters a boiler.
    void PassSteam(Tag* from, Tag* to);
    // Whether the element is a valve whose handle closes it.
    static bool IsClosedValve(const ObjectTreeNode* element);

    // Heat, fire and ignition (zor_level_heat.cpp). Positions are the tags' world positions.
    // Whether the target lies in the flame's band: within 0.07 of the flame's height (half
    // open, [y - 0.07, y + 0.07)) and up to 0.4 ahead of it along the sign of its direction's x:
    // [x, x + 0.4) for a positive x, else [x - 0.4, x).
    static bool IsInFlameReach(const Tag& flame, const Tag& target);
    // Lights an element that is out (VALF 0): its heat tag's emitter on, VALF 1, event time now.
    // Its flame object is not shown (ToggleElement does that). Nothing for any other VALF.
    void Ignite(ObjectTreeNode* element);
    // A hot point of the strength at the point, given off by the source element (a fuze's
    // flame, the magnifier's focus). Measured in x and y from each other element's heat tag: a
    // flask within 0.08 gets Gas min (strength, 1) x 10; an unlit candle, cannon, rocket or
    // dynamite within 0.05 is lit (a candle is also reported, VALN 0). A source that is no fuze
    // and whose VALN is 0 lights fuzes near the point and sets the fuze-touch flag; a whole
    // balloon above the point (a ray along +z) bursts.
    void HeatPoint(ObjectTreeNode* source, const D3DXVECTOR3& point, float strength);
    // Told of every hot point before it acts (tests watch the fuzes through it); may be empty.
    std::function<void(ObjectTreeNode*, const D3DXVECTOR3&, float)> m_HeatPointWatcher;
    // Offers the source's flame at the point to the fuze: its path is sampled every 0.05 of its
    // length, and the first sample within 0.1 of the point (0.05 for a fuze as the source;
    // three-dimensional) is lit there. True when a sample was that near, whether or not it could
    // still be lit; false without a fuse or for a path without length.
    bool IgniteFuzeNear(ObjectTreeNode* fuze, const ObjectTreeNode* source,
                        const D3DXVECTOR3& point);
    // Lights the fuse at the fraction: a flame toward the end (t < 1) and one toward the start
    // (t > 0), at 0.3 length units per second, their sparks at the point. False, and nothing
    // lit, on a place that has burnt or is burning.
    static bool IgniteFuseAt(Fuse* fuse, float t, const D3DXVECTOR3& point);
    // Bursts a balloon once (below VALN 2): the burst effect at its "Explode", reported, hidden
    // with its subtree, its body out of the physics world, VALN 2, "SOUND_FX_BALLOON".
    void BurstBalloon(ObjectTreeNode* balloon);
    // Whether a ray from the point along +z hits the element's first object.
    static bool RayHitsFirstObject(const ObjectTreeNode* element, const D3DXVECTOR3& origin);
    // The simulation clock and the step length of the live tree (0 without them).
    double Now() const;
    double StepTime() const;
    // Plays the sound of the key once through the host.
    void PlayOnce(const char* key) const;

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

    // Physical set-up (zor_level_physics.cpp).
    // Brings the live tree's transforms, world matrices and tags up to date (no glide), then
    // gives every element of "level_elements" its bodies and the set-up of the first row of the
    // template table that matches its name: surface values, state words, force fields, pins and
    // the axles of its moving parts. An element that matches no row gets no body. A part of a
    // row that names a child, tag or cone the element lacks is skipped with one log line naming
    // the element and the part; the rest of the element is set up as usual.
    void SetupPhysics();

    // The background wall (zor_level_background.cpp; the kinds in backgrounds.h). The wall is
    // the only child of "mo_background" below "mo_game", cloned from its template; a change
    // settles the live tree, puts the wall's first object at the head of the live manager (drawn
    // first in its layer) and, in the editor only, sets bChanged.
    // Replaces the wall by the kind (0 to 7); nothing for any other kind.
    void SetBackground(uint32_t kind);
    // Replaces the wall by the next kind in the B key's order; nothing when "mo_background" has
    // no child or its first child is none of the eight templates.
    void NextBackground();

    // Electric power (power_rules.cpp). Values live in the power tags (0 to 10); a walk marks
    // every node it enters with rule state 2, so that no node is entered twice in one pass.
    // Carries from's value into to's element and on through the network: the cut flag zeroes
    // from's value; every other power tag of the element takes it (gated by a switch or an
    // interrupter) and passes it to its partner. Power never flows into a battery.
    void PassPower(Tag* from, Tag* to);
    // A source's walk: when its power tag has a partner, the source gets rule state 2 and the
    // tag's value is passed on.
    void FeedPower(ObjectTreeNode* source, Tag* tag);
    // One burst at each of the element's snap points "Spark01" and "Spark02": the electric
    // spark effect is made on first use, then started, updated once by the step and stopped.
    void EmitSparks(ObjectTreeNode* element);

    // Gears, belts and driven machines (gear_rules.cpp). Rotation is a node's angular velocity
    // z (rad/s); a wheel node's VALF is its radius.
    // Passes the rotation of the belt tag's node over the belt to its partner's node, keeping
    // the surface speed equal, and applies the driven element's rule (windmill as a fan,
    // generator, grill, hammer, governor, belt gear, conveyor). Nothing without a partner, nor
    // onto a wheel of radius 0.
    void DriveBelt(Tag* belt);
    // The gear turns every gear meshing with it, except through from, at the opposite speed,
    // and follows its own drive belt unless that leads back to from or to a node already done.
    void TurnGears(ObjectTreeNode* gear, Tag* from);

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
    // Background steps (zor_level_background.cpp).
    ObjectTreeNode* FindBackgroundGroup() const;
    void ReplaceBackground(ObjectTreeNode* group, const char* templateName);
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
    // Deletes what the text made of the groups and makes the three anew, empty, and binds them.
    void MakeMissingGroups();
    // "level" in "mo_game", the machine and the bar in "level".
    bool GroupsInPlace() const;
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

    // Bar steps (zor_level_bar.cpp), in the order ArrangeBar runs them.
    void FuzesToDummies();
    void MergeBarEntries();
    // Each entry replaced by a fresh clone of its template, its category's VALN the sort key.
    void RenewBarEntries();
    void SortBar();
    void LayOutBar();
    // A copy of the bar board behind the entry, raised by the entry's centring offset.
    void AttachBoard(ObjectTreeNode* entry, float dx, float dy);
    // A clone of the template appended to the bar; null, with a log line, when memory runs out.
    ObjectTreeNode* AppendToBar(const ObjectTreeNode* templateNode);
    // The direct bar entry of that name, or null.
    ObjectTreeNode* FindBarEntry(const char* name) const;
    // The template of that name below "element_bars"; null with a log line.
    const ObjectTreeNode* FindBarTemplate(const char* name) const;
    // One error line naming the bar entry.
    void LogBar(const char* name, const char* what) const;

    // Power steps (power_rules.cpp): the motor's looping hum through its sound slot, pitched
    // by its speed (rad/s); the slot is kept while it is stopped.
    void MotorSound(ObjectTreeNode* element, float speed);

    // Driven machines (gear_rules.cpp): the element driven over a belt onto its node.
    void DriveWindmill(ObjectTreeNode* element, const ObjectTreeNode* driven);
    void DriveGenerator(ObjectTreeNode* element);
    void DriveGrill(ObjectTreeNode* element, const ObjectTreeNode* driven);
    void DriveGovernor(ObjectTreeNode* element, const ObjectTreeNode* driven);
    void DriveConveyor(ObjectTreeNode* element);
    // The hammer's arm lifts with the belt, falls, and drives the nail 0.025 deeper at each
    // blow until it is in at -0.17.
    void HammerCycle(ObjectTreeNode* element, const ObjectTreeNode* driven);
    void HammerBlow(ObjectTreeNode* element, ObjectTreeNode* arm, ObjectTreeNode* nail, float d,
                    float k);

    // Snap search (zor_level_editing.cpp): what FindNearestTag hands out, and the search over
    // the held node's subtree; kNoTagDistance leaves the result untouched.
    struct SnapResult;
    float FindSnap(SnapResult* result, const ObjectTreeNode* held) const;

    // Query steps (zor_level_queries.cpp).
    // Both ends of every unlocked connection get the lock word 0.
    void UnlockPlayerConnections();

    // Goal steps (zor_level_goals.cpp).
    // Sets the element's reached flag of the kind once; 1 when it did.
    int32_t CountGoal(ObjectTreeNode* element, int32_t kind);
    // Everything that follows the last goal: the ticker or the dialog, the part bonus, the
    // score.
    void SolveExperiment();
    // The score, result sound, best score, replay flag, unlock and save of one solution.
    void ScoreSolution();

    // Run steps (zor_level_run.cpp).
    bool StartRun();
    // The plain links of the machine dropped and made again from where the elements are.
    void RenewPlainLinks();
    void StartElement(ObjectTreeNode* element);
    void StartWind(ObjectTreeNode* element);
    void PlaceLightCones(ObjectTreeNode* element);
    void PlaceMagnetCones(ObjectTreeNode* element);

    // Post-step steps (post_step_rules.cpp).
    // Synced and zone-checked when it has a body.
    void SyncAndCheck(ObjectTreeNode* element, ObjectTreeNode* node);
    void PostStepElement(ObjectTreeNode* element);
    void DynamicCandle(ObjectTreeNode* element);
    void CrossbowTrigger(ObjectTreeNode* element);
    // The blades follow their bodies' angles; opened past 30 degrees they cut once.
    void ScissorsRule(ObjectTreeNode* element);
    void ValveWhistleSeesaw(ObjectTreeNode* element);

    // Rule pass steps (rule_pass.cpp).
    void PlaceBarFlames();
    void CountDown();
    void FirstElementLoop();
    void SecondElementLoop();
    // A cage or bucket with a GOAL reports itself when a ball lies within 0.1 of its catch point.
    void CatchRule(ObjectTreeNode* element);
    void LampGoalRule(ObjectTreeNode* element, Tag* power);
    void FuzeSoundRule(ObjectTreeNode* element);
    // An element below y -20 leaves the machine for the rest of the run.
    void FallOutRule(ObjectTreeNode* element);
    // Runs the first rule of the section whose name matches the element's; false when none did.
    bool Dispatch(const RuleMatch* section, size_t count, ObjectTreeNode* element, Tag* power);

    // Launch steps (launch_rules.cpp): a lit fuse has run out; the cannon ball or the rocket
    // in flight.
    void FuseRunOut(ObjectTreeNode* element);
    void CannonFlight(ObjectTreeNode* element);
    void RocketFlight(ObjectTreeNode* element);
    // Explosion steps (explosion_rules.cpp).
    // A charge's cable record, its plug and the plug attachment of its power tag go.
    void DropChargeCable(ObjectTreeNode* charge);
    // What the blast of the element does to every other element of the machine.
    void BlastNeighbours(const ObjectTreeNode* element);
    void BlastWall(const ObjectTreeNode* element, ObjectTreeNode* wall);
    // Cutting steps (cutting_rules.cpp).
    void CutCable(Connection* cable);

    // Heat rule steps (heat_rules.cpp).
    // What the candle's cone does to one element (E the burning candle, H its heat tag);
    // true when it offered its flame to a fuze.
    bool CandleHeats(ObjectTreeNode* candle, const Tag& heat, const EmitterCone* cone,
                     ObjectTreeNode* target);
    // The grill cooks in the cone: heat, doneness, the food's shade and its report.
    void CookGrill(ObjectTreeNode* grill, const EmitterCone& cone);
    // What the blowtorch's flame (its heat tag) does to one element.
    void BlowtorchHeats(ObjectTreeNode* torch, const Tag& flame, ObjectTreeNode* target);

    // The current step length in seconds (the live tree's step).
    float StepLength() const;
    // Steam steps (steam_rules.cpp).
    // The outlet's pressure follows the share (n the element's pipe tags), then the valve or
    // whistle acts on it.
    void SteamIntoTag(const ObjectTreeNode* element, Tag* t, float share, int32_t n);
    // A free end (or the way back): the steam engine's wheel, or the jet of key on the node
    // carrying to, made the first time.
    void SteamOutlet(ObjectTreeNode* element, const Tag* to, const Tag* t, uint32_t key);
    // Wind steps (wind_rules.cpp).
    // A windmill in the source's cone blows on and turns its wings, wheel and belt.
    void WindOnWindmill(const ObjectTreeNode* source, const Tag* wind, const EmitterCone* cone,
                        ObjectTreeNode* windmill);
    // A burning candle in strong enough wind goes out and is reported.
    void WindOnCandle(const Tag* wind, const EmitterCone* cone, ObjectTreeNode* candle);
    // The wind sum at the point over every other windmill and bellows, signed by side.
    float WindAt(const ObjectTreeNode* element, const D3DXVECTOR3& point) const;
    // The flag's two segments glide after the drive wheel; the goal when both have arrived.
    void MoveFlag(ObjectTreeNode* flag, float spin, float wind, ObjectTreeNode* lower,
                  ObjectTreeNode* upper);
    // Light steps (wind_rules.cpp): the light on the receiver's two sides (a, and b for a
    // magnifier's side B), then what each receiver does with it.
    void GatherLight(const ObjectTreeNode* element, const Tag* light, float* a, float* b) const;
    void Flower(ObjectTreeNode* element, float light);
    void SolarCell(ObjectTreeNode* element, float light);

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
