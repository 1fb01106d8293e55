#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/mirn_string.h"
#include "engine/core/ptr_list.h"
#include "engine/core/scrambler.h"
#include "engine/core/string_table.h"
#include "engine/render/clip_plane_set.h"
#include "engine/render/point_list.h"
#include "engine/sound/music_stream.h"
#include "game/scene/particle_affectors.h"
#include "game/scene/rope_chain.h"
#include "game/simulation/cone_store.h"
#include "platform/d3dx/d3dx_types.h"

class CZORLevel;
class DigitCounter;
class ExperimentRecord;
class HintTooltip;
class MessageList;
class StartScreenLamp;
class ConnectionManager;
struct CollisionRecord;
struct Connection;
struct EffectEntry;
class FlagList;
class GameHost;
class GfxEntry;
class GfxHandler;
class LabArchive;
class Mirn3D;
class Object3D;
class ObjectTreeNode;
class PhysicsWorld;
class SceneWorld;
class Shader;
class ShaderLibrary;
struct CollisionRecord;
struct Tag;

// The textures of the effect looks, in the order InitEffectLooks looks them up.
enum EffectTexture : int32_t {
    kTextureSparkle,    // "TEXTURE_SPARKLE"
    kTextureFlame,      // "TEXTURE_FLAME2"
    kTextureFuze,       // "TEXTURE_FUZE"
    kTextureRocket,     // "TEXTURE_ROCKET_EFFECT"
    kTextureSteam,      // "TEXTURE_STEAM_EFFECT"
    kTextureExplosion,  // "TEXTURE_EXPLOSION_EFFECT"
    kTextureBalloon,    // "TEXTURE_BALLOON_EXPLODE_EFFECT"
    kTextureWind,       // "TEXTURE_WIND_EFFECT"
    kTextureBrick,      // "TEXTURE_BRICK_EXPL_EFFECT"
    kTextureContact,    // "TEXTURE_CONTACT"
    kEffectTextureCount,
};

// The graphics key of an effect texture ("TEXTURE_SPARKLE", ...); null out of range.
const char* EffectTextureKey(int32_t texture);

// The colour gradients of the effect looks.
enum EffectGradient : int32_t {
    kGradientSparkle,
    kGradientFlame,
    kGradientFuze,
    kGradientGas,
    kGradientRocket,
    kGradientWhite,
    kGradientExplosion,
    kGradientSmoke,
    kGradientWind,
    kGradientBrick,
    kGradientPuff,
    kGradientContact,
    kGradientSteam,
    kEffectGradientCount,
    kGradientNone = kEffectGradientCount,  // a preset without gradient
};

// The node state of the camera target: idle, moving to the cursor, moving back to the centre.
inline constexpr int32_t kCameraIdle = 0;
inline constexpr int32_t kCameraToCursor = 1;
inline constexpr int32_t kCameraToCentre = 2;

// The header the game writes ahead of the player's laboratory and exported experiments: owner,
// program version and laboratory format, zero-terminated, back to back in 64 bytes.
struct PlayerLabHeader {
    static constexpr size_t kUserNameSize = 40;
    static constexpr size_t kVersionSize = 10;
    static constexpr size_t kLabFormatSize = 14;
    char m_szUserName[kUserNameSize] = "USER";
    char m_szVersion[kVersionSize] = "V1.01";
    char m_szLabFormat[kLabFormatSize] = "0.01";
};
inline constexpr size_t kLabHeaderSize = 64;
static_assert(offsetof(PlayerLabHeader, m_szUserName) == 0, "owner at 0");
static_assert(offsetof(PlayerLabHeader, m_szVersion) == 40, "version at 40");
static_assert(offsetof(PlayerLabHeader, m_szLabFormat) == 50, "format at 50");
static_assert(sizeof(PlayerLabHeader) == kLabHeaderSize, "the header is 64 bytes");

// A laboratory header as read from a file: each field copied into a buffer one byte longer and
// terminated there, so that a field stored without its zero can be neither read nor shown past
// its size.
struct LabHeaderFields {
    char owner[PlayerLabHeader::kUserNameSize + 1] = {};
    char version[PlayerLabHeader::kVersionSize + 1] = {};
    char format[PlayerLabHeader::kLabFormatSize + 1] = {};
    // The fields of the 64-byte block (owner at 0, version at 40, format at 50).
    static LabHeaderFields Of(const uint8_t* block);
};

// The characters of an experiment's name: A-Z, a-z, 0-9, the space and Latin-1 0xC0 to 0xFF
// (with the umlauts); the allowed set of the naming boxes, and what an imported name is cut to.
extern const char kExperimentNameChars[];
bool IsExperimentNameChar(char c);
// The longest name the naming boxes take.
inline constexpr int32_t kExperimentNameLength = 24;
// The characters of text that are in the name set, in order, into out (size bytes with the
// terminating zero).
void CutToNameSet(const char* text, char* out, size_t size);

// An object of the game flow that the controller owns but the simulation cannot see completely
// (the ticker, the tooltip, the counters, the lamp): the flow gives it with its deleter
// (game/flow/flow_owned.h).
template <class T>
using FlowOwned = std::unique_ptr<T, void (*)(T*)>;

// The mode flags as each operation leaves them; kModeFlagKeep leaves a flag alone.
inline constexpr int32_t kModeFlagKeep = -1;
struct ModeFlags {
    int32_t startScreen;
    int32_t gameMode;
    int32_t playMode;
    int32_t editorSession;
};

// The controller of one running game: it owns the experiment in play (CZORLevel), the physics
// world, the laboratory archive, the string table, the cones of the elements and the looks of
// every particle effect, and holds the mode flags and the scene nodes the simulation works on.
// Exactly one exists. The machine simulation defines the parts declared here; the game flow
// completes the class (start-up, laboratories, campaign, dialogs and input) in game/flow.
//
// It is built over the scene world, the game's graphics handler, the shader library, the device
// object and the host (none owned); whatever it needs from the game above it goes through the
// host. The fields are read and written directly by the rules, the level and the game flow.
//
// The player's header (m_szUserName, m_szVersion, m_szLabFormat) is its first 64 bytes, from
// PlayerLabHeader, so that it is written as one block.
class CZORGame : public PlayerLabHeader {
public:
    CZORGame(SceneWorld* world, GfxHandler* gfx, ShaderLibrary* shaders, Mirn3D* device,
             GameHost* host);
    // Builds the level, the connections, the laboratory archive, the flag list and the physics
    // world with OnContact as its contact handler, the two point lists (the target line holding
    // (0, 0, 0) and (-1, 0, 0)), and sets the construction's mode flags.
    //
    // Frees the fuses of the live tree's fuzes (nodes do not know theirs), then deletes the
    // level, the laboratory archive, the message ticker, the connections, the flag list, the
    // lamp's rope, the physics world, the two point lists, the five counters and the lamp, in
    // that order, each pointer left null; then the cones and the other members in reverse. The
    // connections and the lamp's rope go before the world that holds their chains.
    ~CZORGame();
    CZORGame(const CZORGame&) = delete;
    CZORGame& operator=(const CZORGame&) = delete;

    // Start-up, after the application's graphics, sounds and dialogs are loaded
    // (game/flow/zor_game_init.cpp). S_OK, or a failure that ends the program's start-up.
    HRESULT Init();

    // The mode flags, one row per operation that sets them (zor_game.cpp): construction, the
    // start screen, a campaign, the player's laboratory, and the editor/game switch (which
    // toggles the play mode).
    static const ModeFlags kConstructionFlags;
    static const ModeFlags kStartScreenFlags;
    static const ModeFlags kCampaignFlags;
    static const ModeFlags kEditorLabFlags;
    void ApplyModeFlags(const ModeFlags& row);
    void SetConstructionModeFlags() { ApplyModeFlags(kConstructionFlags); }
    void SetStartScreenModeFlags() { ApplyModeFlags(kStartScreenFlags); }
    void SetCampaignModeFlags() { ApplyModeFlags(kCampaignFlags); }
    void SetEditorLabModeFlags() { ApplyModeFlags(kEditorLabFlags); }
    void ToggleEditorGameModeFlag() { m_bPlayMode = m_bPlayMode != 0 ? 0 : 1; }

