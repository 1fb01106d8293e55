// The professor's speech: choosing and opening a clip, calling the figure in, and playing the
// clip once he has arrived. The clips are numbered Ogg files in folders below "data/sounds".

#include <cstdio>

#include "engine/core/random.h"
#include "engine/sound/music_stream.h"
#include "game/flow/game.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/win/file_search.h"

namespace {

// Opens a numbered clip first and starts it later. The level-start, result and advancement methods
// pick a folder and a number, OpenOggFromDirByID opens the file on m_SpeechStream and keeps the
// outcome in m_nSpeechOpenResult, and a zero outcome lets CallProfessor send the figure in.
// PlayPendingSpeech starts the stream and needs that successful open before it. Opening, calling
// in and playing each do nothing while speech is off or a clip is still playing.
constexpr char kLevelStartFolder[] = "data/sounds/level_start";
constexpr char kAdvancementFolder[] = "data/sounds/advancement";
constexpr char kResultFolder[] = "data/sounds/result_%02d";
constexpr char kClipExtension[] = "ogg";
// A clip streams through a 1-second buffer in 30 segments.
constexpr uint32_t kClipSeconds = 1;
constexpr uint16_t kClipSegments = 30;
constexpr float kProfessorIn = -3.0f;
constexpr int32_t kFewNodes = 3;
constexpr int32_t kManyNodes = 10;
constexpr int32_t kMostlyPercent = 75;
constexpr int32_t kClipChance = 5;

bool SpeechOn(const Game* app) {
    return app != nullptr && app->GetOptionValue(GameOption::Speech) != 0;
}

int32_t ChildCount(const ObjectTreeNode* group) {
    return group != nullptr ? static_cast<int32_t>(group->GetChildCount()) : 0;
}

// The nodes of the machine and of the parts bar.
int32_t NodesOf(const CZORLevel* level) {
    return level != nullptr ? ChildCount(level->m_pElements) + ChildCount(level->m_pBar) : 0;
}

// Whether most (75 % or more, in whole percent) of the n nodes are of the kind.
bool Mostly(int32_t kind, int32_t n) {
    // The n > 0 test comes first and keeps an empty level from dividing by zero. 6 of 8 gives 75
    // and passes; 5 of 7 gives 71 and fails.
    return n > 0 && kind * 100 / n >= kMostlyPercent;
}

}  // namespace

// The early returns leave m_nSpeechOpenResult as the last real open set it, so callers decide by
// the returned value and not by the field.
HRESULT CZORGame::OpenOggFromDirByID(const char* folder, int32_t n) {
    Game* app = Game::Instance();
    if (!SpeechOn(app)) {
        return -1;
    }
    if (!app->HasSoundDevice()) {
        return E_FAIL;
    }
    if (m_SpeechStream.IsPlaying() != 0) {
        return -1;
    }
    char path[512];
    // The number is padded to two digits, so folder "data/sounds/advancement" and n = 3 give
    // "data/sounds/advancement/03.ogg".
    std::snprintf(path, sizeof path, "%s/%02d.ogg", folder != nullptr ? folder : "", n);
    m_nSpeechOpenResult =
        m_SpeechStream.Open(app->GetSound().GetDevice(), 0, path, kClipSeconds, kClipSegments);
    return m_nSpeechOpenResult;
}

void CZORGame::CallProfessor() {
    if (!SpeechOn(Game::Instance()) || m_nSpeechOpenResult != 0 ||
        m_SpeechStream.IsPlaying() != 0 || m_pProf == nullptr) {
        return;
    }
    m_pProf->storedPosRel.x = kProfessorIn;
    m_pProf->arrived = 0;
}

// 0 is also returned when there is nothing to start, so it does not prove that a clip began. The
// volume option is read at each start.
HRESULT CZORGame::PlayPendingSpeech() {
    const Game* app = Game::Instance();
    if (!SpeechOn(app) || m_SpeechStream.IsPlaying() != 0 || m_nSpeechOpenResult != 0) {
        return 0;
    }
    m_SpeechStream.SetVolume(app->GetOptionValue(GameOption::SpeechVol));
    return m_SpeechStream.Play(0);
}

// The rules run from weakest to strongest and a later match overwrites an earlier one: twelve
// nodes with five dynamites get 3 or 4 first and end as 5.
int32_t CZORGame::LevelStartGroup() const {
    const CZORLevel* level = m_pLevel.get();
    const int32_t n = NodesOf(level);
    auto count = [level](const char* fragment) {
        return level != nullptr ? level->CountElementsNamed(fragment, true) : 0;
    };
    const int32_t explosives = count("dynamite") + count("c4");
    const int32_t power = count("power");
    const int32_t balls = count("ball");
    const int32_t mechanics = count("belt") + count("steam_machine") + count("hammer");
    int32_t g = static_cast<int32_t>(MirnRand() % 3);
    if (Mostly(mechanics, n) && mechanics >= 3) {
        g = 6;
    }
    // This overrides the mechanics group, so 6 can only be returned for levels of ten nodes or
    // fewer.
    if (n > kManyNodes) {
        g = 3 + static_cast<int32_t>(MirnRand() % 2);
    }
    if (balls > 4) {
        g = 7;
    }
    if (Mostly(power, n) && power >= 5) {
        g = 8;
    }
    if (explosives >= 5) {
        g = 5;
    }
    return g;
}

HRESULT CZORGame::PlayLevelStartSpeech() {
    if (NodesOf(m_pLevel.get()) <= kFewNodes) {
        return 0;
    }
    const int32_t g = LevelStartGroup();
    // About one call in five goes on. The group is drawn before this test, so its random numbers
    // are used up even when no speech follows.
    if (MirnRand() % kClipChance != 0) {
        return 0;
    }
    const HRESULT result = OpenOggFromDirByID(kLevelStartFolder, g);
    if (result == 0) {
        CallProfessor();
    }
    return result;
}

HRESULT CZORGame::PlayResultSound(int32_t index) {
    char folder[64];
    std::snprintf(folder, sizeof folder, kResultFolder, index);
    const int32_t clips = CountFilesInDir(folder, kClipExtension);
    // No clip in the folder leaves nothing to choose from.
    if (clips <= 0) {
        return -1;
    }
    const Game* app = Game::Instance();
    const double seconds = app != nullptr ? app->GetGameTime() : 0.0;
    const uint32_t ms = static_cast<uint32_t>(static_cast<int64_t>(seconds * 1000.0));
    // The game time in milliseconds picks the clip: 12.345 s with 4 clips gives 12345 % 4 = 1,
    // hence "01.ogg". The files must therefore be numbered from 00 without gaps.
    const HRESULT result =
        OpenOggFromDirByID(folder, static_cast<int32_t>(ms % static_cast<uint32_t>(clips)));
    if (result == 0) {
        CallProfessor();
    }
    return result;
}

HRESULT CZORGame::PlayAdvancementSound(int32_t c) {
    const HRESULT result = OpenOggFromDirByID(kAdvancementFolder, c);
    if (result == 0) {
        CallProfessor();
    }
    return result;
}

int32_t CZORGame::CountFilesInDir(const char* folder, const char* extension) {
    char pattern[512];
    std::snprintf(pattern, sizeof pattern, "%s/*.%s", folder != nullptr ? folder : "",
                  extension != nullptr ? extension : "");
    PlatformFileSearch search;
    PlatformFindData found;
    int32_t count = 0;
    for (bool more = search.First(pattern, &found); more; more = search.Next(&found)) {
        ++count;
    }
    search.Close();
    return count;
}
