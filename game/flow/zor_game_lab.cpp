// The controller's laboratories: the header, loading and saving the campaign's and the player's
// laboratory with the format check and the owner lock, and the lists of laboratories and
// experiments.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/core/proto.h"
#include "engine/gui/mirn_list_box.h"
#include "game/flow/game.h"
#include "game/flow/lab_flow.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/win/file_search.h"
#include "platform/win/file_system.h"

namespace {

// The search of the laboratory choice, and the one extension it lists (the archive's own).
constexpr char kLabSearch[] = "data/labs/*.pwl";
constexpr char kLabExtension[] = ".pwl";

// Copies a field of the block into its one byte longer buffer, terminated.
template <size_t N>
void CopyTerminated(char (&field)[N], const uint8_t* source) {
    std::memcpy(field, source, N - 1);
    field[N - 1] = 0;
}

// The laboratory's name of a file name the search found: the part before a final, lower-case
// ".pwl" when it is a safe name, else empty.
std::string LabNameOfFile(const std::string& file) {
    const size_t extension = sizeof kLabExtension - 1;
    if (file.size() <= extension ||
        file.compare(file.size() - extension, extension, kLabExtension) != 0) {
        return std::string();
    }
    std::string name = file.substr(0, file.size() - extension);
    return LabArchive::IsSafeLabName(name.c_str()) ? name : std::string();
}

}  // namespace

// A-Z, a-z, 0-9, the space, then Latin-1 0xC0 to 0xFF.
const char kExperimentNameChars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 "
    "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF"
    "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF"
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF"
    "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF";

LabHeaderFields LabHeaderFields::Of(const uint8_t* block) {
    LabHeaderFields fields;
    if (block != nullptr) {
        CopyTerminated(fields.owner, block + offsetof(PlayerLabHeader, m_szUserName));
        CopyTerminated(fields.version, block + offsetof(PlayerLabHeader, m_szVersion));
        CopyTerminated(fields.format, block + offsetof(PlayerLabHeader, m_szLabFormat));
    }
    return fields;
}

bool IsExperimentNameChar(char c) {
    return c != 0 && std::strchr(kExperimentNameChars, c) != nullptr;
}

// The shared pieces of the laboratory files (game/flow/lab_flow.h).

const char* GameLabName() {
    const Game* app = Game::Instance();
    return app != nullptr ? app->GetLabNameGame() : kDefaultLabNameGame;
}

const char* EditorLabName() {
    const Game* app = Game::Instance();
    return app != nullptr ? app->GetLabNameEditor() : kDefaultLabNameEditor;
}

CMirnListBox* ExperimentList() {
    Game* app = Game::Instance();
    return app != nullptr ? app->GetDlgChooseLevel()->GetList() : nullptr;
}