    // Start-up steps of the game flow (game/flow/zor_game_init.cpp, zor_game_startup.cpp).
    // The string table (a missing file leaves every text its key) and the tooltip over it.
    void LoadStrings();
    // The element templates and the laboratory's nodes, keyed with the laboratory key; false
    // with a log line when the scripter reads nothing.
    bool LoadElementTemplates();
    // Keeps the game flow's nodes of the live tree (null for a name not found).
    void BindFlowScene();
    // "mo_game", the editor/game switch and the certificate hidden; the homes of the parts bar,
    // the scroll buttons and the professor remembered; the context menu laid out and hidden; the
    // element symbol inactive and not pickable.
    void SetUpScene();
    // The context menu's n children on the circle of radius VALF, child i at
    // (r sin(2 pi i / n), r cos(2 pi i / n)); no children: nothing to lay out.
    void LayOutContextMenu();
    // The start-screen machine: the two menu gears turning at +2 and -2 rad/s about z, the
    // candle's flame (object 1) with a shader of its own.
    void SetUpMenuMachine();
    // The theme music, only with a sound device.
    void OpenTheme();
    // Copies the setting into m_szUserName, keeping its first 39 characters.
    void SetUserName(const char* name);
    // Checks every scene name the game flow takes without a test (one table); false, with a
    // "\tFAILED (...)" line at level 3 for each one missing or ill-formed.
    bool ValidateStartupScene() const;
    // The text under the key: the exact key first, then the substring rule, else the key itself.
    const char* Text(const char* key) const;

    // Start-up pieces (zor_game.cpp).
    // The eleven tag categories in the scene world's list, in their order: a tag belongs to the
    // first whose name occurs in its own.
    void RegisterTagCategories();
    // Looks up by exact name the nodes and objects the simulation works on (and the level's
    // groups). False, with a log line naming each one missing (a missing level group stops the
    // search), so that a start-up never walks a null group.
    bool BindScene();
    // The hammer's reach: in the template "tmo_hammer", the distance between the world
    // positions of the first snap points of its arm "tmo_hammer_hammer" named "Mechanic02" (the
    // axle) and "Nail" (the head), kept in m_fHammerReach. A template without them leaves the
    // reach as it was, with a log line.
    void MeasureHammerReach();

    // Effect looks and presets (zor_game_effects.cpp). A preset adds an entry to the scene's
    // effect list, configures its emitter, links the looks' affectors and records the entry on
    // the tag (or node) it was made for; it returns the entry, or null when memory runs out.
    // Looks up the ten textures, configures the thirteen gradients, the flicker and the particle
    // gravity, and looks up the ten shaders of the on-screen drawing. An unknown key or name
    // leaves that pointer null; the presets then make their entries without it.
    void InitEffectLooks();
    // Light sparkle; with a cone also the light cone in the tag's second attachment.
    EffectEntry* CreateSparkleEffect(Tag* tag, bool withCone);
    // A one-shot burst of about 250 particles.
    EffectEntry* CreateRocketBurstEffect(Tag* tag);
    EffectEntry* CreateRocketFlameEffect(Tag* tag);
    // The sparks of a burning fuze; not recorded anywhere.
    EffectEntry* CreateFuseSparkEffect(const D3DXVECTOR3& position);
    // The same sparks at the tag, not emitting.
    EffectEntry* CreateIdleFuseEffect(Tag* tag);
    // Steam through the node's effect attachment under the key.
    EffectEntry* CreateSteamEffect(ObjectTreeNode* node, const D3DXVECTOR3& position,
                                   const D3DXVECTOR3& direction, uint32_t key);
    // Emits nothing until the rules set a rate.
    EffectEntry* CreateGasEffect(Tag* tag);
    EffectEntry* CreateFlameEffect(Tag* tag);
    // The flash (first attachment, returned) and a one-shot smoke (second attachment).
    EffectEntry* CreateExplosionEffect(Tag* tag);
    // Emits nothing until the rules set a rate.
    EffectEntry* CreateWindEffect(Tag* tag);
    EffectEntry* CreateBalloonExplodeEffect(Tag* tag);
    // At the brick node's position, kept in its brickEffect.
    EffectEntry* CreateBrickExplosionEffect(ObjectTreeNode* node);
    EffectEntry* CreateSmokeEffect(Tag* tag);
    EffectEntry* CreateElectricSparkEffect(Tag* tag);

    // Element actions (zor_game_actions.cpp).
    // Switches the element on or off by its template (valve handle, candles and blowtorch,
    // pocket lamp, switch lever, flag); nothing for a null element, one without the VALB bit of
    // value 16, or one of BKS 2 or inside one. The rules and the contact handler call it too.
    void ToggleElement(ObjectTreeNode* element);
    // The pocket lamp's look from its VALF: private shaders on its light (object 1) and on the
    // glass (object 0 of its child "tmo_light_pocketlamp_glass"), each made once.
    void SetPocketLamp(ObjectTreeNode* element);

    // The connect tool (game/flow/zor_game_connect.cpp, zor_game_fuze_drawing.cpp). Connector
    // kinds are the tag category types: 254 power cable, 255 drive belt, 253 rope.
    // The kind a connector dummy draws, by its exact template name ("tmo_power_plug_dummy" 254,
    // "tmo_belt_dummy" 255, "tmo_rope_dummy" 253); -1 for any other element or none.
    int32_t GetConnectorKind(const ObjectTreeNode* element) const;
    // A press on the element's tag with the connect tool: no tag does nothing; with no connection
    // pending a connected tag gives its end back (GrabConnectionEnd, 1) and a free one starts a
    // new connection there; with one pending, FinishConnection (a finished one drawn with a
    // "level_bar" dummy uses one of the entry's COUNT). 1 only when an end was taken off.
    int32_t ConnectAt(ObjectTreeNode* element, Tag* tag);
    // Takes the connection's end at the tag off: the connection is pending again from its other
    // end (m_bCableReversed 1 when the from end was taken), the link count loses 2, a power
    // point's plug is deleted. Always 1; the press handler then takes the dummy of the tag's kind.
    int32_t GrabConnectionEnd(ObjectTreeNode* element, Tag* tag);
    // Ends the pending connection at the tag (a belt at the held dummy's "Wheel" tag): made only
    // for a free tag of the start's category on another element, and not while the stretch limit
    // pulls back. 1 when made; otherwise the connection stays pending.
    int32_t FinishConnection(Tag* tag);
    // Drops the pending connection: the start tag freed (its plug deleted), the record removed,
    // the held dummy deleted when it came from no group.
    void CancelConnection();
    // Each frame while a connection is pending and the simulation is stopped: the loose end
    // follows the held dummy (a cable pinned to the plug's "Wire" tag, a rope straight, a belt
    // rebuilt around the dummy's wheel).
    void UpdateConnectionPreview();
    // A "tmo_fuze_dummy" placed outside the bar: the first call makes a new "tmo_fuze" at the
    // cursor (m_pFuzeDrawn, its Fuse, a path of two points), each later one a point node at the
    // cursor. Returns the node placed, or null when nothing was (a path of 10.0 or more).
    ObjectTreeNode* PlaceFuzePoint();
    // The right button ends the fuze being drawn (one bar fuze used when drawn from "level_bar"
    // with more than one point node); CancelHeld ends the holding.
    void EndFuzeDrawing();

    // Actions on the held elements (game/flow/zor_game_selection_actions.cpp, zor_game_turn.cpp).
    // Action kinds of ApplyToSelection.
    static constexpr int32_t kActionTurn = 1;
    static constexpr int32_t kActionFlip = 2;
    static constexpr int32_t kActionSwitch = 3;  // editor only
    static constexpr int32_t kActionUnlock = 4;
    static constexpr int32_t kActionGoal = 5;
    // One action on every held element that is neither a bar entry nor FIXED; when the result
    // does not fit (desk, borders, placed or held elements, stretch limit) it runs once more
    // with the flag inverted, with the invalid look and m_dLastActionFail = game time. Nothing
    // while the simulation runs or with nothing held.
    void ApplyToSelection(int32_t kind, uint8_t flag);
    // One step by the element's own rule (flag 1 one way, 0 the other); VALB bit 64 needed.
    void TurnElement(ObjectTreeNode* element, uint8_t flag);
    // Mirrors the element by its own rule; VALB bit 128 needed.
    void FlipElement(ObjectTreeNode* element);
    // UNLOCKED toggled, GOAL cleared, every goal target at or of the element cleared.
    void ToggleUnlocked(ObjectTreeNode* element);
    // GOAL toggled and UNLOCKED cleared: editor only, stopped, not a bar entry, VALB bit 32.
    void ToggleGoal(ObjectTreeNode* element);

