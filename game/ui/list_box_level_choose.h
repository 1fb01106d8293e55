#pragma once

#include "engine/gui/mirn_list_box.h"

// The skinned list of the game's dialogs (experiments, laboratories, start levels, files): the
// toolkit list box with its items, selection, keys, mouse and notifications unchanged, drawn as a
// translucent panel inside the box frame (DrawUiBoxFrame), each row one line of the menu font at
// half size, and an opaque blue bar under the selected row. Rows are 16 design units high,
// truncated to pixels. Texts are neither clipped nor shortened.
class CListBoxLevelChoose : public CMirnListBox {
    MIRN_DECLARE_CLASS(CListBoxLevelChoose)

public:
    CListBoxLevelChoose() = default;

    // Row height := trunc(16 · sy) pixels.
    void OnScale(float sx, float sy) override;
    // E_FAIL, with nothing drawn, without a UiHost (or device); E_FAIL also when a row failed
    // (the box is drawn then). Panel and frame, blending off, then the rows through DrawItems.
    // Children are not drawn.
    HRESULT Render(GuiOwner* app) override;
    // One row (rectangle in pixels): the 0xFF679ABA bar under it when selected, then the
    // item's text at (left + 2 · sx, top - 4 · sy) in the label colour. E_FAIL without a UiHost
    // (or device). Stage 0 ends without texture and with blending off.
    HRESULT DrawItem(GuiOwner* app, CMirnListBoxItem* item, const GuiRect& row,
                     int32_t selected) override;

    static constexpr uint32_t kSelectionColour = 0xFF679ABA;
};