ExperimentRecord* RecordOfItem(const CMirnListBox* list, PtrListPos item) {
    if (list == nullptr || item == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<ExperimentRecord*>(list->GetItemData(item));
}

void AddTickerLine(const CZORGame& game, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    game.m_pHost->AddMessage(line);
}

// Loading.

uint8_t CZORGame::LoadGameLab() {
    return ReadLab(GameLabName(), true) ? 1 : 0;
}

uint8_t CZORGame::LoadEditorLab() {
    const char* name = EditorLabName();
    if (!PlayerLabExists(name)) {
        return CreatePlayerLab(name);
    }
    // An existing file that cannot be read is never replaced: it may be another key's.
    if (!ReadLab(name, false)) {
        return 0;
    }
    const char* word = AccessWordSetting().text;
    if (std::strstr(LabHeaderFields::Of(m_LabHeader).owner, word) != nullptr &&
        !NameHoldsWord(word)) {
        m_pHost->AddMessage(Text("changing_lab_forbidden"));
        return 0;
    }
    return 1;
}

bool CZORGame::ReadLab(const char* name, bool quoted) {
    if (m_pLab->Load(name, m_LabHeader, kLabHeaderSize, LabKeySetting().text) == 0) {
        // The archive keeps what it held on a failed read; nothing stale may stay.
        m_pLab->Reset();
        AddTickerLine(*this, "'%s' %s", name, Text("could_not_be_load"));
        return false;
    }
    const LabHeaderFields header = LabHeaderFields::Of(m_LabHeader);
    if (!HasLabFormat(header)) {
        // The campaign's line quotes the name, the player's does not.
        const std::string shown = quoted ? "'" + std::string(name) + "'" : std::string(name);
        AddTickerLine(*this, "Laboratory %s has wrong format: %s !!!", shown.c_str(),
                      header.format);
        m_pLab->Reset();
        return false;
    }
    return true;
}

uint8_t CZORGame::OpenEditorLab() {
    const uint8_t opened = LoadEditorLab();
    if (opened == 0) {
        // The start screen stays: its notes must act on the campaign laboratory again.
        LoadGameLab();
    }
    return opened;
}

bool CZORGame::HasLabFormat(const LabHeaderFields& header) const {
    return std::strncmp(header.format, m_szLabFormat, kLabFormatSize) == 0;
}

bool CZORGame::NameHoldsWord(const char* word) const {
    char name[kUserNameSize + 1];
    std::memcpy(name, m_szUserName, kUserNameSize);
    name[kUserNameSize] = 0;
    return std::strstr(name, word) != nullptr;
}

bool CZORGame::PlayerLabExists(const char* name) const {
    const std::string path = std::string(m_pLab->GetDirectory()) + name + m_pLab->GetExtension();
    return PlatformFileExists(path);
}

uint8_t CZORGame::CreatePlayerLab(const char* name) {
    m_pLab->Reset();
    std::memset(m_LabHeader, 0, sizeof m_LabHeader);
    AddTickerLine(*this, "'%s' %s", name, Text("could_not_be_load"));
    if (SaveLab() > 0) {
        m_pHost->AddMessage(Text("new_lab_created"));
    }
    return 0;
}

// Saving.

uint32_t CZORGame::SaveLab() {
    const PlayerLabHeader& player = *this;
    return SaveLabAs(EditorLabName(), &player);
}

uint32_t CZORGame::SaveGameLab() {
    return SaveLabAs(GameLabName(), m_LabHeader);
}

uint32_t CZORGame::SaveLabAs(const char* name, const void* header) {
    const uint32_t written = m_pLab->Save(name, header, kLabHeaderSize, LabKeySetting().text);
    if (written == 0) {
        AddTickerLine(*this, "'%s' %s", name, Text("could_not_be_saved"));
    }
    return written;
}

// The lists.

void CZORGame::ListLabs() {
    Game* app = Game::Instance();
    CMirnListBox* list = app != nullptr ? app->GetDlgLabChoose()->GetList() : nullptr;
    if (list == nullptr) {
        return;
    }
    list->ResetContent();
    PlatformFileSearch search;
    PlatformFindData found;
    for (bool more = search.First(kLabSearch, &found); more; more = search.Next(&found)) {
        const std::string name = (found.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                                     ? std::string()
                                     : LabNameOfFile(found.name);
        if (!name.empty()) {
            list->AddItem(CMirnString(name.c_str()), 0);
        }
    }
    search.Close();
}

void CZORGame::FillExperimentList() {
    CMirnListBox* list = ExperimentList();
    if (list == nullptr) {
        return;
    }
    list->ResetContent();
    const int32_t count = static_cast<int32_t>(m_pLab->GetRecordCount());
    for (int32_t i = 0; i < count; ++i) {
        ExperimentRecord* record = m_pLab->GetRecord(i);
        char line[ExperimentRecord::kNameSize + 16];
        std::snprintf(line, sizeof line, "%d. %s", i + 1, record->GetName());
        list->AddItem(CMirnString(line), reinterpret_cast<uintptr_t>(record));
    }
}

void CZORGame::OpenChooseLevel() {
    CZORLevel* level = m_pLevel.get();
    level->bChanged = 0;
    level->m_bNew = 0;
    nMode = 1;
    if (level->m_pElements != nullptr && level->m_pBar != nullptr) {
        level->Clear();
    }
    level->m_szName[0] = 0;
    Game* app = Game::Instance();
    if (app != nullptr) {
        app->GetDlgChooseLevel()->OpenDialog();
    }
    FillExperimentList();
    ShowCurrentRecord();
    m_pLab->SetCurrentRecord(nullptr);
}

void CZORGame::ShowCurrentRecord() {
    CMirnListBox* list = ExperimentList();
    const int32_t index = m_pLab->IndexOf(m_pLab->GetCurrentRecord());
    if (list == nullptr || index < 0) {
        return;
    }
    list->SetCurSel(list->GetItemAt(index));
    for (int32_t i = 0; i < index; ++i) {
        list->Scroll(1);
    }
}

void CZORGame::LoadExperiment(ExperimentRecord* record) {
    if (record != nullptr) {
        m_pLevel->LoadCurrent(record);
    }
}
