// The campaign's screens: the start screen, the start of a campaign, the set-up of each
// experiment, what follows a solved one (the next experiment or a certificate) and the entry into
// the player's own laboratory.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/core/proto.h"
#include "engine/core/random.h"
#include "engine/gui/mirn_list_box.h"
#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "game/flow/digit_counter.h"
#include "game/flow/game.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

const D3DXVECTOR3 kMenuEye(0.0f, 0.0f, -6.8f);
const D3DXVECTOR3 kLabEye(0.0f, 0.0f, -12.8f);
const D3DXVECTOR3 kLampPosition(0.0f, 0.7f, -0.75f);
// The lamp hangs from the ceiling on a rope of 5 segments, which starts a little above its tag.
const D3DXVECTOR3 kRopeCeiling(0.0f, 2.3f, 0.0f);
constexpr float kRopeAboveTag = 0.188f;
constexpr uint32_t kRopeSegments = 5;
// The notes tilt by up to pi/8 either way and stray up to 0.1 from their homes.
constexpr float kNoteTiltRange = 0.7853982f;
constexpr float kNoteTiltOffset = 0.3926991f;
constexpr float kNoteShiftRange = 0.2f;
constexpr float kNoteShiftOffset = 0.1f;
constexpr float kRandMax = 32767.0f;
constexpr uint32_t kSteamKey = 2;
const D3DXVECTOR3 kSteamDirection(1.0f, 0.0f, 0.0f);
// The button board stands edge-on and turns to the game face (+) or the editor face (-).
constexpr float kBoardEdgeOn = 1.5707964f;
constexpr float kBoardTurn = 7.5f;
constexpr float kEditorSwitchAngle = 0.7853982f;
// The two score counters wait below the table in the editor.
constexpr float kScoreBelowTable = -1.0f;
constexpr uint8_t kRecordLocked = 0;
constexpr uint8_t kRecordUnlocked = 1;
constexpr int32_t kCertificateShown = 3;
constexpr int32_t kCertificateKinds = 4;
const char* const kCertificateKeys[kCertificateKinds] = {
    "certificate_status_trainee", "certificate_status_assistant", "certificate_status_doctor",
    "certificate_status_professor"};
constexpr int32_t kStartLevelListChild = 3;

void SetShown(ObjectTreeNode* node, int32_t shown) {
    if (node != nullptr) {
        node->SetVisible(shown);
    }
}

void SetFrozen(ObjectTreeNode* node, int32_t frozen) {
    if (node != nullptr) {
        node->frozen = frozen;
    }
}

// The counter's group and whether it is shown.
void ShowCounter(const FlowOwned<DigitCounter>& counter, uint8_t on) {
    if (counter != nullptr) {
        counter->Show(on);
    }
}

void ResetCounter(const FlowOwned<DigitCounter>& counter) {
    if (counter != nullptr) {
        counter->Reset();
    }
}

void SetRotationX(ObjectTreeNode* node, float angle) {
    if (node != nullptr) {
        node->rot.x = angle;
    }
}

double GameTime() {
    const Game* app = Game::Instance();
    return app != nullptr ? app->GetGameTime() : 0.0;
}

// Whether the owner field of the header is the access word, exactly (case-sensitive).
bool OwnedByAccessWord(const uint8_t* header) {
    return std::strcmp(LabHeaderFields::Of(header).owner, AccessWordSetting().text) == 0;
}

}  // namespace

// The first step of every screen change: silence, a frame without elapsed time, no bodies.
void CZORGame::LeaveScreen() {
    if (m_pHost != nullptr) {
        m_pHost->StopAllSounds();
        m_pHost->SkipNextFrameTime();
    }
    if (m_pPhysics != nullptr) {
        m_pPhysics->Clear();
    }
}

// The two groups are always opposites: the one shown moves, the other is hidden and frozen. The
// tree is settled at the end because code that follows, such as LightMenuMachine with the steam's
// position, reads absolute positions.
void CZORGame::ShowMenuScene(bool menu) {
    SetShown(m_pMenuGroup, menu ? 1 : 0);
    SetShown(m_pGameGroup, menu ? 0 : 1);
    SetFrozen(m_pMenuGroup, menu ? 0 : 1);
    SetFrozen(m_pGameGroup, menu ? 1 : 0);
    m_pWorld->GetLiveTree()->UpdateTransforms(nullptr);
}

