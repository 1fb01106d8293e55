// The player's configuration: "scripts/config/config.vsc" and "scripts/config/labs.vsc", read at
// start-up and written back by SaveConfig.

#include <algorithm>
#include <cstring>

#include "engine/core/lab_archive.h"
#include "engine/core/proto.h"
#include "game/flow/game.h"
#include "game/flow/lab_flow.h"
#include "game/simulation/zor_game.h"

namespace {

constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;

// In member order, which is also the order of the keys in the file.
constexpr GameOptionInfo kOptionRows[kGameOptionCount] = {
    {"TextureQuality", 0, true, false}, {"TextureFilter", 1, true, false},
    {"Shadows", 0, false, false},       {"SoftwareCursor", 1, false, false},
    {"SoundFX", 1, false, false},       {"SoundFXVol", 0, false, true},
    {"Speech", 1, false, false},        {"SpeechVol", 0, false, true},
    {"Music", 1, true, false},          {"MusicGameVol", 0, false, true},
    {"MusicCDVol", 0, false, true},     {"MusicCDOrder", 0, true, false},
    {"Professor", 1, false, false},     {"ToolTips", 1, false, false},
};

constexpr int32_t kMusicSources = 3;  // 0 off, 1 the theme, 2 CD audio

const char* TextOf(const CMirnString& text) {
    return text.GetText() != nullptr ? text.GetText() : "";
}

// The value in use for a key's number: truncated toward zero, volumes kept in their range, and
// what an unsigned member cannot hold (or a music source that does not exist) its default.
int32_t OptionValue(GameOption option, float number) {
    const GameOptionInfo& row = GameOptionRow(option);
    const int32_t value = TruncateSetting(number);
    if (row.isVolume) {
        return std::clamp(value, kVolumeMin, kVolumeMax);
    }
    if (row.isUnsigned && value < 0) {
        return row.defaultValue;
    }
    if (option == GameOption::Music && value >= kMusicSources) {
        return row.defaultValue;
    }
    return value;
}

}  // namespace

const GameOptionInfo& GameOptionRow(GameOption option) {
    const int32_t index = std::clamp(static_cast<int32_t>(option), 0, kGameOptionCount - 1);
    return kOptionRows[index];
}

void Game::CopySetting(char* member, size_t size, const char* key, const char* value) {
    const size_t length = std::strlen(value);
    if (length >= size) {
        EngineLog().Log(kLogError, "\t\"%s\" is longer than %zu characters: cut", key, size - 1);
    }
    const size_t kept = std::min(length, size - 1);
    std::memmove(member, value, kept);
    member[kept] = '\0';
}

// A laboratory's name becomes a file name in "data/labs/": one that would not name a file
// there falls back to the default.
void Game::SetLabName(char* member, const char* key, const char* name, const char* fallback) {
    const char* used = name;
    if (!LabArchive::IsSafeLabName(name)) {
        EngineLog().Log(kLogError, "\t\"%s\" '%s' is not a laboratory name: '%s' is used", key,
                        name != nullptr ? name : "", fallback);
        used = fallback;
    }
    CopySetting(member, kLabNameSize, key, used);
}

void Game::SetLabNameGame(const char* name) {
    SetLabName(m_szLabNameGame, "LabNameGame", name, kDefaultLabNameGame);
}

void Game::SetLabNameEditor(const char* name) {
    SetLabName(m_szLabNameEditor, "LabNameEditor", name, kDefaultLabNameEditor);
}

void Game::SetIEPath(const char* path) {
    CopySetting(m_szIEPath, sizeof m_szIEPath, "IEPath", path != nullptr ? path : "");
}

void Game::SetUserName(const char* name) {
    CopySetting(m_szUserName, sizeof m_szUserName, "UserName", name != nullptr ? name : "");
}

HRESULT Game::ReadConfig() {
    const HRESULT hr = m_config.Load(kConfigPath, kConfigSection);
    if (FAILED(hr)) {
        return hr;
    }
    m_bConfigRead = true;
    for (int32_t i = 0; i < kGameOptionCount; ++i) {
        const GameOption option = static_cast<GameOption>(i);
        const GameOptionInfo& row = GameOptionRow(option);
        const float number = m_config.GetFloat(row.key, static_cast<float>(row.defaultValue));
        m_options[i] = OptionValue(option, number);
    }
    SetIEPath(TextOf(m_config.GetString("IEPath", "c:")));
    SetUserName(TextOf(m_config.GetString("UserName", "USER")));
    return S_OK;
}

HRESULT Game::ReadLabs() {
    const HRESULT hr = m_labs.Load(kLabsPath, kLabsSection);
    if (FAILED(hr)) {
        return hr;
    }
    m_bLabsRead = true;
    SetLabNameGame(TextOf(m_labs.GetString("LabNameGame", kDefaultLabNameGame)));
    SetLabNameEditor(TextOf(m_labs.GetString("LabNameEditor", kDefaultLabNameEditor)));
    return S_OK;
}

void Game::WriteConfig() {
    for (int32_t i = 0; i < kGameOptionCount; ++i) {
        const GameOptionInfo& row = GameOptionRow(static_cast<GameOption>(i));
        const float number = row.isUnsigned
                                 ? static_cast<float>(static_cast<uint32_t>(m_options[i]))
                                 : static_cast<float>(m_options[i]);
        m_config.SetFloat(row.key, number);
    }
    m_config.SetString("IEPath", m_szIEPath);
    m_config.SetString("UserName", m_szUserName);
}

void Game::WriteLabs() {
    m_labs.SetString("LabNameGame", m_szLabNameGame);
    m_labs.SetString("LabNameEditor", m_szLabNameEditor);
}

HRESULT Game::SaveConfig() {
    m_cdPlayer.Stop();
    m_cdPlayer.RestoreStartVolume();
    // The live tree's 3D objects stay: their nodes free them with the scene world.
    m_guiGfx.FreeAll();
    m_gameGfx.FreeAll();
    // Their entries are gone; nothing may draw with them any more.
    m_pMenuFont = nullptr;
    m_pMenuFontTexture = nullptr;
    m_pMousePointer = nullptr;
    if (m_pGame != nullptr) {
        m_pGame->m_SpeechStream.Close();
        m_pGame->m_MusicStream.Close();
    }
    if (m_bConfigRead) {
        WriteConfig();
        const HRESULT hr = m_config.Save(kConfigPath);
        if (FAILED(hr)) {
            return hr;
        }
    }
    if (m_bLabsRead) {
        WriteLabs();
        return m_labs.Save(kLabsPath);
    }
    return S_OK;
}
