// Naming an experiment: the save-as and rename boxes and the controller's side of their answers
// (the input box and the desktop call them through the application).

#include <cstdio>
#include <cstring>

#include "engine/core/lab_archive.h"
#include "engine/core/proto.h"
#include "engine/gui/mirn_list_box.h"
#include "game/flow/game.h"
#include "game/flow/lab_flow.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_answer_box.h"

namespace {

// The buttons of the boxes.
constexpr uint32_t kSaveAsButtons = kUiAnswerYes | kUiAnswerNo | kUiAnswerCancel;  // 22
constexpr uint32_t kRenameButtons = kUiAnswerYes | kUiAnswerCancel;                // 18
constexpr uint32_t kOverwriteButtons = kUiAnswerYes | kUiAnswerNo;

// m_nInputKind: what the open input box is for.
constexpr int32_t kInputSaveAs = 0;
constexpr int32_t kInputOverwrite = 1;
constexpr int32_t kInputRename = 2;

}  // namespace

void CZORGame::SaveExperimentAs(int32_t action) {
    m_nQuestion = action;
    m_nInputKind = kInputSaveAs;
    OpenNameBox(Text("save_experiment_as"), Text("want_to_save_experiment_as_q"),
                m_pLevel->m_szName, kSaveAsButtons);
}

void CZORGame::RenameExperiment(PtrListPos item) {
    const ExperimentRecord* record = RecordOfItem(ExperimentList(), item);
    if (record == nullptr) {
        return;
    }
    m_nQuestion = 0;
    m_nInputKind = kInputRename;
    m_pRenameItem = item;
    OpenNameBox(Text("rename"), Text("new_experiment_name_q"), record->GetName(), kRenameButtons);
}

void CZORGame::OpenNameBox(const char* caption, const char* text, const char* initial,
                           uint32_t buttons) {
    Game* app = Game::Instance();
    if (app == nullptr) {
        return;
    }
    CWndDesktop* desktop = app->GetDesktop();
    const int32_t id = app->InputBox(caption, text, &m_strInputName, kExperimentNameLength, desktop,
                                     buttons, initial, kExperimentNameChars);
    desktop->SetOpenInputBox(id);
}

bool CZORGame::AcceptSaveAs(const char* name) {
    if (name == nullptr) {
        return false;
    }
    Game* app = Game::Instance();
    ExperimentRecord* current = m_pLab->GetCurrentRecord();
    ExperimentRecord* other = m_pLab->FindRecordByName(name, current);
    if (other != nullptr && app != nullptr) {
        char question[ExperimentRecord::kNameSize + 512];
        std::snprintf(question, sizeof question, "%s '%s' %s", Text("experiment_named"), name,
                      Text("already_exsists_overwrite_q"));
        CWndDesktop* desktop = app->GetDesktop();
        desktop->SetPendingQuestion(
            app->MessageBox(question, Text("name_already_exsists"), desktop, kOverwriteButtons));
        m_pLab->SetOverwriteRecord(other);
        m_nInputKind = kInputOverwrite;
        return false;
    }
    // A new experiment, or one saved under another name, gets a record of its own; the old
    // one stays, so that saving under a new name makes a copy.
    if ((current == nullptr || std::strcmp(current->GetName(), name) != 0) &&
        m_pLab->NewRecord(name) == nullptr) {
        EngineLog().Log(kLogError, "CZORGame::AcceptSaveAs - no memory for '%s'", name);
        return false;
    }
    m_nInputKind = kInputSaveAs;
    if (!SaveLevelAs(name)) {
        // The failure is on the ticker; the box stays, so that the pending action does not
        // go on as if the experiment were safe.
        return false;
    }
    if (app != nullptr) {
        app->OnQuestionResult(true);
    }
    return true;
}

bool CZORGame::AcceptOverwrite() {
    ExperimentRecord* other = m_pLab->GetOverwriteRecord();
    bool saved = true;
    if (other != nullptr) {
        // The experiment takes the other record's place: its data is replaced, the list's
        // order and the record count stay.
        char name[ExperimentRecord::kNameSize];
        std::snprintf(name, sizeof name, "%s", other->GetName());
        m_pLab->SetCurrentRecord(other);
        saved = SaveLevelAs(name);
        FillExperimentList();
    }
    m_pLab->SetOverwriteRecord(nullptr);
    m_nInputKind = kInputSaveAs;
    return saved;
}

bool CZORGame::SaveLevelAs(const char* name) {
    CZORLevel* level = m_pLevel.get();
    std::snprintf(level->m_szName, sizeof level->m_szName, "%s", name);
    // SaveToLab clears the flag only when the record and the laboratory were both saved.
    level->bChanged = 1;
    level->SaveToLab();
    return level->bChanged == 0;
}

bool CZORGame::AcceptRename(const char* name, PtrListPos item) {
    if (name == nullptr) {
        return false;
    }
    CMirnListBox* list = ExperimentList();
    ExperimentRecord* record = RecordOfItem(list, item);
    if (record == nullptr) {
        m_nInputKind = kInputSaveAs;
        return true;
    }
    if (m_pLab->FindRecordByName(name, record) != nullptr) {
        // The box stays open in rename mode for another name.
        AddTickerLine(*this, "%s '%s' %s", Text("experiment_named"), name, Text("already_exsists"));
        return false;
    }
    record->SetName(name);
    if (SaveLab() > 0) {
        m_pHost->AddMessage(Text("lab_saved"));
    }
    char line[ExperimentRecord::kNameSize + 16];
    std::snprintf(line, sizeof line, "%d. %s", m_pLab->IndexOf(record) + 1, record->GetName());
    CMirnListBox::GetItem(item)->text = CMirnString(line);
    m_nInputKind = kInputSaveAs;
    return true;
}
