// Entries of UiHost and GameHost whose operation a later part of the game flow builds: each
// stands in with the harmless answer until its operation lands, and the seam's contract test
// (tests/game/flow/game_seam_test.cpp) has a row for each.

#include "engine/core/proto.h"
#include "game/flow/game.h"

// Laboratories.
bool Game::LeaveLevel(int32_t /*action*/) {
    return false;
}

// The experiment's run.
void Game::ToggleSimulation() {}

// Mode switches and the campaign.
void Game::OnQuestionResult(bool /*yes*/) {}
