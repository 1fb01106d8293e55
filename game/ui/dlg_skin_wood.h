#pragma once

#include "engine/gui/mirn_dlg.h"

// The dialog class under every game dialog: a wooden frame of textured pieces around a tiled
// background, with a caption plate centred on the top edge that carries the dialog's title (its
// name, or the string-table text under it). It reserves no room: layouts keep their controls
// clear of the borders (32 units on every side) and of the caption plate (32 units high).
//
// The frame follows the layout rectangle times the GUI scale in floating point, so a dragged
// dialog draws at its new place in the same frame. Skin textures and the menu font are found
// once (class-wide, see UiSkinCache); the caption is looked up and measured at every draw.
class CDlgSkinWood : public CMirnDlg {
    MIRN_DECLARE_CLASS(CDlgSkinWood)

public:
    CDlgSkinWood();

    // The frame and caption, then the children. E_FAIL, with nothing drawn, without a UiHost
    // (or with one that has no device).
    HRESULT Render(GuiOwner* app) override;
    // 2 when the point lies in the screen rectangle, edges included, else 1.
    int32_t HitTest(int32_t x, int32_t y) override;

    // The frame and caption only. Dialogs that draw their own content between the frame and the
    // children (the message and input boxes) call it, draw, and then CMirnWnd::Render once.
    // The device is left with blending off, stage 0 wrapping both ways and no texture; the
    // blend factors stay at ZERO / INVSRCCOLOR.
    HRESULT RenderFrame(GuiOwner* app);

    // The game dialogs open and close themselves through these; nothing here.
    virtual void OpenDialog() {}
    virtual void CloseDialog() {}
};
