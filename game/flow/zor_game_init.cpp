// The controller's start-up, CZORGame::Init, in its twelve steps. The scene's names are checked
// once, right after the start-screen machine is read and before any of them is used, so that the
// per-frame code meets only the nodes it was promised.

#include <cmath>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/core/proto.h"
#include "game/flow/digit_counter.h"
#include "game/flow/flow_owned.h"
#include "game/flow/game.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "game/ui/hint_tooltip.h"

namespace {

constexpr char kStringsPath[] = "scripts/strings/main.txt";
constexpr char kElementsPath[] = "scripts/elements/elements.msc";
constexpr char kMenuPipesPath[] = "scripts/elements/menu_pipes.msc";
constexpr char kLabDirectory[] = "data/labs/";
constexpr char kLabExtension[] = ".pwl";
constexpr char kThemePath[] = "data/music/theme.ogg";
// The theme streams through a 2-second buffer in 30 segments.
constexpr uint32_t kThemeSeconds = 2;
constexpr uint16_t kThemeSegments = 30;
// The menu gears turn against each other about z.
constexpr float kMenuGearSpeed = 2.0f;
// The context menu's circle: 2 pi as the scene's float.
constexpr float kCircle = 6.2831855f;

// The scene nodes the game flow keeps, besides the simulation's own (BindScene).
struct FlowNode {
    const char* name;
    ObjectTreeNode* CZORGame::*member;
};
const FlowNode kFlowNodes[] = {
    {"mo_menu", &CZORGame::m_pMenuGroup},
    {"element_bars_tabs", &CZORGame::m_pBarTabs},
    {"tmo_pult_buttonboard", &CZORGame::m_pButtonBoard},
    {"tmo_element_bars_oscillator", &CZORGame::m_pBarOscillator},
    {"mo_element_bars_plank_bottom", &CZORGame::m_pBarPlankBottom},
    {"mo_level_bar_plank", &CZORGame::m_pLevelBarPlank},
    {"mo_switch_editor_game", &CZORGame::m_pSwitchEditorGame},
    {"mo_button_scroll_up", &CZORGame::m_pScrollUp},
    {"mo_button_scroll_down", &CZORGame::m_pScrollDown},
    {"mo_prof", &CZORGame::m_pProf},
    {"mo_certificate", &CZORGame::m_pCertificate},
};

void RememberHome(ObjectTreeNode* node) {
    if (node != nullptr) {
        node->savedPosition = node->posRel;
    }
}

void Hide(ObjectTreeNode* node) {
    if (node != nullptr) {
        node->SetVisible(0);
    }
}

}  // namespace

HRESULT CZORGame::Init() {
    if (m_pWorld == nullptr) {
        return E_FAIL;
    }
    if (m_pHost != nullptr) {
        m_pHost->SkipNextFrameTime();
    }
    LoadStrings();
    RegisterTagCategories();
    if (!LoadElementTemplates()) {
        return E_FAIL;
    }
    BindScene();
    BindFlowScene();
    m_pWorld->GetScripter()->LoadMOs(m_pMenuGroup, kMenuPipesPath, nullptr, 0);
    if (!ValidateStartupScene() || !BindScene()) {
        return E_FAIL;
    }
    SetUpScene();
    SetUpMenuMachine();
    m_pLab->SetDirectory(kLabDirectory);
    m_pLab->SetExtension(kLabExtension);
    ObjectTree* live = m_pWorld->GetLiveTree();
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->InvalidateShadows(1);
    SelectCatalogueBar(-1);
    MeasureHammerReach();
    OpenTheme();
    if (FAILED(MakeCounters())) {
        return E_FAIL;
    }
    Game* app = Game::Instance();
    SetUserName(app != nullptr ? app->GetUserName() : nullptr);
    // Only made here; the start screen's set-up creates the lamp node itself.
    m_pLamp = MakeFlowOwned<StartScreenLamp>(this);
    ShowStartScreen();
    m_dMenuSpeechTime = app != nullptr ? app->GetGameTime() : 0.0;
    return S_OK;
}

void CZORGame::LoadStrings() {
    // A missing table leaves every text its key; the table has logged why.
    m_StringTable.Load(kStringsPath);
    m_pTooltip = MakeFlowOwned<HintTooltip>(&m_StringTable);
}

bool CZORGame::LoadElementTemplates() {
    const KeySetting key = LabKeySetting();
    if (m_pWorld->GetScripter()->LoadMOs(nullptr, kElementsPath, key.text, key.length) == 0) {
        EngineLog().Log(kLogFatal, "CZORGame::Init: the element templates \"%s\" could not be read",
                        kElementsPath);
        return false;
    }
    return true;
}

void CZORGame::BindFlowScene() {
    const ObjectTree* live = m_pWorld->GetLiveTree();
    for (const FlowNode& node : kFlowNodes) {
        this->*node.member = live->Find(node.name);
    }
    m_pBeltFlag =
        m_pElementBars != nullptr ? m_pElementBars->FindChild("tmo_belt_flag", 0) : nullptr;
}

void CZORGame::SetUpScene() {
    Hide(m_pGameGroup);
    Hide(m_pSwitchEditorGame);
    Hide(m_pCertificate);
    for (ObjectTreeNode* node : {m_pElementBars, m_pScrollUp, m_pScrollDown, m_pProf}) {
        RememberHome(node);
    }
    LayOutContextMenu();
    if (m_pElementSymbol != nullptr) {
        m_pElementSymbol->active = 0;
        m_pElementSymbol->pickable = 0;
    }
}

void CZORGame::LayOutContextMenu() {
    if (m_pContextMenu == nullptr) {
        return;
    }
    const int32_t count = static_cast<int32_t>(m_pContextMenu->GetChildCount());
    const float radius = m_pContextMenu->valF;
    for (int32_t i = 0; i < count; ++i) {
        ObjectTreeNode* button = m_pContextMenu->GetChild(i);
        const float angle = kCircle * static_cast<float>(i) / static_cast<float>(count);
        button->posRel.x = radius * std::sin(angle);
        button->posRel.y = radius * std::cos(angle);
    }
    m_pContextMenu->SetVisible(0);
}

void CZORGame::SetUpMenuMachine() {
    const ObjectTree* live = m_pWorld->GetLiveTree();
    ObjectTreeNode* gears = live->Find("mo_startmenu_gears");
    if (gears != nullptr && gears->GetChildCount() >= 2) {
        gears->GetChild(0)->angularVelocity.z = kMenuGearSpeed;
        gears->GetChild(1)->angularVelocity.z = -kMenuGearSpeed;
    }
    ObjectTreeNode* candle = live->Find("mo_startmenu_candle");
    PrivateShaderOf(candle != nullptr ? candle->GetO(1) : nullptr);
}

void CZORGame::OpenTheme() {
    Game* app = Game::Instance();
    if (app == nullptr || !app->HasSoundDevice()) {
        return;
    }
    // A theme that does not open leaves the player closed: the menus stay silent, said once here
    // (the stream itself logs nothing).
    const HRESULT opened = m_MusicStream.Open(app->GetSound().GetDevice(), 0, kThemePath,
                                              kThemeSeconds, kThemeSegments);
    if (FAILED(opened)) {
        EngineLog().Log(kLogError,
                        "CZORGame::OpenTheme - ERROR: cannot play '%s' (0x%08X), no music",
                        kThemePath, static_cast<uint32_t>(opened));
    }
}
