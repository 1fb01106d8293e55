// The application's side of the laboratory furniture: the background the level-property dialog
// chooses, and the flip counters and the start-screen lamp that the fixed step drives.

#include "game/flow/digit_counter.h"
#include "game/flow/game.h"
#include "game/flow/start_screen_lamp.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

void Game::SetBackground(int32_t index) {
    if (m_pGame != nullptr && m_pGame->m_pLevel != nullptr && index >= 0) {
        m_pGame->m_pLevel->SetBackground(static_cast<uint32_t>(index));
    }
}

void Game::UpdateCounter(GameCounter counter, double dt, uint32_t value) {
    const int32_t i = static_cast<int32_t>(counter);
    if (m_pGame == nullptr || i < 0 || i >= CZORGame::kCounterCount) {
        return;
    }
    DigitCounter* digits = m_pGame->m_pCounters[i].get();
    if (digits != nullptr) {
        digits->Update(dt, value);
    }
}

void Game::UpdateStartScreenLamp(double /*dt*/) {
    if (m_pGame != nullptr && m_pGame->m_pLamp != nullptr) {
        m_pGame->m_pLamp->Swing(m_dGameTime);
    }
}
