#pragma once

#include <cstdint>

#include "game/ui/dlg_skin_wood.h"

// The last screen of the program (window id 3 under the desktop, layout
// "scripts/gui/creditsmenu.vsc"): one static page of credits over the wooden frame. Button 1
// leaves the program (CMirnGame::Quit through the host), button 2 goes back to the start
// screen; any code of theirs counts, other ids do nothing, and nothing happens without an owner
// that is a UiHost.
//
// The page, in design units from the layout rectangle (L, T, R) times the GUI scale, drawn
// after the frame, caption and children in the menu font, colour 0xFFC0C0C0, blended ZERO /
// INVSRCCOLOR (each glyph darkens the wood): the title "participants" at scale 0.8 centred at
// T + 40; three columns at L + 30, L + 280 and L + 530 from T + 80, headings (table texts) at
// scale 0.6 and credit texts (ours) at scale 0.5, 10 to the right and 30 below their heading;
// four footer lines centred and moved 10 right at T + 420 (0.5, the table text of
// "product_uses_ogg_vorbis_technology") and T + 450, 470, 490 (0.6, ours); then the logo
// "TEXTURE_GUI_LOGO_ORBELLA", 80 x 80 at (L + 300, T + 240), blended by source alpha. Blending
// is off and stage 0 empty afterwards. The font and the logo are found once (class-wide).
class CDlgCreditsMenu : public CDlgSkinWood {
    MIRN_DECLARE_CLASS(CDlgCreditsMenu)

public:
    enum ChildId : int32_t {
        kQuit = 1,
        kBack = 2,
    };
    static constexpr uint32_t kTextColour = 0xFFC0C0C0;

    // One text of the page: where (relative to the layout's top-left corner), at which character
    // scale, and either a string-table key or a text of ours.
    struct PageText {
        float x, y;
        float scale;
        const char* key;   // looked up at every drawing (no entry: empty), or null
        const char* text;  // shown as it stands when key is null
        bool centred;      // x is the offset from the centred position
    };

    // Hidden, draggable and modal.
    CDlgCreditsMenu();

    void OnCreate() override {}
    // E_FAIL without a UiHost (or one without a device); else the page as above and S_OK.
    HRESULT Render(GuiOwner* app) override;
    void OnNotify(int32_t id, int32_t code) override;
    // Shows the dialog (modal) and focuses its first focusable child.
    void OpenDialog() override;
    void CloseDialog() override;

    // The texts of the page, in drawing order (the title first, the footer last).
    static const PageText* GetPage(uint32_t* count);
    // The logo's place and size in design units from the layout's top-left corner.
    static constexpr float kLogoX = 300, kLogoY = 240, kLogoSize = 80;
};
