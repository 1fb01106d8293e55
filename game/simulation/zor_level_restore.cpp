// Rebuilding the experiment from a record, and the load, laboratory save and
// new experiment built on it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/core/lab_archive.h"
#include "engine/core/lzw_codec.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/simulation/fuse.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_record_format.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// Where the bar stands after every restore (its POSREL x and y).
constexpr float kBarX = 4.0f;
constexpr float kBarY = 2.2f;
// BKS of the machine's group.
constexpr int32_t kElementsBks = 3;

// A record's scene text must not stop the program: a top-level token that opens
// no block ends the reading, and Restore fails.
void IgnoreQuit(void* /*context*/, int32_t /*exitCode*/) {}

void ClearBodies(ObjectTreeNode* node) {
    node->body = nullptr;
    for (PtrListPos pos = node->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ClearBodies(node->GetChildren()->GetNextAs<ObjectTreeNode>(pos));
    }
}

}  // namespace

int32_t CZORLevel::Restore(ExperimentRecord* record) {
    // Everything is checked before the experiment is touched.
    if (record == nullptr || m_pGame->m_pGameGroup == nullptr) {
        LogRecord("CZORLevel::Restore - no record or no mo_game\tFAILED");
        return 0;
    }
    level_record::RecordParts parts;
    const char* why = nullptr;
    if (!level_record::SplitRecord(record->GetData(), record->GetSize(), &parts, &why)) {
        LogRecord("CZORLevel::Restore - %s: %s\tFAILED", record->GetName(), why);
        return 0;
    }
    LzwCodec codec;
    uint8_t* rawScene = nullptr;
    const uint32_t sceneLength =
        codec.Decompress(rawScene, parts.packed, parts.packedLength, LzwCodec::kSaneOutputLength);
    const std::unique_ptr<uint8_t, level_record::FreeDeleter> scene(rawScene);
    codec.FreeTables();
    if (sceneLength == 0 || scene == nullptr) {
        LogRecord("CZORLevel::Restore - %s: scene stream damaged\tFAILED", record->GetName());
        return 0;
    }
    if (scene.get()[sceneLength - 1] != 0) {
        LogRecord("CZORLevel::Restore - %s: scene text without its zero\tFAILED",
                  record->GetName());
        return 0;
    }

    record->SetCursor(0);
    EndRun();
    m_pGame->m_pHost->SkipNextFrameTime();
    m_pGame->m_pHost->StopAllSounds();
    if (m_pElements != nullptr && m_pBar != nullptr) {
        Clear();
    }
    m_pGame->m_pWorld->GetLiveTree()->GetObjectManager()->ResetIds();
    DeleteLevelGroup();
    const char* text = reinterpret_cast<const char*>(scene.get());
    const bool read = ReadScene(text, static_cast<uint32_t>(strnlen(text, sceneLength)));
    // Groups nested in each other would be deleted twice by the next clearing.
    if (!BindGroups() || !GroupsInPlace()) {
        LogRecord("CZORLevel::Restore - %s: scene without the level groups in place\tFAILED",
                  record->GetName());
        MakeMissingGroups();
        return 0;
    }
    if (!read) {
        LogRecord("CZORLevel::Restore - %s: scene text not read\tFAILED", record->GetName());
        return 0;
    }
    RebuildFromScene(parts.links, parts.linkLength, reinterpret_cast<const char*>(parts.task),
                     parts.taskLength, parts.timeValue);
    return 1;
}

void CZORLevel::EndRun() {
    if (m_bRunning == 0) {
        return;
    }
    // The bodies point at nodes that are about to go.
    if (PhysicsWorld* physics = m_pGame->m_pPhysics.get()) {
        physics->Clear();
    }
    ClearBodies(m_pGame->m_pWorld->GetLiveTree()->GetRoot());
    m_bRunning = 0;
}

