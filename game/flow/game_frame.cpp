// The frame between two drawings: the input for the GUI, the device check, the Pause key, the
// fixed steps of 0.01 s, the controller's per-frame update and the frame rate; and the small
// window-message slots (the CD track change, the cursor, the device set-up after a reset).

#include <cmath>

#include "engine/core/proto.h"
#include "engine/core/random.h"
#include "game/flow/game.h"
#include "game/scene/effect_list.h"
#include "game/scene/object_tree.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "platform/cd/cd_audio.h"
#include "platform/input/dik.h"
#include "platform/win/cursor.h"

namespace {

// The frame rate is recomputed once more than this much total time has passed.
constexpr float kRatePeriod = 1.0f;
// The sound effects while paused: silent.
constexpr int32_t kPausedVolume = -10000;
// The developer setting in "System" that caps the fixed steps of one frame (0 or missing: none).
constexpr char kMaxStepsKey[] = "MaxStepsPerFrame";

}  // namespace

FrameStepState& Game::Steps() {
    static FrameStepState state;
    return state;
}

HRESULT Game::Update(double dt) {
    // A skipped frame time counts for this frame only.
    ResumeFrameTime();
    m_input.Poll(GetTime());
    if (m_bPaused == 0 && FAILED(UpdateGui(dt))) {
        return E_FAIL;
    }
    CheckDeviceState();
    HandlePauseKey();
    RunFixedSteps(dt);
    m_dControllerFrameTime = m_bPaused != 0 ? 0.0 : dt;
    if (m_pGame != nullptr) {
        m_pGame->Update(m_dControllerFrameTime);
    }
    UpdateFrameRate();
    return S_OK;
}

HRESULT Game::UpdateGui(double dt) {
    const PairList& events = m_input.Events();
    for (PairListPos pos = events.GetHeadPosition(); pos != nullptr;) {
        m_wndRoot.DispatchEvent(ToGuiEvent(*events.GetNext(pos)));
    }
    return FAILED(m_wndRoot.Update(dt)) ? E_FAIL : S_OK;
}

void Game::HandlePauseKey() {
    const PairList& events = m_input.Events();
    for (PairListPos pos = events.GetHeadPosition(); pos != nullptr;) {
        const GuiEvent event = ToGuiEvent(*events.GetNext(pos));
        if (event.type != kGuiKeyUp || event.param != DIK_PAUSE) {
            continue;
        }
        // The start screen has nothing to pause.
        if (m_pGame == nullptr || m_pGame->m_bStartScreen != 0) {
            continue;
        }
        m_bPaused = m_bPaused != 0 ? 0 : 1;
        m_soundLibrary.SetVolume(m_bPaused != 0 ? kPausedVolume
                                                : GetOptionValue(GameOption::SoundFXVol));
    }
}

void Game::RunFixedSteps(double dt) {
    FrameStepState& state = Steps();
    state.accumulator += dt;
    if (!(state.accumulator > kFixedStep)) {
        return;
    }
    double total = 0.0;
    uint32_t steps = 0;
    bool capped = false;
    while (state.accumulator - kFixedStep >= total) {
        if (m_nMaxStepsPerFrame != 0 && steps >= m_nMaxStepsPerFrame) {
            capped = true;
            break;
        }
        Step(m_bPaused != 0 ? 0.0 : kFixedStep);
        total += kFixedStep;
        ++steps;
    }
    state.accumulator -= total;
    if (capped) {
        // The time beyond the cap is dropped, so that a slow frame cannot make the next slower.
        state.accumulator = std::fmod(state.accumulator, kFixedStep);
        if (!state.capReported) {
            state.capReported = true;
            EngineLog().Log(kLogGroup, "Game::Update: %s (%u) reached, frame time dropped",
                            kMaxStepsKey, m_nMaxStepsPerFrame);
        }
    }
}

HRESULT Game::Step(double dt) {
    POINT mouse;
    m_input.GetMousePos(&mouse);
    m_nMouseX = mouse.x;
    m_nMouseY = mouse.y;
    m_dStepLength = dt;
    m_dMainTime += m_dStepLength;
    m_dGameTime += dt;
    if (m_pWorld != nullptr) {
        // The tree reads the step length through its step pointer.
        m_pWorld->GetLiveTree()->Update();
        if (m_bPaused == 0) {
            m_pWorld->GetEffectList()->Step(m_dStepLength);
        }
    }
    if (m_pGame != nullptr) {
        m_pGame->Tick();
    }
    return S_OK;
}

void Game::UpdateFrameRate() {
    FrameStepState& state = Steps();
    const float t = static_cast<float>(m_dTotalTime);
    ++state.frameCount;
    if (t - state.lastRateTime > kRatePeriod) {
        m_fFPS = static_cast<float>(state.frameCount) / (t - state.lastRateTime);
        state.lastRateTime = t;
        state.frameCount = 0;
    }
}

void Game::ReadStepCap() {
    // Read without adding the key: the section is never written back, and the default is none.
    const ValueEntry* entry = m_sysInit.FindEntry(kMaxStepsKey);
    const float value = entry != nullptr ? entry->fValue : 0.0f;
    m_nMaxStepsPerFrame = value >= 1.0f && value < 4294967296.0f ? static_cast<uint32_t>(value) : 0;
}

// Window-message slots.

void Game::OnMciNotify(WPARAM wParam, LPARAM /*lParam*/) {
    if (wParam != MCI_NOTIFY_SUCCESSFUL) {
        return;
    }
    const uint32_t count = m_cdPlayer.GetTrackCount();
    if (count == 0) {
        return;
    }
    uint32_t track = 1;
    if (GetOptionValue(GameOption::MusicCDOrder) != 0) {
        track = static_cast<uint32_t>(MirnRand()) % count + 1;
    } else if (m_nCdTrack >= 1 && static_cast<uint32_t>(m_nCdTrack) < count) {
        track = static_cast<uint32_t>(m_nCdTrack) + 1;
    }
    m_cdPlayer.Play(track, 0);
    m_nCdTrack = static_cast<int32_t>(track);
}

intptr_t Game::OnSetCursor() {
    int x = 0;
    int y = 0;
    PlatformGetCursorPos(m_hWnd, &x, &y);
    const RECT client = m_hWnd != nullptr ? m_hWnd->GetClientRect() : RECT{};
    const bool inside =
        x >= client.left && x < client.right && y >= client.top && y < client.bottom;
    // The pointer is then drawn by the frame as a textured quad.
    if (GetOptionValue(GameOption::SoftwareCursor) != 0 && inside) {
        PlatformSetCursor(PlatformCursor::None);
        return 1;
    }
    PlatformSetCursor(PlatformCursor::Arrow);
    return 0;
}

void Game::OnResetDevice() {
    RestoreDeviceState();
}