    // Physical set-up of a run (zor_game_physics.cpp).
    // Rebuilds the physics world for a run: the world is cleared (the nodes forget their old
    // bodies), the two static table bodies are made (object 0 of "tmo_element_bars_pult",
    // object 1 of "tmo_element_bars_signal"), the level sets up its elements, and every rope
    // connection becomes a chain.
    void BuildPhysics();
    // Bodies for the node's subtree: every child first, then each of the node's own objects that
    // is not a billboard, by its VALUE (below 2.0 truncating to 0: static; other values below
    // 2.0: dynamic, exactly 1.0 also with mask 1; exactly 4.0: dynamic, category bits 2, mask 1;
    // any other: none). The node keeps the last body made for it. Nothing without a node.
    void CreateBodies(ObjectTreeNode* node);

    // The fixed step (zor_game_tick.cpp), once per 0.01 s: nothing while paused; the start
    // screen's machine, or in the laboratory the rule pass, signal lamp, counters, camera follow
    // and the cable being drawn; then the connections and flags; while a run is on, two physics
    // half-steps and the post-step rules; on the start screen one physics step.
    void Tick();

    // Makes OnContact of this game the physics world's contact handler: once, as the controller
    // makes its world (the start screen's machine collides through it too, and runs keep it).
    void InstallContactHandler();

    // Contact rules (contact_rules.cpp).
    // One touching pair during a physics step: 1 lets the pair's contacts be made, 0 lets the two
    // pass through each other. In order: connection goals, nails and pikes, the switch lever,
    // candles snuffed, then, for an impact only (hard enough), its sound and the reaction of B's
    // element by name (pump, bellows lever, spring, pocket lamp, catapult, arrow or blade cutting
    // a balloon). A pair with a body of no node collides and changes nothing. No body is added or
    // removed.
    int OnContact(CollisionRecord* record);

    // Mode board, catalogue bars and start menu (game/flow/zor_game_board.cpp,
    // zor_game_start_menu.cpp).
    // Ends the board's turn: at pi or more while it turns forward (angular velocity x > 0) it
    // stops at exactly pi with "mo_buttons_mode_editor" (child 0) hidden; at 0 or less while it
    // turns back it stops at exactly 0 with "mo_buttons_mode_game" (child 1) hidden. Every button
    // of both groups then stands at its POSREL turned by RotationX(board ROT x) plus the board's
    // POS, with the board's ROT x (minus pi in the second group) and uses-POSREL cleared.
    void UpdateButtonBoard();
    // Raises catalogue bar index (stored POSREL y -0.4, shown when hidden, arrived cleared; its
    // tab to 0) and lowers every other (to -2.0, tabs to -0.05); an index of no bar (-1) lowers
    // them all. The bars that arrive down are hidden by the bar visibility of the picking code.
    void SelectCatalogueBar(int32_t index);
    // Before each frame is drawn: the bar oscillator placed, the element symbol's object made
    // inactive (the on-screen display draws it when it shows).
    void PrepareRender();
    // While visible, the oscillator rides on the parts-bar plank: the plank's ROT y, its POSREL
    // turned by RotationY(plank ROT y) plus the plank's POS, uses-POSREL cleared; the plank's
    // subtree settled without time passing.
    void PlaceBarOscillator();
    // A press on the start screen over the hovered node: the lamp is pushed once per press
    // (it becomes the grabbed node), the valve lever turns when at rest, the candle and the gear
    // toggle, the sponge steps; any other node (or none) clears the grabbed node.
    void OnStartScreenPress(ObjectTreeNode* hovered);
    // What the frame calls once per frame. The per-frame update after the frame's fixed steps,
    // with the frame's time (0.0 while paused): mouse and keys into game actions, hover,
    // tooltip, furniture.
    void Update(double dt);
    uint32_t m_nFrameUpdates = 0;  // per-frame updates run (tests tell who ran the frame's)
    // The fuzes and connections of the render pass, after layers 0 to 9
    // (game/simulation/zor_game_drawing.cpp): the depth test off for the machine's and the held
    // fuzes ("fuze", the held ones again in the placement look, a hovered fuze again with
    // "selected_element" unless the look is the valid one), back to less-or-equal for every
    // connection, then the selected or pending connection once more while nothing is hovered
    // and the run is stopped.
    void DrawFuzes();
    // The controller's own shadows (fuzes, connections, the start-screen lamp's rope) into the
    // stencil buffer, during the shadow pass (game/flow/zor_game_shadows.cpp): the shadow pass's
    // states with the wrapping increment, the cords shifted by (0.224, -0.28, 0.56) and the
    // rope by (0.296, -0.37, 0.74).
    void DrawConnectionShadows();
    // The on-screen display, after the stencil shadows (game/flow/zor_game_hud*.cpp): the start
    // screen's lamp light and logo, the element in hand, the cloth flags, the parts-bar counts
    // (and which entries show), the ticker, the effects, the editor's goal lines, the arcs, the
    // texts, the band, the symbols, the handles, the certificate and the lamp's cable, in that
    // order. A missing node, object or shader leaves its item out.
    void DrawHUD();
    // The element tooltip, after the layer-10 objects: only with the desktop focused, "ToolTips"
    // on and no certificate shown; in the editor over an element with "\n(placed/limit)".
    void DrawTooltip();

    // The campaign, the start screen, the player's laboratory and the certificate
    // (game/flow/zor_game_campaign.cpp, zor_game_certificate.cpp).
    // The start-screen machine after start-up, after the last experiment and on leaving a
    // laboratory: sounds stopped, the campaign laboratory loaded, the level cleared, the menu
    // shown with its notes shuffled about their homes, steam and candle lit, the lamp rebuilt on
    // a rope of 5 segments, the camera at (0, 0, -6.8).
    void ShowStartScreen();
    // Unlocks record 0 of the campaign laboratory (when it holds any) and lists every unlocked
    // record in the start-level dialog as "%d. %s"; the number of lines listed.
    int32_t FillStartLevelList();
    // Campaign play from the record of that index: the laboratory shown, the score total 0, the
    // experiment set up (InitLevel), the counters and the board turned to the game face.
    void StartCampaign(int32_t index);
    // Loads the record of that index, prepares it for play and saves it as the prepared record;
    // unless m_bSkipStartSpeech, the level-start speech and the task text in the memo box. The
    // flag is cleared, the run stopped and the start/stop lever back at 0.
    void InitLevel(int32_t index);
    // After a solved campaign experiment: a certificate when a quarter of the access word's
    // campaign is done and the solution was no replay (nMode 3 while its sheet shows), else
    // InitNextLevel.
    void GameLevelDoneContinue();
    // The next experiment of the campaign, or the start screen after the last.
    void InitNextLevel();
    // The player's laboratory in editor mode (after it was loaded): every record locked and the
    // best score 0 in memory, the board turned to the editor face, catalogue bar 0 raised.
    void EnterEditorLab();
    // The certificate sheet of the key's text, in world space with the menu font between
    // "certificate_common_1" (at most kCertificateLines lines of kCertificateLineSize - 1
    // characters) and "certificate_common_2"; the device state is put back after.
    void DrawCertificate(const char* key);
    static constexpr int32_t kCertificateLines = 10;
    static constexpr size_t kCertificateLineSize = 256;

