#pragma once

#include "engine/gui/mirn_wnd.h"

// The label of the game's dialogs: shows one text and does nothing else. The text is the
// string-table text under the window's name (exact key first, then the substring rule), or the
// name itself; with the literal setting the name is shown as it stands (a folder path the
// player named must not turn into a table text). Drawn in the menu font at half size at the
// layout rectangle's top-left corner, blended ZERO / INVSRCCOLOR so that it darkens what lies
// under it; neither wrapped nor clipped. Not a focus stop (a click still focuses it). Nothing is
// cached: the device, the font and the text are fetched at every draw.
class CStaticText : public CMirnWnd {
    MIRN_DECLARE_CLASS(CStaticText)

public:
    CStaticText() = default;

    // E_FAIL without a UiHost or without a device; children are not drawn. Afterwards stage 0
    // has no texture and blending is off, the factors left at ZERO / INVSRCCOLOR.
    HRESULT Render(GuiOwner* app) override;

    // Off by default.
    void SetLiteral(bool literal) { m_bLiteral = literal; }
    bool IsLiteral() const { return m_bLiteral; }

private:
    bool m_bLiteral = false;
};
