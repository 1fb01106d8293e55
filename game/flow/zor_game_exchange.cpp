// Export and import of single experiments: a ".pwe" file of the archive's export format with
// the exporting player's header and the record, both scrambled with the laboratory key.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/lab_archive.h"
#include "engine/gui/mirn_list_box.h"
#include "game/flow/lab_flow.h"
#include "game/simulation/zor_game.h"

namespace {

// Moves one experiment at a time between the laboratory and an exchange file. Export takes the
// record behind the list's current selection and writes it with the player's header. Import reads
// a record and a header back, has the header's format checked and the name cut to the permitted
// characters, then adopts the record, lets it replace one of the same name, saves the laboratory
// and refills the list. Both report their outcome on the ticker.
constexpr char kExportExtension[] = ".pwe";

// The chosen program path (without extension) of the file.
std::string ExportPath(const char* path) {
    return std::string(path != nullptr ? path : "") + kExportExtension;
}

}  // namespace

void CZORGame::ExportExperiment(const char* path, const char* key) {
    CMirnListBox* list = ExperimentList();
    const ExperimentRecord* record =
        list != nullptr ? RecordOfItem(list, list->GetCurSel()) : nullptr;
    if (record == nullptr) {
        return;
    }
    // The controller is itself a PlayerLabHeader, so this reference gives the export the address
    // of that part of the object.
    const PlayerLabHeader& player = *this;
    const bool exported =
        m_pLab->ExportRecord(ExportPath(path).c_str(), record, &player, kLabHeaderSize, key) > 0;
    AddTickerLine(*this, "'%s' %s", record->GetName(),
                  Text(exported ? "successfully_exported" : "exporting_failed"));
}

void CZORGame::ImportExperiment(const char* path, const char* key) {
    std::unique_ptr<ExperimentRecord> record;
    uint8_t header[kLabHeaderSize];
    const bool read = m_pLab->ReadExportedRecord(ExportPath(path).c_str(), record, header,
                                                 kLabHeaderSize, key) > 0;
    m_pLab->SetCurrentRecord(nullptr);
    // Runs only after a successful read, so the record is never dereferenced when the file could
    // not be read.
    if (read && AcceptImported(*record, header)) {
        // The name is copied out because the record is moved away below, while the ticker line
        // still needs its text.
        char name[ExperimentRecord::kNameSize];
        std::snprintf(name, sizeof name, "%s", record->GetName());
        // The search comes before the adoption, so a match is a record that was already there and
        // not the newcomer itself.
        ExperimentRecord* same = m_pLab->FindRecordByName(name, nullptr);
        ExperimentRecord* imported = m_pLab->AdoptRecord(std::move(record));
        if (same != nullptr) {
            m_pLab->ReplaceRecord(same, imported);
        }
        m_pLab->SetCurrentRecord(nullptr);
        if (SaveLab() > 0) {
            AddTickerLine(*this, "'%s' %s", name, Text("successfully_imported"));
        }
        FillExperimentList();
        return;
    }
    AddTickerLine(*this, "'%s' %s", path != nullptr ? path : "", Text("importing_failed"));
}

bool CZORGame::AcceptImported(ExperimentRecord& record, const uint8_t* header) {
    std::memcpy(m_LabHeader, header, kLabHeaderSize);
    const LabHeaderFields fields = LabHeaderFields::Of(header);
    if (!HasLabFormat(fields)) {
        AddTickerLine(*this, "Laboratory '%s' has wrong format: %s !!!", record.GetName(),
                      fields.format);
        return false;
    }
    char name[ExperimentRecord::kNameSize];
    CutToNameSet(record.GetName(), name, sizeof name);
    record.SetName(name);
    return true;
}

// Keeps the permitted characters in their order and drops the others. At most size - 1 are stored,
// leaving room for the terminator: with size 4, five permitted characters "abcde" become "abc". A
// null text gives an empty string, and size 0 writes nothing.
void CutToNameSet(const char* text, char* out, size_t size) {
    size_t n = 0;
    for (const char* c = text; c != nullptr && *c != 0 && n + 1 < size; ++c) {
        if (IsExperimentNameChar(*c)) {
            out[n++] = *c;
        }
    }
    if (size > 0) {
        out[n] = 0;
    }
}