void CZORLevel::DeleteLevelGroup() {
    ObjectTreeNode* level = m_pLevelGroup;
    m_pLevelGroup = m_pElements = m_pBar = nullptr;
    if (level == nullptr) {
        return;
    }
    ObjectTreeNode* parent = level->GetParent();
    if (parent != nullptr && parent->HasChild(level) != nullptr) {
        parent->RemoveChild(level, true);
    }
}

bool CZORLevel::ReadScene(const char* text, uint32_t length) {
    M3DOMScripter* scripter = m_pGame->m_pWorld->GetScripter();
    if (scripter == nullptr) {
        return false;
    }
    // Modify mode: an element block is cloned from its template once, and its
    // children and objects are then the clone's, changed by the text rather than
    // added again.
    scripter->SetQuitHook(&IgnoreQuit, nullptr);
    const bool read = scripter->AddScriptMOs(m_pGame->m_pGameGroup, text, text + length, 0);
    scripter->SetQuitHook(nullptr, nullptr);
    return read;
}

void CZORLevel::MakeMissingGroups() {
    // Whatever the text made of the groups goes: nothing of it is linked or bound yet.
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    if (m_pLevelGroup == nullptr) {
        m_pLevelGroup = live->Find("level");
    }
    DeleteLevelGroup();
    ObjectTreeNode* level = live->NewNode("level");
    ObjectTreeNode* elements = live->NewNode("level_elements");
    ObjectTreeNode* bar = live->NewNode("level_bar");
    if (level == nullptr || elements == nullptr || bar == nullptr ||
        !m_pGame->m_pGameGroup->AddChild(level)) {
        delete level;
        delete elements;
        delete bar;
        LogRecord("CZORLevel::Restore - no memory for the level groups\tFAILED");
        return;
    }
    if (!level->AddChild(elements) || !level->AddChild(bar)) {
        m_pGame->m_pGameGroup->RemoveChild(level, true);
        LogRecord("CZORLevel::Restore - no memory for the level groups\tFAILED");
        return;
    }
    elements->bks = kElementsBks;
    m_pLevelGroup = level;
    m_pElements = elements;
    m_pBar = bar;
}

bool CZORLevel::GroupsInPlace() const {
    return m_pLevelGroup->GetParent() == m_pGame->m_pGameGroup &&
           m_pElements->GetParent() == m_pLevelGroup && m_pBar->GetParent() == m_pLevelGroup;
}

void CZORLevel::RebuildFromScene(const uint8_t* links, uint32_t linkLength, const char* task,
                                 uint32_t taskLength, int32_t timeValue) {
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    // Relative to the level group even when the record's bar block had no POSREL line (a
    // record of another writer): its place would else be the table's middle.
    m_pBar->usesPosRel = 1;
    m_pBar->posRel.x = kBarX;
    m_pBar->posRel.y = kBarY;
    m_pBar->StorePosition();
    ArrangeBar();
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->UpdateAll();

    m_nLinkCount = ReadLinks(links, linkLength);
    RestoreConnections();
    RelinkPlugs(m_pElements);
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->UpdateAll();
    live->GetObjectManager()->InvalidateShadows(1);
    InitElements(m_pElements->GetChildren());
    InitElements(m_pBar->GetChildren());

    m_pGame->m_pSourceGroup = nullptr;
    m_pGame->m_pPendingConnection = nullptr;
    RestoreLinkedMOs();
    MakeFuses();

    m_strTask.SetText(std::string(task, strnlen(task, taskLength)).c_str());
    // A negative allowance would read as about 4.29e9 seconds.
    m_nTimeValue = timeValue > 0 ? timeValue : 0;
    m_dTimeLeft = static_cast<double>(m_nTimeValue);
    m_nTimeAllowance = m_nTimeValue;
    m_nPartBonus = kPartBonus * CountParts(m_pBar, nullptr, false);
    m_pGame->m_nPartsPlaced =
        CountParts(m_pElements, nullptr, false) + CountParts(m_pBar, nullptr, false);
}