    // Speech (game/flow/zor_game_speech.cpp). Every chooser that opens a clip calls the
    // professor in; the per-frame update starts the clip when he has arrived.
    // Opens clip n ("%s/%02d.ogg") of the folder in the speech player without playing it: -1
    // with "Speech" off or a clip playing, E_FAIL without a sound device, else the player's
    // result, kept in m_nSpeechOpenResult.
    HRESULT OpenOggFromDirByID(const char* folder, int32_t n);
    // With "Speech" on, a ready clip and nothing playing, "mo_prof" glides to x -3.0.
    void CallProfessor();
    // Starts the ready clip once at "SpeechVol": the player's result, 0 when nothing started.
    HRESULT PlayPendingSpeech();
    // The group (0 to 8) of the level-start clip for the experiment in the laboratory, from
    // one or two draws of the generator and the element counts.
    int32_t LevelStartGroup() const;
    // With more than 3 nodes in the machine and the bar, the group's clip with a chance of 1 in
    // 5; the opening's result, 0 when no clip was tried.
    HRESULT PlayLevelStartSpeech();
    // Clip (game time in ms) mod the count of ".ogg" files of "data/sounds/result_%02d"; -1
    // for a folder without one.
    HRESULT PlayResultSound(int32_t index);
    // Clip c of "data/sounds/advancement".
    HRESULT PlayAdvancementSound(int32_t c);
    // The number of files matching "%s/*.%s".
    static int32_t CountFilesInDir(const char* folder, const char* extension);

    // Laboratories, export and import (game/flow/zor_game_lab.cpp: loading, saving and the
    // lists; zor_game_naming.cpp: save as, rename and the input box's answers;
    // zor_game_exchange.cpp: export and import). The campaign laboratory is "LabNameGame", the
    // player's "LabNameEditor"; a name that is not a safe file name falls back to its default.
    // Loads the campaign laboratory with its header into m_LabHeader: 1 loaded; 0 with the
    // ticker's line and an empty archive when it cannot be read or has another format.
    uint8_t LoadGameLab();
    // Loads the player's laboratory: 1 when the editor may open it. 0 when it is missing (then
    // made empty, saved with the player's header, "new_lab_created"), cannot be read or has
    // another format (the archive emptied, the file untouched), or is locked to the holders of
    // the access word ("changing_lab_forbidden", its records kept).
    uint8_t LoadEditorLab();
    // The editor note's opening of the player's laboratory: LoadEditorLab, and when it refuses,
    // the campaign laboratory loaded again, since the start screen stays. LoadEditorLab's result.
    uint8_t OpenEditorLab();
    // Saves the archive as the player's laboratory with the player's header (the saver becomes
    // the owner), or as the campaign laboratory with m_LabHeader as read. The bytes written; 0
    // with "'name' could_not_be_saved" on the ticker, the old file unchanged.
    uint32_t SaveLab();
    uint32_t SaveGameLab();
    // The laboratory choice's list: one line per "data/labs/*.pwl" file that LoadGameLab can
    // open (the name before the final ".pwl", a safe name), in the file search's order.
    void ListLabs();
    // The experiment choice's list: "%d. %s" from 1 for every record, the record its data.
    void FillExperimentList();
    // Empties the level and opens the experiment choice with the current record in view.
    void OpenChooseLevel();
    // Loads the record into the level (CZORLevel::LoadCurrent).
    void LoadExperiment(ExperimentRecord* record);
    // The naming boxes: save as (for the pending action) and rename (of the list item).
    void SaveExperimentAs(int32_t action);
    void RenameExperiment(PtrListPos item);
    // The input box's answers (UiHost's AcceptSaveAs, AcceptRename, AcceptOverwrite): each
    // answers whether the box closes.
    bool AcceptSaveAs(const char* name);
    bool AcceptRename(const char* name, PtrListPos item);
    // AcceptOverwrite: false when the save failed (the level then stays flagged as changed).
    bool AcceptOverwrite();
    // The selected experiment to path + ".pwe" with the player's header; an exported file read
    // into the laboratory (its header into m_LabHeader), replacing the record of its name.
    void ExportExperiment(const char* path, const char* key);
    void ImportExperiment(const char* path, const char* key);
    // Their steps. Loads the laboratory with its header into m_LabHeader: false, the archive
    // reset and the ticker told, when it cannot be read or has another format (the wrong-format
    // line with the name quoted or not).
    bool ReadLab(const char* name, bool quoted);
    // The format read is exactly m_szLabFormat; the player's name holds the word.
    bool HasLabFormat(const LabHeaderFields& header) const;
    bool NameHoldsWord(const char* word) const;
    bool PlayerLabExists(const char* name) const;
    // The missing player's laboratory made empty and saved with the player's header; 0.
    uint8_t CreatePlayerLab(const char* name);
    // Saves the archive under the name with the 64-byte header; failures on the ticker.
    uint32_t SaveLabAs(const char* name, const void* header);
    // Selects the current record's item and scrolls it into view, once per record before it.
    void ShowCurrentRecord();
    // Opens the naming box (at most kExperimentNameLength characters of the name set) with the
    // desktop as its receiver, which keeps it as its open input box.
    void OpenNameBox(const char* caption, const char* text, const char* initial, uint32_t buttons);
    // The level takes the name and is saved into the current record and the laboratory; false
    // when either save failed (the level then stays flagged as changed).
    bool SaveLevelAs(const char* name);
    // An exported record read: its header into m_LabHeader; true when its format is the
    // laboratory's, the record's name then cut to the name set. The wrong format is reported.
    bool AcceptImported(ExperimentRecord& record, const uint8_t* header);

    // Picking, dragging and snapping (game/flow/zor_game_picking.cpp, zor_game_placing.cpp,
    // zor_game_release.cpp). The hold group "selection" carries the held elements; it follows
    // the cursor while its uses-POSREL flag is set and stays put while it is clear.
    // The mouse ray into m_vPickOrigin and m_vPickDir, and the cursor on the plane z = 0 under
    // it (no glide); a ray parallel to the plane leaves the cursor where it was.
    void DragOnPlane();
    // A press of button 0 (left) or 1 (right), in the frame it went down.
    void OnMouse(int32_t button);
    // Each later frame of the press while the button stays down.
    void OnMouseHeld(int32_t button);
    // Each frame with neither left nor right down: the release of each button held before, then
    // the press anchors reset.
    void OnMouseUp();
    // Once per release of button 0 or 1: the rubber band, the return to the bar, the delete below
    // the table or the drop checks.
    void OnMouseReleased(int32_t button);
    // Copies the bar entry into the hold group (the old holding dropped first) and returns the
    // copy; null, with nothing changed, when it cannot be made.
    ObjectTreeNode* TakeFromBar(ObjectTreeNode* entry, ObjectTreeNode* bar);
    // Keeps a drawn cable end within 3.0 of its start, and every connected tag of the held
    // elements within 3.0 of its partner; m_bPulledBack tells whether it moved them.
    void LimitConnectionStretch();
    // Ends the holding: the held elements stay where they are, the hold group follows the cursor
    // again, the machine's free tags link. The callers then drop the held elements.
    void ClearSelection();
    // The held elements deleted (editor) or given back to the parts bar (play mode), the hover
    // and context fields cleared; the parts of the experiment recounted and returned.
    int32_t DeleteSelection();
    // The areas of the table by the cursor: the bar area (x > 3.15), below the table
    // (y < -2.2). 1 or 0.
    int32_t IsCursorOverBar() const;
    int32_t IsCursorBelowTable() const;
    // Puts a placed element into the hold group (absolute, at the cursor) and starts its grab.
    void PickUpElement(ObjectTreeNode* element);
    // Snaps a pipe or gear tag of a held TAGSNAP element onto the nearest free matching tag of
    // the machine (closer than 0.2); else the hold group glides back to its free position. 1
    // when it snapped.
    int32_t SnapElement();
    // The drop checks of a released holding: desk, borders, machine and fuzes inside the table;
    // a refused drop goes back to the grab point.
    void DropSelection();
    void ReturnToGrabPoint();
    // Catalogue bars that arrived low (POSREL y -2.0) are hidden, those that arrived at 0.0
    // shown.
    void UpdateBarVisibility();
    // Puts the corners in order: x0 <= x1 and y0 <= y1.
    static void NormalizeRect(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);