// Both eye points lie on the z axis and look at the origin, so menu and laboratory differ only in
// distance.
void CZORGame::PlaceCamera(const D3DXVECTOR3& eye) {
    Camera* camera = m_pDevice != nullptr ? m_pDevice->GetCamera() : nullptr;
    if (camera == nullptr) {
        return;
    }
    camera->SetPosition(eye);
    camera->SetLookAt(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    camera->Apply(m_pDevice);
}

void CZORGame::StopMenuEffects() {
    ObjectTreeNode* steam = m_pWorld->GetLiveTree()->Find("mo_pipe_distributor_steam");
    if (steam != nullptr) {
        steam->ClearEffects();
    }
    // This empties the whole effect list, the candle's sparkle included. LightMenuMachine
    // therefore checks that an entry is still listed before it uses it.
    if (EffectList* effects = m_pWorld->GetEffectList()) {
        effects->Clear();
    }
}

// Starts the turn from edge-on, whatever angle the board had. At 7.5 rad/s the quarter turn takes
// about 0.21 s; a positive speed ends at pi on the game face, a negative one at 0 on the editor
// face, where UpdateButtonBoard stops it.
void CZORGame::TurnBoard(float angularVelocity) {
    SetRotationX(m_pBarPlankBottom, 0.0f);
    if (m_pLevelBarPlank != nullptr) {
        m_pLevelBarPlank->rot.y = 0.0f;
    }
    SetRotationX(m_pButtonBoard, kBoardEdgeOn);
    if (m_pButtonBoard != nullptr) {
        m_pButtonBoard->angularVelocity.x = angularVelocity;
    }
}

void CZORGame::ResetStartStopLever() {
    ObjectTreeNode* lever = m_pWorld->GetLiveTree()->Find("mo_switch_start_stop");
    // The lever is the switch's first child; the switch node itself does not move.
    lever = lever != nullptr ? lever->GetChild(0) : nullptr;
    if (lever != nullptr) {
        lever->rot.z = 0.0f;
    }
}

// Brings up the start screen from whatever was shown before, including the end of a campaign. The
// order matters: the old lamp must be gone before HangLamp, which refuses to hang a second one,
// and the menu scene must be shown and settled before its effects are lit.
void CZORGame::ShowStartScreen() {
    // A lamp that is still there goes before the world that holds its body.
    if (m_pLamp != nullptr) {
        m_pLamp->Remove();
    }
    LeaveScreen();
    m_bStartScreen = 1;
    LoadGameLab();
    if (m_pLevel != nullptr) {
        m_pLevel->Clear();
        m_pLevel->m_bRunning = 0;
    }
    SetStartScreenModeFlags();
    ShowMenuScene(true);
    ShuffleNotes();
    SelectCatalogueBar(-1);
    PlaceCamera(kMenuEye);
    LightMenuMachine();
    ShowCounter(m_pCounters[static_cast<int32_t>(GameCounter::kHighScore)], 1);
    if (m_pPhysics != nullptr) {
        m_pPhysics->Clear();
    }
    // Made before HangLamp, which ties the lamp to it. If the allocation fails, the lamp still
    // appears, only without a rope.
    m_pLampRope.reset(new (std::nothrow) RopeChain);
    HangLamp();
    // A flag left set would make OnButton take the next press for one already handled.
    m_bButtonHeld[0] = 0;
    m_bButtonHeld[1] = 0;
    ResetCounter(m_pCounters[static_cast<int32_t>(GameCounter::kHighScore)]);
    m_dMenuSpeechTime = GameTime();
    SetShown(m_pCertificate, 0);
    m_nQuestion = 0;
    m_nInputKind = 0;
}

void CZORGame::ShuffleNotes() {
    const ObjectTreeNode* notes = m_pWorld->GetLiveTree()->Find("tmo_startscreen_menu_main");
    const PtrList* children = notes != nullptr ? notes->GetChildren() : nullptr;
    for (PtrListPos pos = children != nullptr ? children->GetHeadPosition() : nullptr;
         pos != nullptr;) {
        ObjectTreeNode* note = children->GetNextAs<ObjectTreeNode>(pos);
        // A saved x of 0 stands for a home not stored yet. Once stored, the home is the base of
        // later shuffles, so the shifts do not add up from one visit to the next.
        if (note->savedPosition.x == 0.0f) {
            note->savedPosition = note->posRel;
        }
        const float r1 = static_cast<float>(MirnRand());
        const float r2 = static_cast<float>(MirnRand());
        const float r3 = static_cast<float>(MirnRand());
        // The random value is mapped onto a range centred on 0: 0 gives -pi/8, 32767 gives pi/8
        // and 16384 almost no tilt. The shifts below work the same way, from -0.1 to 0.1.
        const float tilt = r1 * kNoteTiltRange / kRandMax - kNoteTiltOffset;
        note->rot.z = tilt;
        note->rotRel.z = tilt;
        note->posRel.x = note->savedPosition.x + r2 * kNoteShiftRange / kRandMax - kNoteShiftOffset;
        note->posRel.y = note->savedPosition.y + r3 * kNoteShiftRange / kRandMax - kNoteShiftOffset;
    }
}

void CZORGame::LightMenuMachine() {
    const ObjectTree* live = m_pWorld->GetLiveTree();
    ObjectTreeNode* steam = live->Find("mo_pipe_distributor_steam");
    if (steam != nullptr) {
        // A second entry into the start screen must not add a second jet.
        steam->ClearEffects();
        CreateSteamEffect(steam, steam->pos, kSteamDirection, kSteamKey);
    }
    ObjectTreeNode* candle = live->Find("mo_startmenu_candle");
    if (candle == nullptr) {
        return;
    }
    candle->valN = 1;
    Tag* heat = candle->GetTagOfType(kTagTypeHeat, 0);
    if (heat == nullptr) {
        return;
    }
    // The tag can still point to a sparkle that was dropped when the effect list was cleared. The
    // list is therefore asked about the pointer before anything is read through it, and a sparkle
    // no longer listed is replaced by a new one.
    EffectEntry* sparkle = heat->first.As<EffectEntry>(TagAttachmentKind::kEffect);
    const EffectList* effects = m_pWorld->GetEffectList();
    if (sparkle == nullptr || effects == nullptr || !effects->Contains(sparkle)) {
        sparkle = CreateSparkleEffect(heat, false);
    }
    ParticleEmitter* emitter = sparkle != nullptr ? sparkle->Emitter() : nullptr;
    if (emitter != nullptr) {
        // Set for a reused sparkle as well, which may have been switched off since it was made.
        emitter->SetEmitting(1);
    }
}

// Creates the lamp first and the rope second, because the rope starts at a tag whose world
// position is known only once the lamp is placed. Each failure leaves what was built so far: a
// lamp without its tag hangs there without a rope.
void CZORGame::HangLamp() {
    if (m_pLamp == nullptr || m_pLamp->GetLamp() != nullptr || m_pMenuGroup == nullptr) {
        return;
    }
    ObjectTreeNode* lamp = m_pLamp->Create(m_pMenuGroup, kLampPosition, 0);
    if (lamp == nullptr || m_pLampRope == nullptr) {
        return;
    }
    const Tag* hook = lamp->FindTag("Rope");
    if (hook == nullptr) {
        EngineLog().Log(kLogError, "CZORGame::ShowStartScreen - the lamp has no \"Rope\" tag");
        return;
    }
    // The z of the tag is dropped: both ends of the rope lie in the plane z = 0, although the lamp
    // is placed at z = -0.75.
    const D3DXVECTOR3 start(hook->worldPosition.x, hook->worldPosition.y + kRopeAboveTag, 0.0f);
    m_pLampRope->Build(m_pPhysics.get(), start, kRopeCeiling, lamp->body, nullptr, kRopeSegments);
}

// Lists the unlocked experiments and returns how many there are; without a list control it returns
// 0.
int32_t CZORGame::FillStartLevelList() {
    Game* app = Game::Instance();
    CMirnListBox* list = app != nullptr ? app->GetDlgStartLevel()->GetList() : nullptr;
    LabArchive* lab = m_pLab.get();
    if (lab != nullptr && lab->GetRecordCount() > 0) {
        // The first experiment is unlocked on every call, so a laboratory with any records offers
        // at least one to start with.
        lab->GetRecord(0)->SetType(kRecordUnlocked);
    }
    if (list == nullptr) {
        EngineLog().Log(kLogError,
                        "CZORGame::FillStartLevelList - the dialog has no list (child %d)",
                        kStartLevelListChild);
        return 0;
    }
    list->ResetContent();
    const int32_t count = lab != nullptr ? static_cast<int32_t>(lab->GetRecordCount()) : 0;
    int32_t listed = 0;
    for (int32_t i = 0; i < count; ++i) {
        ExperimentRecord* record = lab->GetRecord(i);
        if (record->GetType() == kRecordLocked) {
            continue;
        }
        CMirnString line;
        // The number is the record's place in the laboratory, not its row: with the second
        // experiment locked, the rows read 1 and 3.
        line.Format("%d. %s", i + 1, record->GetName());
        // The item carries the bare address of the record, so the list must be filled again
        // whenever the laboratory's records are replaced.
        list->AddItem(line, reinterpret_cast<uintptr_t>(record));
        ++listed;
    }
    return listed;
}

// Starts a campaign at the given experiment with the score at zero. InitLevel does the part that
// recurs for each experiment; what stands only here, such as the camera, the counters and the full
// turn of the board, lasts for the whole campaign.
void CZORGame::StartCampaign(int32_t index) {
    LeaveScreen();
    if (m_pLamp != nullptr) {
        m_pLamp->Remove();
    }
    SetCampaignModeFlags();
    ShowMenuScene(false);
    SetShown(m_pSwitchEditorGame, 0);
    StopMenuEffects();
    SelectCatalogueBar(-1);
    SetShown(m_pContextMenu, 0);
    PlaceCamera(kLabEye);
    m_nScoreTotal = 0;
    if (m_pLevel != nullptr) {
        m_pLevel->m_nLevelCompletedTries = 0;
    }
    // InitLevel does not store its argument, so the index is kept here. GameLevelDoneContinue and
    // InitNextLevel go on from it.
    m_nLevelID = index;
    InitLevel(index);
    ShowCounter(m_pCounters[static_cast<int32_t>(GameCounter::kHighScore)], 0);
    for (GameCounter counter : {GameCounter::kLevelScore, GameCounter::kLevelBonus}) {
        if (ObjectTreeNode* group = m_pCounterGroups[static_cast<int32_t>(counter)]) {
            // Only the target height is set, so the counters rise from below the table if the
            // editor left them there.
            group->storedPosRel.y = 0.0f;
        }
    }
    ShowCounter(m_pCounters[static_cast<int32_t>(GameCounter::kScore)], 1);
    ShowCounter(m_pCounters[static_cast<int32_t>(GameCounter::kElementCount)], 0);
    TurnBoard(kBoardTurn);
    m_bButtonHeld[0] = 0;
    m_bButtonHeld[1] = 0;
    for (GameCounter counter :
         {GameCounter::kLevelScore, GameCounter::kLevelBonus, GameCounter::kScore}) {
        ResetCounter(m_pCounters[static_cast<int32_t>(counter)]);
    }
    SetShown(m_pCertificate, 0);
    if (m_pLevel != nullptr) {
        m_pLevel->bCompleted = 0;
    }
}

// Loads one experiment and makes it ready to play, both at the campaign's start and between
// experiments. Without a level or a record it logs and returns, and the previous experiment stays
// as it was.
void CZORGame::InitLevel(int32_t index) {
    CZORLevel* level = m_pLevel.get();
    ExperimentRecord* record = m_pLab != nullptr ? m_pLab->GetRecord(index) : nullptr;
    if (level == nullptr || record == nullptr) {
        EngineLog().Log(kLogError, "CZORGame::InitLevel - no experiment %d in the laboratory",
                        index);
        return;
    }
    if (level->LoadCurrent(record) != 0) {
        level->PrepareForPlay();
    }
    if (m_pButtonBoard != nullptr) {
        // In a later experiment the board already rests at pi. The speed then only makes
        // UpdateButtonBoard stop it there again at once and hide the editor face.
        m_pButtonBoard->angularVelocity.x = kBoardTurn;
        SetShown(m_pButtonBoard->FindChild("mo_buttons_mode_game", 0), 1);
    }
    // Saved after the preparation, so that ResetExperiment has the starting state to return to.
    // The locking and the hiding of zones come later and are therefore repeated there.
    if (level->m_pPrepared != nullptr) {
        level->Save(level->m_pPrepared.get());
    }
    level->ArrangeBar();
    level->FixLockedElements();
    level->HideZones();
    m_dLastActivity = GameTime();
    level->bCompleted = 0;
    // The flag spares the player the speech and the task text once; it is cleared below, so the
    // next experiment has them again.
    if (m_bSkipStartSpeech == 0) {
        PlayLevelStartSpeech();
        ShowTaskText();
    }
    m_bSkipStartSpeech = 0;
    // The running flag and the lever are reset together, since the lever shows the player whether
    // the experiment runs.
    level->m_bRunning = 0;
    ResetStartStopLever();
}

void CZORGame::ShowTaskText() {
    Game* app = Game::Instance();
    if (app == nullptr || m_pLevel == nullptr) {
        return;
    }
    CDlgMemoBox* memo = app->GetDlgMemoBox();
    memo->SetMemoText(m_pLevel->m_strTask);
    // The text is read-only here; the level property dialog is where it can be edited.
    memo->SetMemoEditable(0);
    memo->OpenDialog();
}

// Decides what follows a solved experiment. In a laboratory whose owner is the access word, a
// first play earns a certificate at the end of each quarter; in all other cases the next
// experiment starts at once.
void CZORGame::GameLevelDoneContinue() {
    const int32_t n = m_pLab != nullptr ? static_cast<int32_t>(m_pLab->GetRecordCount()) : 0;
    if (OwnedByAccessWord(m_LabHeader) && n > 0) {
        const float q = static_cast<float>(n) / 4.0f;
        const float k = static_cast<float>(m_nLevelID);
        // True for the experiment in which a quarter of the laboratory is completed, also when n
        // is not a multiple of 4. With n = 10, q is 2.5 and the indices 2, 4, 7 and 9 match; k / q
        // is then 0.8, 1.6, 2.8 and 3.6, which gives certificates 0 to 3.
        if (std::fmod(k + 1.0f, q) < 1.0f && m_bReplay == 0) {
            const int32_t c = static_cast<int32_t>(k / q);
            if (c >= 0 && c < kCertificateKinds) {
                std::snprintf(m_szCertificate, sizeof m_szCertificate, "%s", kCertificateKeys[c]);
            }
            PlayAdvancementSound(c);
            SetShown(m_pCertificate, 1);
            // The index is not advanced yet: InitNextLevel, which also hides the certificate,
            // still has to be called for the campaign to go on.
            nMode = kCertificateShown;
            return;
        }
    }
    InitNextLevel();
}

void CZORGame::InitNextLevel() {
    if (m_pLevel != nullptr) {
        m_pLevel->m_nLevelCompletedTries = 0;
    }
    SetShown(m_pCertificate, 0);
    // Cleared so that a skip meant for an earlier experiment does not silence the next one.
    m_bSkipStartSpeech = 0;
    ++m_nLevelID;
    const int32_t n = m_pLab != nullptr ? static_cast<int32_t>(m_pLab->GetRecordCount()) : 0;
    // After the last experiment there is no record to load, so the campaign ends on the start
    // screen.
    if (m_nLevelID < n) {
        InitLevel(m_nLevelID);
    } else {
        ShowStartScreen();
    }
}

// Changes to the player's own laboratory: the same steps as a campaign's start, but with the
// editor switch and the catalogue shown, the score counters put away and the board turned to its
// other face.
void CZORGame::EnterEditorLab() {
    LeaveScreen();
    if (m_pLamp != nullptr) {
        m_pLamp->Remove();
    }
    SetEditorLabModeFlags();
    if (m_pLevel != nullptr) {
        m_pLevel->m_bRunning = 0;
    }
    SetShown(m_pSwitchEditorGame, 1);
    ResetStartStopLever();
    ShowMenuScene(false);
    SelectCatalogueBar(-1);
    SetShown(m_pContextMenu, 0);
    SetShown(m_pButtonBoard, 1);
    if (ObjectTreeNode* lever =
            m_pSwitchEditorGame != nullptr ? m_pSwitchEditorGame->GetChild(0) : nullptr) {
        // The lever is put straight into the editor position, and its speed is cleared so that an
        // earlier switch movement does not carry it on.
        lever->rot.y = kEditorSwitchAngle;
        lever->angularVelocity.y = 0.0f;
    }
    SelectCatalogueBar(0);
    PlaceCamera(kLabEye);
    StopMenuEffects();
    ShowCounter(m_pCounters[static_cast<int32_t>(GameCounter::kHighScore)], 0);
    ShowCounter(m_pCounters[static_cast<int32_t>(GameCounter::kScore)], 0);
    for (GameCounter counter : {GameCounter::kLevelScore, GameCounter::kLevelBonus}) {
        if (ObjectTreeNode* group = m_pCounterGroups[static_cast<int32_t>(counter)]) {
            // Present height and target are both set, so the counters are below the table at once
            // instead of sinking there in view.
            group->posRel.y = kScoreBelowTable;
            group->storedPosRel.y = kScoreBelowTable;
        }
    }
    TurnBoard(-kBoardTurn);
    if (m_pLab != nullptr) {
        // From here on every experiment counts as locked. FillStartLevelList opens the first one
        // again, and the others stay off its list until they are unlocked.
        m_pLab->SetTypeOfAll(kRecordLocked);
        m_pLab->SetHeaderValueA(0);
    }
    SetShown(m_pCertificate, 0);
    if (CZORLevel* level = m_pLevel.get()) {
        level->bCompleted = 0;
        // Counts the parts on the table and those still on the bar, so moving a part between the
        // two does not change the sum.
        m_nPartsPlaced = level->CountParts(level->m_pElements, nullptr, false) +
                         level->CountParts(level->m_pBar, nullptr, false);
    }
}
