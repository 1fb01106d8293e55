// The controller's per-frame update: the mouse steps (cursor, hover, mouse-move time, the press,
// hold and release dispatch, the button latches).

#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"

void CZORGame::Update(double /*dt*/) {
    ++m_nFrameUpdates;
    if (m_pHost == nullptr || m_pHost->IsPaused()) {
        return;
    }
    DragOnPlane();
}