    // Zones and walls sized by dragging (game/flow/zor_game_zones.cpp).
    // The handle of the zone under the point: 0 none, 1 to 8 clockwise from the top-left corner
    // (1 top-left, 2 top, 3 top-right, 4 right, 5 bottom-right, 6 bottom, 7 bottom-left, 8 left),
    // in 0.1-wide bands inside the edges; z is not used.
    int32_t GetZoneHandle(const ObjectTreeNode* zone, float x, float y, float z) const;
    // 8 for the wall's first segment (also of a one-segment wall), 4 for its last, else 0.
    static int32_t GetWallHandle(const ObjectTreeNode* wall, const ObjectTreeNode* segment);
    // Start a resize of a "tmo_zone" under the cursor, or a lengthening of a "tmo_wall" at the
    // pressed end segment; 1 when an edit started.
    int32_t BeginZoneEdit(ObjectTreeNode* element);
    int32_t BeginWallEdit(ObjectTreeNode* element, ObjectTreeNode* segment);
    // The release over a start-screen note: new game, start level, choose laboratory, editor,
    // options or quit, by the note's name.
    void OnStartScreenNote(ObjectTreeNode* note);

    // Mode switches and the laboratory screen's buttons (game/flow/zor_game_modes.cpp,
    // zor_game_buttons.cpp, zor_game_context_buttons.cpp, zor_game_questions.cpp). The
    // start/stop lever and the S key: locked while a scored solution runs; a stop of a solved
    // campaign experiment goes back to its prepared record. The editor/game switch and the T key
    // (only while stopped): into play mode the edited experiment is kept in the prepared record,
    // back in the editor it returns.
    void ToggleSimulation();
    void ToggleEditorGame();
    // Every frame while the desktop has the focus: the pressed button node acts.
    void OnButton();
    // The parts bar scrolled by the scroll button (other nodes do nothing).
    void ScrollBar(ObjectTreeNode* button);
    // The record deleted from the laboratory and the laboratory saved; null does nothing.
    void DeleteExperiment(ExperimentRecord* record);
    // Leaves the experiment for the action (m_nQuestion codes 1 to 5): true when the name input
    // was opened to save a changed experiment first.
    bool LeaveLevel(int32_t action);
    // The answer to the pending question m_nQuestion.
    void OnQuestionResult(uint8_t yes);
    // The context fields cleared, the context menu hidden, m_nPartsPlaced recounted.
    void ForgetContext();

    // Per-frame input: the steps of Update besides the mouse's (game/flow/zor_game_update.cpp
    // holds the order; zor_game_keys.cpp, zor_game_context_menu.cpp, zor_game_professor.cpp,
    // zor_game_furniture.cpp, zor_game_element_effects.cpp the steps).
    // The key table, while the desktop has the focus: each key fires once per press (the edge
    // rule of m_nLastKey), by its screen and mode.
    void OnKeys();
    // The key is down and not the last key that fired: it becomes the last key. True then.
    bool KeyFires(uint8_t dik);
    // The wheel's delta (120 per notch): |delta / 120| turns of the held elements (integer
    // division), one way for a positive delta and the other for a negative one.
    void TurnByWheel(int32_t delta);
    // The context menu closed once the cursor is farther than its VALF + 0.3 from it and the
    // hovered thing is another; opened (ShowContextMenu) once the mouse rests more than 0.15 s
    // over an element or a connection, with the tooltip's counts of the element's kind; in play
    // mode what the editor left locked is forgotten.
    void CloseContextMenu();
    void OpenContextMenu();
    void ForgetLockedContext();
    // The context menu at the position for the element or the connection: nothing for neither,
    // a FIXED element, a run, or a position over the bar (x > 3.15) or below the table
    // (y <= -2.2). Hidden, it is shown at the position (z -0.05, x at least -4.0, y at most 2.9)
    // with every button enabled (VALN 1, pass colours (1, 0.8, 0) and (1, 1, 1)) and then those
    // the element's permissions, FIXED or play mode rule out disabled (VALN 0, (0.6, 0.6, 0.6)
    // and (0.3, 0.3, 0.3)); shown, it is hidden.
    void ShowContextMenu(const D3DXVECTOR3& position, ObjectTreeNode* element,
                         Connection* connection);
    // The tooltip's key for what is under the mouse ("fixed_cable", "fixed_belt", "fixed_rope"
    // for a connection), fed to the tooltip while "ToolTips" is on.
    void UpdateTooltipKey();
    // The professor shown when called in (-3.0) and hidden once back home exactly; outside the
    // start screen his speech (the pending clip on arrival, the mouth while it plays, home when
    // done) and his head's and face's motion; on the start screen a menu clip every 18 to 20 s.
    void UpdateProfessorVisibility();
    void UpdateProfessor(double dt);
    void UpdateMenuSpeech();
    // The professor's stored x back to his home x.
    void SendProfessorHome();
    // The laboratory furniture: the catalogue bars, the button board, the belt flag's cloth, the
    // tab strip, the two planks opening and closing by mode and run, the idle speech.
    void UpdateFurniture();
    void UpdateCataloguePlank();
    void UpdateBarPlank();
    void UpdateIdleSpeech();
    // The element animations and effects of the laboratory, or the start-screen candle's
    // flicker.
    void UpdateEffects(double dt);
    // The effects of the group's elements: candles' and the blowtorch's flames and heat cones,
    // the catalogue belt flag's cloth and every belt flag's pinned edge, a burst balloon's
    // emitter once its particles live.
    void UpdateElementEffects(ObjectTreeNode* group);
    // The editor/game switch's lever stops at +-0.785398 about y.
    void ClampSwitchLever(double dt);

    // The on-screen display: the seven points of one electric arc at growth t (nothing for t < 0).
    void BuildLightningArc(float t, const D3DXVECTOR3& position, PointList* list);
    // The title line: "name (position/count)" of the laboratory's current record, or
    // "name (-/count)" without one; out holds size bytes with the terminating zero.
    void FormatTitle(char* out, size_t size) const;

    // Drawing of the held parts, fuzes, connections, target lines and element symbols
    // (game/simulation/zor_game_drawing.cpp and zor_game_held.cpp). Drawing never changes a
    // fuse's path: the level's RefreshFuzePaths renews them.
    //
    // Every object of the node's subtree rendered with the shader at the game time; the context
    // element's subtree is skipped unless the placement look in force is the invalid one. A null
    // shader draws nothing.
    void DrawSubtreeWithShader(ObjectTreeNode* node, Shader* shader);
    // The last tag of the category type in the element's subtree whose distance d from the
    // cursor is above max and either below a positive min or at most the VALF of the node that
    // owns the tag's object; null when none counts.
    Tag* FindConnectorTagAtCursor(ObjectTreeNode* element, uint8_t type, float min, float max);
    // Chooses the placement look of the held parts ("selection_valid" or "selection_invalid"
    // into m_pSelectionShader) and draws them with it.
    void DrawHeldParts();
    // The white 0.1 strip of "target_line" from A's to B's position, only when both lie inside
    // |x| <= 5 and |y| <= 4.
    void DrawTargetLine(ObjectTreeNode* a, ObjectTreeNode* b);
    // The goal symbol 0.12 left ("symbol_goal") or else the unlock symbol 0.12 right
    // ("symbol_unlock") of every node of the list (ObjectTreeNode*); a fuze's place is its
    // path's midpoint.
    void DrawElementSymbols(const PtrList* list);
    // Ends laying a fuze (its cursor point taken off; a fuze of one point deleted), hides the
    // context menu and deletes a single held part that came from a bar: 1 when it did, else 0.
    int32_t CancelHeld();
    // Every "tmo_fuze" of the list (ObjectTreeNode*) that has a fuse is drawn with the shader
    // (which becomes the fuse's own); a null shader draws nothing.
    void UpdateFuzePaths(const PtrList* list, Shader* shader);
    // Game time of the last border check of the held parts.
    double m_dLastBorderCheck = 0.0;

    // The five flip counters of the table in game/flow/zor_game_counters.cpp, on their groups
    // (looked up by name when not bound yet), and VELOCITY 10 on "mo_element_count". E_FAIL, with
    // a "\tFAILED (...)" line at level 3, for a missing group or a digit script that adds no
    // digit; the start-up then ends.
    HRESULT MakeCounters();

    // The object's own shader copy: the one it has, or a new one; null when none can be made.
    static Shader* PrivateShaderOf(Object3D* object);

    // What the controller is built over (not owned).
    SceneWorld* m_pWorld;
    GfxHandler* m_pGfx;
    ShaderLibrary* m_pShaders;
    Mirn3D* m_pDevice;
    GameHost* m_pHost;

