#pragma once

#include "engine/gui/mirn_wnd.h"
#include "game/ui/ui_skin.h"

class Texture;

// After a control's own mouse handling: a mouse move (x or y) while window is not the focus
// window gives it the focus when its HitTest at the owner's mouse position gives 2.
void FocusUiOnMouseMove(CMirnWnd& window, const GuiEvent& event);

// What several skinned controls share: taking the focus on a mouse move, and skin pieces drawn
// alike. Each takes the layout rectangle in design units
// (the painter scales it) and skips a quad whose texture is null, so a missing skin entry leaves
// the rest of the control drawn.

// A label centred across the rectangle with its top at y (design units), in the menu font of
// skin at scale (spacing 0) and the label colour; the font texture is bound first. Nothing
// while the cache has no menu font.
void DrawUiCentredLabel(const UiPainter& paint, const UiSkinCache& skin, const CMirnString& text,
                        const GuiRect& layout, float y, float scale);

// The control skin's two textures: the end caps ("TEXTURE_GUI_CONTROL_BORDER") and the tiled
// middle ("TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H").
struct UiControlBorderSkin {
    const Texture* ends;
    const Texture* middle;
};

// The translucent black field inside a control's border: 0x80000000 at (L + 3, T + 3) of
// (W - 6) x 20, with stage 0's alpha taken from the colour for this quad only. Whatever texture
// stage 0 holds stays bound. Blending must be on.
void DrawUiControlField(const UiPainter& paint, const GuiRect& layout);

// The border of the choice button, the edit fields and the slider: the middle strip at L + 16,
// W - 32 wide, repeating every 32 units from u 0 to (W - 20) / 32, and the two 16-unit ends at
// L and R - 16, all 25 units high from the top edge whatever the rectangle's height, v 0 to
// 0.796875. White, in the current blend state.
void DrawUiControlBorder(const UiPainter& paint, const UiControlBorderSkin& skin,
                         const GuiRect& layout);

// The focus glow: additive (ONE / ONE) at (L - 16, T - 16) of (W + 32) x (H + 32) in the glow
// colour, then the factors back to SRCALPHA / INVSRCALPHA. Blending must be on; the glow
// texture stays bound.
void DrawUiFocusGlow(const UiPainter& paint, const Texture* glow, const GuiRect& layout);

// The box frame's three textures: "TEXTURE_GUI_BOX_BORDER_CORNERS", "TEXTURE_GUI_BOX_BORDER_H"
// and "TEXTURE_GUI_BOX_BORDER_V".
struct UiBoxFrameSkin {
    const Texture* corners;
    const Texture* horizontal;
    const Texture* vertical;
};

// The box of the level list box and the skinned memo: blending on (SRCALPHA / INVSRCALPHA), a
// 0x80000000 panel two units beyond the screen rectangle (pixels), then the eight frame pieces
// around the layout rectangle: corners of 16 x 16 at L - 3 and R - 13, T - 23 and B + 7, edges
// between them tiled from the 32-unit size on (a box below 32 units gets negative u or v, drawn
// as computed). Leaves blending on and the last frame texture bound; the caller draws its
// content and then switches both off.
void DrawUiBoxFrame(const UiPainter& paint, const UiBoxFrameSkin& skin, const GuiRect& screen,
                    const GuiRect& layout);