void CZORLevel::RestoreLinkedMOs() {
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        element->linkedMO =
            element->connectedTo >= 0 ? m_pElements->GetChild(element->connectedTo) : nullptr;
    }
}

void CZORLevel::MakeFuses() {
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (std::strcmp(element->GetName(), "tmo_fuze") != 0 || element->fuse != nullptr) {
            continue;
        }
        // The fuze node keeps it; deleting the element frees it.
        element->fuse = new (std::nothrow) Fuse(this, element, m_pGame->m_pFuseShader);
        if (element->fuse == nullptr) {
            LogRecord("CZORLevel::Restore - no memory for a fuse\tFAILED");
        }
    }
    // The tangents every edit gives, so that a restored fuze does not wait for a
    // frame.
    RefreshFuzePaths(m_pElements->GetChildren());
}

int32_t CZORLevel::LoadCurrent(ExperimentRecord* record) {
    m_pGame->m_pHost->StopAllSounds();
    if (m_pGame->m_pLab != nullptr) {
        m_pGame->m_pLab->SetCurrentRecord(record);
    }
    const int32_t result = Restore(record);
    if (result != 0) {
        std::snprintf(m_szName, sizeof(m_szName), "%s", record->GetName());
        Report(record->GetName(), "loaded");
        bChanged = 0;
        const double* clock = m_pGame->m_pWorld->GetLiveTree()->GetClockPointer();
        m_pGame->m_dLevelStartTime = clock != nullptr ? *clock : 0.0;
    }
    return result;
}

void CZORLevel::SaveToLab() {
    LabArchive* lab = m_pGame->m_pLab.get();
    if (lab == nullptr) {
        return;
    }
    ExperimentRecord* record = lab->GetCurrentRecord();
    if (record == nullptr) {
        record = lab->NewRecord(m_szName);
        if (record == nullptr) {
            LogRecord("CZORLevel::SaveToLab - no memory for a record\tFAILED");
            return;
        }
    }
    record->SetName(m_szName);
    if (m_pGame->m_bPlayMode != 0) {
        // What is saved is the experiment as prepared, not the player's machine;
        // without it nothing is saved rather than the machine.
        if (Restore(m_pPrepared.get()) == 0) {
            LogRecord("CZORLevel::SaveToLab - prepared experiment not restored\tFAILED");
            return;
        }
    }
    if (Save(record) == 0) {
        return;
    }
    Report(record->GetName(), "saved");
    if (m_pGame->m_pHost->SavePlayerLab() < 0) {
        return;
    }
    AddTickerText("lab_saved");
    bChanged = 0;
    m_bNew = 0;
}

void CZORLevel::NewExperiment() {
    if (m_pElements != nullptr && m_pBar != nullptr) {
        Clear();
    }
    std::snprintf(m_szName, sizeof(m_szName), "%s", Text("new_experiment"));
    if (m_pGame->m_pLab != nullptr) {
        m_pGame->m_pLab->SetCurrentRecord(nullptr);
    }
    m_nTimeValue = kNewLevelTimeValue;
    m_nPartBonus = 0;
    bChanged = 0;
    m_bNew = 1;
    m_strTask.SetText("");
    m_pGame->nMode = 0;
}

const char* CZORLevel::Text(const char* key) const {
    // The exact key first: "saved" must not answer for "lab_saved".
    const char* text = m_pGame->m_StringTable.LookupText(key);
    return text != nullptr ? text : key;
}

void CZORLevel::Report(const char* name, const char* key) const {
    char line[ExperimentRecord::kNameSize + 256];
    std::snprintf(line, sizeof(line), "'%s' %s", name, Text(key));
    m_pGame->m_pHost->AddMessage(line);
}

void CZORLevel::AddTickerText(const char* key) const {
    m_pGame->m_pHost->AddMessage(Text(key));
}