    // The level's in-memory records are bound to this scrambler.
    Scrambler m_Scrambler;
    float m_fHammerReach = 0.0f;  // measured by the start-up; read by the hammer cycle
    std::unique_ptr<CZORLevel> m_pLevel;
    StringTable m_StringTable;
    std::unique_ptr<LabArchive> m_pLab;
    // The physics world; the contact rules install their handler on it.
    std::unique_ptr<PhysicsWorld> m_pPhysics;
    // Every connection record; made with the device object and its camera.
    std::unique_ptr<ConnectionManager> m_pConnections;
    std::unique_ptr<FlagList> m_pFlags;  // the cloth flags of the elements
    ConeStore m_Cones;                   // every cone and wind pair on a tag

    // Mode flags.
    uint8_t m_bStartScreen = 1;    // the start screen is shown
    uint8_t GameMode = 1;          // campaign experiments are played
    uint8_t m_bPlayMode = 0;       // 1 play mode, 0 editor mode
    uint8_t m_bEditorSession = 0;  // the player's laboratory is open
    int32_t nMode = 0;  // pending screen: 0 none, 1 experiment choice, 3 certificate, 4 lab choice

    // Campaign and run state.
    uint32_t m_nScoreTotal = 0;
    int32_t m_nLevelID = 0;
    uint8_t m_bNewGame = 0;  // the campaign came from the new-game note
    uint8_t m_bReplay = 1;   // a campaign experiment was solved; blocks the certificate
    int32_t m_nPartsPlaced = 0;
    uint8_t m_bCameraFollow = 0;
    double m_dLevelStartTime = 0.0;  // game time the experiment started

    // Scene nodes and objects (BindScene).
    ObjectTreeNode* m_pGameGroup = nullptr;     // "mo_game"
    ObjectTreeNode* m_pElementBars = nullptr;   // "element_bars": the templates of the bars
    ObjectTreeNode* m_pSelection = nullptr;     // "selection": the held parts
    ObjectTreeNode* m_pCursor = nullptr;        // "cursor"
    ObjectTreeNode* m_pCameraLookAt = nullptr;  // "camera_look_at"
    int32_t m_nCameraState = kCameraIdle;
    ObjectTreeNode* m_pBarDesk = nullptr;            // "tmo_element_bars_pult"
    ObjectTreeNode* m_pBarSignal = nullptr;          // "tmo_element_bars_signal"
    ObjectTreeNode* m_pDummyBorders = nullptr;       // "mo_dummy_borders"
    ObjectTreeNode* m_pElementSymbolNode = nullptr;  // "mo_element_symbol"
    Object3D* m_pElementSymbol = nullptr;            // its object 0
    ObjectTreeNode* m_pContextMenu = nullptr;        // "mo_gui_menu_context"
    Object3D* m_pBarBoard = nullptr;                 // "to_level_bar_board" of the template objects
    ObjectTreeNode* m_pPlugTemplate = nullptr;       // the template "tmo_power_plug"

    // The game flow's fields, in the controller's table order (game/flow defines their
    // operations).
    D3DXVECTOR3 m_vPickOrigin{0, 0, 0};
    D3DXVECTOR3 m_vPickDir{0, 0, 0};
    int32_t m_nLastMouseX = 0;
    int32_t m_nLastMouseY = 0;
    double m_dLastMouseMove = 0.0;
    double m_dLastActionFail = 0.0;
    ObjectTreeNode* m_pGrabbed = nullptr;
    uint8_t m_bButtonHeld[3] = {};             // per mouse button, from the press to the release
    uint8_t m_LabHeader[kLabHeaderSize] = {};  // the header of the laboratory read last
    FlowOwned<HintTooltip> m_pTooltip{nullptr, nullptr};
    ObjectTreeNode* m_pMenuGroup = nullptr;         // "mo_menu"
    ObjectTreeNode* m_pBarTabs = nullptr;           // "element_bars_tabs"
    ObjectTreeNode* m_pButtonBoard = nullptr;       // "tmo_pult_buttonboard"
    ObjectTreeNode* m_pBarOscillator = nullptr;     // "tmo_element_bars_oscillator"
    ObjectTreeNode* m_pBarPlankBottom = nullptr;    // "mo_element_bars_plank_bottom"
    ObjectTreeNode* m_pLevelBarPlank = nullptr;     // "mo_level_bar_plank"
    ObjectTreeNode* m_pBeltFlag = nullptr;          // "tmo_belt_flag" in "element_bars"
    ObjectTreeNode* m_pSwitchEditorGame = nullptr;  // "mo_switch_editor_game"
    ObjectTreeNode* m_pScrollUp = nullptr;          // "mo_button_scroll_up"
    ObjectTreeNode* m_pScrollDown = nullptr;        // "mo_button_scroll_down"
    ObjectTreeNode* m_pProf = nullptr;              // "mo_prof"
    ObjectTreeNode* m_pCertificate = nullptr;       // "mo_certificate"
    ObjectTreeNode* m_pHeldPlug = nullptr;
    Object3D* m_pPickedObject = nullptr;
    int32_t m_nPressX = 0;
    int32_t m_nPressY = 0;
    int32_t m_nBandX = 0;
    int32_t m_nBandY = 0;
    uint8_t m_bRubberBand = 0;
    ClipPlaneSet m_PickBuffer;  // the rubber band's planes
    int32_t m_nLastKey = 0;
    uint8_t m_bPulledBack = 0;
    uint8_t m_bPullingBack = 0;
    // The message ticker (a MessageListView of the game flow, made with the effect looks).
    FlowOwned<MessageList> m_pMessages{nullptr, nullptr};
    ObjectTreeNode* m_pConnectStart = nullptr;  // the element the pending connection began at
    uint8_t m_bEndRegrabbed = 0;
    ObjectTreeNode* m_pWallEdited = nullptr;
    int32_t m_nZoneHandle = 0;
    D3DXVECTOR3 m_vZoneScale{0, 0, 0};
    int32_t m_nWallHandle = 0;
    ObjectTreeNode* m_pTargetPicking = nullptr;
    D3DXVECTOR3 m_vGrabPoint{0, 0, 0};
    std::unique_ptr<PointList> m_pTargetLine;  // holds (0, 0, 0) and (-1, 0, 0) from the start
    std::unique_ptr<PointList> m_pArcPoints;   // the electric arcs' points
    double m_dLastActivity = 0.0;
    double m_dMenuSpeechTime = 0.0;
    int32_t m_nQuestion = 0;   // the pending question or action
    int32_t m_nInputKind = 0;  // the name input: 0 save-as, 1 overwrite question, 2 rename
    ExperimentRecord* m_pSelectedRecord = nullptr;
    int32_t m_nSpeechOpenResult = 0;
    D3DXVECTOR3 m_vPressCursor{0, 0, 0};
    D3DXVECTOR3 m_vBandCursor{0, 0, 0};
    uint8_t m_bSkipStartSpeech = 0;
    uint8_t m_bCableReversed = 0;
    ExperimentRecord* m_pRecordToDelete = nullptr;
    // The five flip counters in GameCounter order (game/simulation/game_host.h), and their
    // groups.
    static constexpr int32_t kCounterCount = 5;
    FlowOwned<DigitCounter> m_pCounters[kCounterCount] = {{nullptr, nullptr},
                                                          {nullptr, nullptr},
                                                          {nullptr, nullptr},
                                                          {nullptr, nullptr},
                                                          {nullptr, nullptr}};
    ObjectTreeNode* m_pCounterGroups[kCounterCount] = {};
    FlowOwned<StartScreenLamp> m_pLamp{nullptr, nullptr};
    std::unique_ptr<RopeChain> m_pLampRope;
    uint8_t m_bImport = 0;  // 1 import, 0 export while the file chooser is open
    Connection* m_pHoverConnection = nullptr;
    Connection* m_pContextConnection = nullptr;
    static constexpr size_t kCertificateSize = 128;
    char m_szCertificate[kCertificateSize] = "certificate_status_trainee";
    int32_t m_nTooltipPlaced = 0;
    int32_t m_nTooltipLimit = 0;
    PtrListPos m_pRenameItem = nullptr;  // the experiment list's item being renamed
    CMirnString m_strInputName{""};      // the naming box's text
    int32_t m_nCatalogueBar = -1;        // the catalogue bar chosen last, -1 none

