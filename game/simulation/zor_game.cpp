/*
 * Builds and tears down the controller and runs the start-up steps that tie it to the scene. The
 * constructor makes the owned parts and sets the mode flags; the destructor releases them in a
 * fixed order while the scene world, which it does not own, is still there. Tag categories, node
 * bindings and the hammer's reach are read from or written to that world's live and template
 * trees. The bound pointers and flags are then shared state that the rules, the level and the game
 * flow use directly.
 */
#include "game/simulation/zor_game.h"

#include <new>

#include "engine/core/lab_archive.h"
#include "engine/core/proto.h"
#include "engine/render/mirn3d.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_chain.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/fuse.h"
#include "game/simulation/zor_level.h"

namespace {

// The categories in the order that decides which one a tag belongs to.
const struct {
    const char* name;
    // "Fire" and "Rope" share kTagTypeRope, so a type cannot always be turned back into one name.
    uint8_t type;
} kTagCategories[] = {
    {"Pipe", kTagTypePipe},       {"Gear", kTagTypeGear},  {"Mechanic", kTagTypeMechanic},
    {"Magnetic", kTagTypeMagnet}, {"Fire", kTagTypeRope},  {"Power", kTagTypePower},
    {"Rope", kTagTypeRope},       {"Wheel", kTagTypeBelt}, {"Light", kTagTypeLight},
    {"Heat", kTagTypeHeat},       {"Wind", kTagTypeWind},
};

// The node of that exact name in the tree, or null with a log line naming it.
ObjectTreeNode* FindNamed(const ObjectTree* tree, const char* name) {
    ObjectTreeNode* node = tree->Find(name);
    if (node == nullptr && tree->GetLog() != nullptr) {
        tree->GetLog()->Log(kLogError, "CZORGame::BindScene - node %s missing\tFAILED", name);
    }
    return node;
}

// The fuses of the fuzes in the node's subtree: nodes do not know the fuse they hold, so the
// controller frees those still on the table (or held, or being laid) when it goes.
void FreeFuses(ObjectTreeNode* node) {
    if (node == nullptr) {
        return;
    }
    // Deleting null does nothing, so nodes that hold no fuse need no test.
    delete node->fuse;
    node->fuse = nullptr;
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        FreeFuses(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos));
    }
}

}  // namespace

