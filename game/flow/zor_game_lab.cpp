// The controller's laboratories: the header, loading and saving the campaign's and the player's
// laboratory with the format check and the owner lock, and the lists of laboratories and
// experiments.

#include <cstring>

#include "engine/core/lab_archive.h"
#include "game/simulation/zor_game.h"

namespace {

// Copies a field of the block into its one byte longer buffer, terminated.
template <size_t N>
void CopyTerminated(char (&field)[N], const uint8_t* source) {
    std::memcpy(field, source, N - 1);
    field[N - 1] = 0;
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

// Stand-ins until the laboratories land.
uint8_t CZORGame::LoadGameLab() {
    return 0;
}

uint8_t CZORGame::LoadEditorLab() {
    return 0;
}

uint8_t CZORGame::OpenEditorLab() {
    return LoadEditorLab();
}

uint32_t CZORGame::SaveLab() {
    return 0;
}

uint32_t CZORGame::SaveGameLab() {
    return 0;
}

void CZORGame::ListLabs() {}

void CZORGame::FillExperimentList() {}

void CZORGame::OpenChooseLevel() {}

void CZORGame::LoadExperiment(ExperimentRecord* /*record*/) {}