    // Picking and connecting state.
    ObjectTreeNode* m_pSourceGroup = nullptr;
    ObjectTreeNode* m_pSourceEntry = nullptr;
    Connection* m_pPendingConnection = nullptr;  // the connection being drawn
    ObjectTreeNode* m_pFuzeDrawn = nullptr;
    ObjectTreeNode* m_pHoverElement = nullptr;
    ObjectTreeNode* m_pHoverNode = nullptr;
    ObjectTreeNode* m_pContextElement = nullptr;

    // Placement and on-screen shaders (InitEffectLooks).
    Shader* m_pSelectionValidShader = nullptr;    // "selection_valid"
    Shader* m_pSelectionInvalidShader = nullptr;  // "selection_invalid"
    Shader* m_pSelectionShader = nullptr;         // the placement look in force
    Shader* m_pSelectedElementShader = nullptr;   // "selected_element"
    Shader* m_pTargetLineShader = nullptr;        // "target_line"
    Shader* m_pLightningShader = nullptr;         // "lightning"
    Shader* m_pFuseShader = nullptr;              // "fuze"
    Shader* m_pGoalSymbolShader = nullptr;        // "symbol_goal"
    Shader* m_pUnlockSymbolShader = nullptr;      // "symbol_unlock"
    Shader* m_pStretchSymbolShader[2] = {};       // "symbol_stretch_1", "symbol_stretch_2"

    // The players of the spoken comments and of the theme music; the application closes both at
    // exit.
    MusicStream m_SpeechStream;
    MusicStream m_MusicStream;

    // Effect looks (InitEffectLooks).
    GfxEntry* m_pEffectTextures[kEffectTextureCount] = {};
    ColorGradientAffector m_Gradients[kEffectGradientCount];
    FlickerAffector m_Flicker;
    ParticleFadeAffector m_ParticleGravity;
    RandomForceAffector m_RandomForce;

    // One row of the preset table (zor_game_effects.cpp).
    struct EffectPreset;

private:
    // Picking steps (game/flow/zor_game_picking.cpp, zor_game_placing.cpp,
    // zor_game_release.cpp, zor_game_zones.cpp, zor_game_update.cpp).
    // The held elements came from the catalogue or the parts bar.
    bool HoldsFromBar() const;
    bool HoldsAny() const;
    void HideContextMenu();
    void PressWithEmptyHold();
    void PressWhileHolding(int32_t button);
    // Takes the dummy of a re-grabbed connection end's kind from the catalogue into the hold.
    void TakeEndDummy(const Tag* tag);
    // The placed elements' new drag after a press on one of them.
    void StartGroupDrag(ObjectTreeNode* element);
    void PlaceHeld();
    // Whether a limit refuses the held element, with its message posted.
    bool PlacementLimited(const ObjectTreeNode* held);
    // The copy of the held element placed (a fuze dummy becomes a fuze); null when none.
    ObjectTreeNode* PlaceCopy(ObjectTreeNode* held);
    void UseUpBarEntry();
    void CancelPlacing();
    void ResizeZone();
    void LengthenWall();
    // Removes the segments a refused drop had added to the lengthened wall.
    void UndoWallGrowth();
    void CollectRubberBand();
    // The released placed elements back into the parts bar (play mode).
    void ReturnHeldToBar();
    // The held elements go into the group's children with their connections handed back.
    void GiveBackToBar();
    // The links the hold group's elements lose to the machine, off the level's link count.
    void DisconnectHeld();
    // The hold group goes absolute where it is (its free position its POSREL, the cursor's
    // saved position the grab's), and its elements' links to the machine are taken apart.
    void HoldInPlace();
    void UpdateHover();
    void DeleteOverBar();
    void DispatchMouseButtons();
    // The user name holds the access word: no limit applies.
    bool HasAccessWord() const;
    // The parts bar arranged, the hover and context fields forgotten and the source entry found
    // again (the bar's entries are new nodes afterwards).
    void ArrangeBarAndForget();

    // Held-part steps (zor_game_held.cpp).
    // Whether a held dummy of the kind (a connection type, or 0 for the fuze dummy) may be put
    // down where it is.
    bool DummyLookValid(int32_t kind);
    // The tag of the type under the cursor as the connect tool takes it: the belt gear's belt
    // tag within 0.17 of its centre but not within 0.03, every other with the owner's VALF.
    Tag* ConnectorTagAtCursor(ObjectTreeNode* element, uint8_t type);
    // The look of held elements: invalid at once over the machine or with a fuze off the table,
    // else by the borders and the desk at most every 0.25 s.
    void ChoosePlacementLook();
    // The fuze being laid loses its cursor point; one left alone is deleted.
    void EndFuzeLaying();
    // Drawing steps (zor_game_drawing.cpp).
    // The selected connection, or else the pending one, drawn once more while nothing is under
    // the cursor and the run is stopped.
    void DrawHighlightedConnection();
    // Shadow steps (game/flow/zor_game_shadows.cpp).
    // The lamp's rope as a 0.03 strip from its "Rope" tag to (0, 2.5, 0) at z -0.75, on the
    // start screen while the lamp has its node: once as it is (the shadow pass), or once per
    // pass of the shader at time 0 (the on-screen display).
    void DrawLampRope(Shader* shader = nullptr);

    // On-screen display steps, in the display's order (game/flow/zor_game_hud.cpp: the frame
    // of the display, the held parts, the parts-bar counts, the ticker and the effects;
    // zor_game_hud_marks.cpp: goal lines, band, symbols and handles; zor_game_hud_texts.cpp:
    // the texts and the tooltip; zor_game_lightning.cpp: the arcs). A scene node, object or
    // shader that is missing skips its item without a word, since the display runs every frame.
    void DrawStartScreenLogo();
    void DrawHeldAndContext();
    void DrawBarCounts();
    // Whether a parts-bar entry shows: its POS y inside the bar's window and the bar plank at
    // rest (any angle; while it turns every entry hides). The display's only rule for the bar.
    bool BarEntryShown(const ObjectTreeNode* entry) const;
    void DrawTicker();
    void DrawEffects();
    void DrawGoalLines();
    void DrawLightningArcs();
    void DrawHudTexts();
    void DrawRubberBand();
    void DrawSymbols();
    void DrawHandles();
    // "mo_certificate" of the live tree is visible (looked up by name: the display outlives
    // nodes that scripts may drop).
    bool CertificateShown() const;

    // Switching steps (zor_game_actions.cpp).
    // The valve handle's ROTREL z: 0, pi/2, 0.
    void ToggleValve(ObjectTreeNode* valve);
    // Candles and the blowtorch: VALF, the flame object (object 1) and the heat tag's emitter.
    void ToggleFlame(ObjectTreeNode* element);
    // The flag's two segments go up (0.38) or down (0) on its mast.
    void ToggleFlag(ObjectTreeNode* flag);
    // A switched element whose VALF now differs from its start value reports its goal.
    void ReportSwitched(ObjectTreeNode* element);

    // Adds and configures one preset's entry at the position, turned to the direction (a zero
    // direction leaves the emitter's own); the entry is not recorded.
    EffectEntry* MakeEffect(const EffectPreset& preset, const D3DXVECTOR3& position,
                            const D3DXVECTOR3& direction);
    // Configures the emitters of an entry that was already added.
    void ConfigureEffect(EffectEntry* entry, const EffectPreset& preset,
                         const D3DXVECTOR3& position, const D3DXVECTOR3& direction);
    // The step length of the live tree (the one-shot smoke runs for one).
    double StepLength() const;
    // Contact steps (contact_rules.cpp).
    void CountConnectionGoals(ObjectTreeNode* ea, ObjectTreeNode* eb);
    // A nail's "Pike" near the contact punctures the balloon (0.14 for the hammer's nail).
    void ContactNail(ObjectTreeNode* balloon, const ObjectTreeNode* balloonElement,
                     const ObjectTreeNode* nail, const CollisionRecord& record);
    void ContactSwitchLever(ObjectTreeNode* lever);
    // A burning candle touched near its heat tag goes out.
    void ContactCandle(ObjectTreeNode* candle, const CollisionRecord& record);
    // The sound of A's element, louder the faster the hit.
    void PlayImpactSound(const ObjectTreeNode* na, float pointSpeedSq) const;
    // The first reaction that B's name (or an arrow or blade as A) calls for; the result.
    int32_t ContactByName(CollisionRecord* record, ObjectTreeNode* na, ObjectTreeNode* nb,
                          const ObjectTreeNode* ea, const ObjectTreeNode* eb, bool loud);
    void ContactBellowsLever(ObjectTreeNode* lever, const CollisionRecord& record, bool loud);
    void ContactSpring(CollisionRecord* record, ObjectTreeNode* spring, bool loud);
    // Plays the sound of the key once through the host.
    void PlaySound(const char* key) const;

