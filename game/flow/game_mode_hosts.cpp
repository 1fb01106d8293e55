// The UiHost entries of the mode switches and the questions: each hands the call to the
// controller (nothing, or the harmless answer, before it exists).

#include "game/flow/game.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

bool Game::LeaveLevel(int32_t action) {
    return m_pGame != nullptr && m_pGame->LeaveLevel(action);
}

// The level-done dialog's watch-again: the level's run stopped (back to the machine before it,
// its sounds silenced by the restore) and started anew. The controller's lever stays out of it:
// it is locked while a scored solution runs, which is exactly when the dialog is open. The
// restore makes new elements, so the controller forgets its context element.
void Game::ToggleSimulation() {
    if (m_pGame != nullptr && m_pGame->m_pLevel != nullptr) {
        m_pGame->m_pLevel->ToggleSimulation();
        m_pGame->ForgetContext();
    }
}

void Game::OnQuestionResult(bool yes) {
    if (m_pGame != nullptr) {
        m_pGame->OnQuestionResult(yes ? 1 : 0);
    }
}