CZORGame::CZORGame(SceneWorld* world, GfxHandler* gfx, ShaderLibrary* shaders, Mirn3D* device,
                   GameHost* host)
    : m_pWorld(world), m_pGfx(gfx), m_pShaders(shaders), m_pDevice(device), m_pHost(host) {
    // The level receives a controller whose later parts, m_pPhysics among them, are still null, so
    // its constructor cannot use them. A failed allocation here leaves null too, which BindScene
    // tests for.
    m_pLevel.reset(new (std::nothrow) CZORLevel(this));
    m_pConnections.reset(new (std::nothrow) ConnectionManager(
        device, device != nullptr ? device->GetCamera() : nullptr));
    m_pLab.reset(new (std::nothrow) LabArchive);
    m_pFlags.reset(new (std::nothrow) FlagList);
    m_pPhysics.reset(new (std::nothrow) PhysicsWorld);
    // Has to follow the creation of m_pPhysics, since the handler is installed on that world.
    InstallContactHandler();
    m_pTargetLine.reset(new (std::nothrow) PointList);
    if (m_pTargetLine != nullptr) {
        m_pTargetLine->Append(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        m_pTargetLine->Append(D3DXVECTOR3(-1.0f, 0.0f, 0.0f));
    }
    m_pArcPoints.reset(new (std::nothrow) PointList);
    SetConstructionModeFlags();
}

CZORGame::~CZORGame() {
    // The fuses are reached through the live tree, so the scene world must outlive the controller.
    if (m_pWorld != nullptr && m_pWorld->GetLiveTree() != nullptr) {
        FreeFuses(m_pWorld->GetLiveTree()->GetRoot());
    }
    m_pLevel.reset();
    m_pLab.reset();
    m_pMessages.reset();
    m_pConnections.reset();
    m_pFlags.reset();
    m_pLampRope.reset();
    m_pPhysics.reset();
    m_pTargetLine.reset();
    m_pArcPoints.reset();
    for (FlowOwned<DigitCounter>& counter : m_pCounters) {
        // A counter that was never made has a null deleter as well; reset calls the deleter only
        // for a non-null pointer.
        counter.reset();
    }
    m_pLamp.reset();
    // The wind rules pass cones to the physics world by address, so the cones go after the world.
    m_Cones.Clear();
}

// Construction; ShowStartScreen; StartCampaign; EnterEditorLab. ToggleEditorGame toggles the
// play mode alone.
const ModeFlags CZORGame::kConstructionFlags = {1, 1, 0, 0};
// The values stand for start screen, game mode, play mode and editor session. Play mode is kept
// here: coming from a campaign, m_bPlayMode stays 1.
const ModeFlags CZORGame::kStartScreenFlags = {1, 0, kModeFlagKeep, 0};
const ModeFlags CZORGame::kCampaignFlags = {0, 1, 1, 0};
const ModeFlags CZORGame::kEditorLabFlags = {0, 0, 0, 1};

void CZORGame::ApplyModeFlags(const ModeFlags& row) {
    const struct {
        int32_t value;
        uint8_t* flag;
    } flags[] = {{row.startScreen, &m_bStartScreen},
                 {row.gameMode, &GameMode},
                 {row.playMode, &m_bPlayMode},
                 {row.editorSession, &m_bEditorSession}};
    for (const auto& entry : flags) {
        // The test comes before the cast, because kModeFlagKeep (-1) stored in a uint8_t would
        // become 255 and read as a set flag.
        if (entry.value != kModeFlagKeep) {
            *entry.flag = static_cast<uint8_t>(entry.value);
        }
    }
}

void CZORGame::RegisterTagCategories() {
    NamedEntryList* categories = m_pWorld->GetTagCategories();
    for (const auto& category : kTagCategories) {
        // With this order a tag named "Mechanic02" becomes kTagTypeMechanic: neither "Pipe" nor
        // "Gear", the two earlier names, occurs in it.
        categories->Add(category.name, category.type, 0);
    }
}

bool CZORGame::BindScene() {
    const ObjectTree* live = m_pWorld->GetLiveTree();
    const ObjectTree* templates = m_pWorld->GetTemplateTree();
    m_pGameGroup = FindNamed(live, "mo_game");
    // The order of the tests matters: the level binds its groups only once "mo_game" is found and
    // the level exists. On failure the pointers below keep their earlier values.
    const bool groups = m_pGameGroup != nullptr && m_pLevel != nullptr && m_pLevel->BindGroups();
    if (!groups) {
        return false;
    }
    m_pElementBars = FindNamed(live, "element_bars");
    m_pSelection = FindNamed(live, "selection");
    m_pCursor = FindNamed(live, "cursor");
    m_pCameraLookAt = FindNamed(live, "camera_look_at");
    m_pBarDesk = FindNamed(live, "tmo_element_bars_pult");
    m_pBarSignal = FindNamed(live, "tmo_element_bars_signal");
    m_pDummyBorders = FindNamed(live, "mo_dummy_borders");
    m_pElementSymbolNode = FindNamed(live, "mo_element_symbol");
    m_pContextMenu = FindNamed(live, "mo_gui_menu_context");
    m_pPlugTemplate = FindNamed(templates, "tmo_power_plug");
    // The nodes are tested only after every lookup has run, so one start-up logs all the missing
    // names instead of just the first.
    const ObjectTreeNode* const found[] = {m_pElementBars,  m_pSelection,         m_pCursor,
                                           m_pCameraLookAt, m_pBarDesk,           m_pBarSignal,
                                           m_pDummyBorders, m_pElementSymbolNode, m_pContextMenu,
                                           m_pPlugTemplate};
    for (const ObjectTreeNode* node : found) {
        if (node == nullptr) {
            return false;
        }
    }
    // The loop above has ruled out a null symbol node, so it can be dereferenced here.
    m_pElementSymbol = m_pElementSymbolNode->GetO(0);
    m_pBarBoard = templates->GetObjectManager()->FindByName("to_level_bar_board");
    CProto* log = live->GetLog();
    if (m_pElementSymbol == nullptr || m_pBarBoard == nullptr) {
        if (log != nullptr) {
            log->Log(kLogError, "CZORGame::BindScene - object %s missing\tFAILED",
                     m_pElementSymbol == nullptr ? "mo_element_symbol/0" : "to_level_bar_board");
        }
        return false;
    }
    return true;
}

Shader* CZORGame::PrivateShaderOf(Object3D* object) {
    if (object == nullptr) {
        return nullptr;
    }
    // Callers such as Beam write colours into the shader's passes, which in a shared shader would
    // show on other objects too. The copy is made once and reused, so calling this in every rule
    // pass adds no further copies.
    return object->HasPrivateShader() ? object->GetShader() : object->MakePrivateShader();
}

void CZORGame::MeasureHammerReach() {
    ObjectTree* templates = m_pWorld->GetTemplateTree();
    ObjectTreeNode* hammer = templates->Find("tmo_hammer");
    ObjectTreeNode* arm = hammer != nullptr ? hammer->FindChild("tmo_hammer_hammer", 0) : nullptr;
    if (arm != nullptr) {
        // The snap points' world positions are read below, so they must be current. The update
        // starts at the hammer, not the arm, so that the arm's parent transform counts.
        templates->UpdateTransforms(hammer);
    }
    const Tag* axle = arm != nullptr ? arm->FindTag("Mechanic02") : nullptr;
    const Tag* head = arm != nullptr ? arm->FindTag("Nail") : nullptr;
    if (axle == nullptr || head == nullptr) {
        if (templates->GetLog() != nullptr) {
            templates->GetLog()->Log(
                kLogError,
                "CZORGame::MeasureHammerReach - hammer arm or its snap points missing\tFAILED");
        }
        return;
    }
    D3DXVECTOR3 reach;
    D3DXVec3Subtract(&reach, &head->worldPosition, &axle->worldPosition);
    // Being a distance, the reach does not depend on where the template stands: an axle at (1, 1,
    // 0) and a head at (1.3, 1.4, 0) give 0.5.
    m_fHammerReach = D3DXVec3Length(&reach);
}
