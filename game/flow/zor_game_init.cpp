// The controller's start-up. For now it does what the application's start-up needs of it: the
// load does not count as game time, the element templates are read (their failure ends the
// start-up) and the theme music is opened; the rest of the start-up joins it here.

#include "engine/core/keys.h"
#include "engine/core/proto.h"
#include "game/flow/flow_owned.h"
#include "game/flow/game.h"
#include "game/flow/start_screen_lamp.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"

namespace {

constexpr char kElementsPath[] = "scripts/elements/elements.msc";
constexpr char kThemePath[] = "data/music/theme.ogg";
// The theme streams through a 2-second buffer in 30 segments.
constexpr uint32_t kThemeSeconds = 2;
constexpr uint16_t kThemeSegments = 30;

}  // namespace

HRESULT CZORGame::Init() {
    if (m_pHost != nullptr) {
        m_pHost->SkipNextFrameTime();
    }
    const KeySetting key = LabKeySetting();
    if (m_pWorld == nullptr ||
        m_pWorld->GetScripter()->LoadMOs(nullptr, kElementsPath, key.text, key.length) == 0) {
        EngineLog().Log(kLogFatal, "CZORGame::Init: the element templates \"%s\" could not be read",
                        kElementsPath);
        return E_FAIL;
    }
    if (FAILED(MakeCounters())) {
        return E_FAIL;
    }
    // Only made here; the start screen's set-up creates the lamp itself.
    m_pLamp = MakeFlowOwned<StartScreenLamp>(this);
    Game* app = Game::Instance();
    if (app != nullptr && app->HasSoundDevice()) {
        // A missing theme leaves the player closed; the stream has logged why.
        m_MusicStream.Open(app->GetSound().GetDevice(), 0, kThemePath, kThemeSeconds,
                           kThemeSegments);
    }
    return S_OK;
}