    // Connect tool steps (game/flow/zor_game_connect.cpp).
    // A new pending connection at the free tag (a cable with its plug, settled).
    void StartConnection(ObjectTreeNode* element, Tag* tag);
    // A cable's plug needs the hovered node to hang on; false, with a log line, without it.
    bool CanPlacePlug(const Tag* tag) const;
    // The belt's end at the tag: its radius and shape; false, with a log line, when the held
    // dummy has no "Wheel" tag.
    bool EndBeltAt(Connection* connection, Tag* tag);
    // A clone of "tmo_power_plug" on the hovered node at the tag, kept in the tag's second
    // attachment; the plug deleted and the attachment cleared.
    void PlacePlug(Tag* tag);
    void DeletePlug(Tag* tag);
    // The held plug dummy's first two children shown (1) or hidden (0).
    void ShowHeldPlug(int32_t visible);
    // A connection made with a "level_bar" dummy uses one of the entry's COUNT.
    void UseBarConnector();
    // The held dummy deleted and the holding ended.
    void EndConnectorHolding();
    // One error line of the connect tool and the element actions in the live tree's log.
    void LogTool(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Element action steps (game/flow/zor_game_selection_actions.cpp, zor_game_turn.cpp).
    // The action on every held element that is neither a bar entry nor FIXED.
    void ActOnHeld(int32_t kind, uint8_t flag);
    // Whether the held elements fit after an action: the stretch limit pulled nothing back and
    // they overlap neither the desk, the borders, the machine nor each other.
    bool HeldFit();
    // The turning rules of the pipes, the wall, the cannon (false, with a log line, without its
    // "Direction" tag), the board and every other element.
    void TurnPipe(ObjectTreeNode* pipe, float d);
    void LayOutPipeEnds(ObjectTreeNode* pipe);
    // Every tag link of the machine made again from where its elements are.
    void RelinkElements();
    void TurnWall(ObjectTreeNode* wall);
    bool TurnCannon(ObjectTreeNode* cannon, float d);
    void TurnBoard(ObjectTreeNode* board, float d);
    void TurnPlain(ObjectTreeNode* element, float d);
    // A turned fuze is taken up again as a fuze dummy held at the cursor.
    void PickUpFuze();
    // After a turn: the hold group's transforms, the shadows and its elements' initial state.
    void SettleHeld();
    // Fuze drawing steps (game/flow/zor_game_fuze_drawing.cpp): a new fuze at the cursor, one
    // more point at the cursor, and what every placed point needs (look, initial state, path).
    ObjectTreeNode* StartFuze();
    ObjectTreeNode* AddFuzePoint();
    void SettleFuze(ObjectTreeNode* fuze);

    // Physical set-up (zor_game_physics.cpp).
    // A static body from the node's object, kept by the node; a log line when it has none.
    void BuildTableBody(ObjectTreeNode* node, int32_t objectIndex);
    // A chain of 5 segments for every rope connection that has both tags, from the to-tag to
    // the from-tag, fastened to the bodies of the nodes owning the two tags' objects.
    void BuildRopeChains();
    // Tick steps (zor_game_tick.cpp).
    // The start screen's machine is looked up below "mo_menu" in every tick, since the game
    // flow loads and drops it; a part it lacks is skipped.
    void TickStartScreen(double dt);
    void MenuValve(ObjectTreeNode* menu);
    void MenuGears(ObjectTreeNode* menu, double dt);
    void MenuNotes(ObjectTreeNode* menu, double dt);
    void TickLaboratory(double dt);
    void SignalLamp(double dt);
    void Counters(double dt);
    void CameraFollow();
    // The look-at node glides to the point in a quarter second; state is the new camera state.
    void GlideLookAt(const D3DXVECTOR3& target, int32_t state);
    void DrawnCable(double dt);
    // Screen-change steps (game/flow/zor_game_campaign.cpp).
    // Sounds stopped, the next frame's time zero, the physics world cleared.
    void LeaveScreen();
    // "mo_menu" shown and moving with "mo_game" hidden and frozen, or the other way round; the
    // live tree settled without time passing.
    void ShowMenuScene(bool menu);
    // The device's camera at the eye, looking at the origin, applied.
    void PlaceCamera(const D3DXVECTOR3& eye);
    // The steam of the start screen and every other effect of the scene removed.
    void StopMenuEffects();
    // Both planks at 0 and the button board edge-on, turning at the angular velocity.
    void TurnBoard(float angularVelocity);
    void ResetStartStopLever();
    // Start-screen steps: the notes shuffled about their homes, the steam and the candle lit,
    // the lamp made on its rope when there is none.
    void ShuffleNotes();
    void LightMenuMachine();
    void HangLamp();
    // The level's task text in the memo box, read-only, shown and focused.
    void ShowTaskText();

    // Mode switch, button and question steps (game/flow/zor_game_modes.cpp,
    // zor_game_buttons.cpp, zor_game_context_buttons.cpp, zor_game_questions.cpp).
    // The cable being drawn ended, the holding ended and the held elements dropped in; a new
    // part held from a bar is let go instead (as by the right button).
    void EndHolding();
    // The lever of "mo_switch_start_stop" (its child 0); null without it.
    ObjectTreeNode* StartStopLever() const;
    void StopRun();
    void StartRun();
    // With a chance of (last + 1) in 30, clip r of the folder opened and the professor called in;
    // m_dLastActivity the game time (campaign only).
    void SpeakSwitchClip(const char* folder, int32_t last);
    // The solved campaign experiment back to its prepared record, locked elements fixed.
    void AfterStop();
    void IntoPlayMode();
    void IntoEditorMode();
    // The button the pressed node counts for: the nearest BKS 5 node above it, else itself.
    ObjectTreeNode* ButtonOf(ObjectTreeNode* node) const;
    // One press of the button node, by the face in force and then the names of both faces.
    void PressButton(ObjectTreeNode* button);
    bool PressEditorButton(ObjectTreeNode* button);
    bool PressGameButton(const ObjectTreeNode* button);
    void PressContextButton(const ObjectTreeNode* button);
    void DeleteContext();
    void LockContext();
    void PickTargetForContext();
    // A Yes/No question to the desktop (its pending question), texts by key.
    void AskDesktop(const char* textKey, const char* captionKey);
    // The exit buttons' question: leaving the player's laboratory (code 9) or the campaign.
    void AskToLeave();
    void ResetExperiment();
    void OpenLevelProperties();
    void OpenOptions();
    // The codes of m_nQuestion: the LeaveLevel actions (1 load the chosen experiment, 2 a new
    // one, 3 and 4 the start screen, 5 the experiment list) and the questions asked.
    static constexpr int32_t kLeaveToLoad = 1;
    static constexpr int32_t kLeaveToNew = 2;
    static constexpr int32_t kLeaveToStartScreen = 3;
    static constexpr int32_t kLeaveToStartScreenToo = 4;
    static constexpr int32_t kLeaveToList = 5;
    static constexpr int32_t kQuestionDelete = 7;
    static constexpr int32_t kQuestionLeaveLab = 9;
    static constexpr int32_t kQuestionClear = 11;
    // The action of LeaveLevel done at once.
    void DoLeaveAction(int32_t action);
    // The level stored into its laboratory record and the laboratory saved.
    void SaveLevelToLab();
    void HideChooseLevel();
    // The world's handler calls OnContact of the game given as its context, so that two games
    // never see each other's contacts.
    static int ContactHandler(CollisionRecord* record, void* game);
};
