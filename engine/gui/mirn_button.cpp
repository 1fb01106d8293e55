/*
 * Turns left-button releases and Enter presses into notifications to the parent, keeping no
 * pressed state.
 */
#include "engine/gui/mirn_button.h"

#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CMirnButton, CMirnWnd)

CMirnButton::CMirnButton() {
    // Clears one bit and sets another, so the base's other flags survive.
    SetFlags((GetFlags() & ~static_cast<uint32_t>(kGuiDraggable)) | kGuiFocusable);
}

void CMirnButton::OnMouse(const GuiEvent& event) {
    if (event.type == kGuiButtonUp && event.param == 0) {
        NotifyParent(GN_CLICK);
    }
}

void CMirnButton::OnKey(const GuiEvent& event) {
    if (event.type == kGuiKeyDown && event.param == DIK_RETURN) {
        NotifyParent(GN_ACTIVATE);
    }
}
