#include "game/ui/dlg_credits_menu.h"

#include "game/ui/ui_host.h"
#include "game/ui/ui_skin.h"

MIRN_IMPLEMENT_CLASS(CDlgCreditsMenu, CDlgSkinWood)

namespace {

using PageText = CDlgCreditsMenu::PageText;

// The logo, found once with the menu font.
UiSkinCache& CreditsSkin() {
    static UiSkinCache cache{{"TEXTURE_GUI_LOGO_ORBELLA", UiSkinSource::kGuiGfx}};
    return cache;
}

constexpr float kTitleScale = 0.8f;
constexpr float kHeadingScale = 0.6f;
constexpr float kCreditScale = 0.5f;
constexpr float kFooterNoteScale = 0.5f;
constexpr float kFooterScale = 0.6f;

// The columns' left edges and their common top, from the layout's top-left corner.
constexpr float kColumn1 = 30, kColumn2 = 280, kColumn3 = 530, kColumnTop = 80;
// A credit text stands 10 to the right of its heading and 30 below it.
constexpr float kCreditIndent = 10, kCreditDrop = 30;

constexpr PageText Heading(float column, float y, const char* key) {
    return {column, kColumnTop + y, kHeadingScale, key, nullptr, false};
}
constexpr PageText Credit(float column, float y, const char* text) {
    return {column + kCreditIndent, kColumnTop + y, kCreditScale, nullptr, text, false};
}
constexpr PageText Section(float column, float y, const char* text) {
    return Credit(column, y + kCreditDrop, text);
}
constexpr PageText Footer(float y, float scale, const char* key, const char* text) {
    return {10, y, scale, key, text, true};
}

// The page. The credit texts are the project's own: what it is, what it is built from, and
// under which licences those parts come; no person is named. Each line stays within its
// column's 240 units at the credit scale.
constexpr PageText kPage[] = {
    {0, 40, kTitleScale, "participants", nullptr, true},
    // Column 1.
    Heading(kColumn1, 0, "idea"),
    Section(kColumn1, 0, "The ZOR project team"),
    Heading(kColumn1, 70, "concept_and_game_design"),
    Section(kColumn1, 70, "The ZOR project team"),
    Heading(kColumn1, 140, "producer"),
    Section(kColumn1, 140, "The ZOR project"),
    Heading(kColumn1, 210, "programming"),
    Section(kColumn1, 210, "The ZOR project team\nC++ with CMake"),
    // Column 2: the graphics credit has three lines, the music a second text.
    Heading(kColumn2, 0, "graphics"),
    Section(kColumn2, 0, "Drawn by the project's\nown tools; lettering in\nDejaVu (free licence)"),
    Heading(kColumn2, 110, "Music"),
    Section(kColumn2, 110, "The project's own tools"),
    Credit(kColumn2, 240, "As Ogg Vorbis streams"),
    Heading(kColumn2, 280, "sound"),
    Section(kColumn2, 280, "SDL2, zlib licence"),
    // Column 3.
    Heading(kColumn3, 0, "spreech_samples"),
    Section(kColumn3, 0, "The ZOR project team"),
    Heading(kColumn3, 70, "level_design"),
    Section(kColumn3, 70, "The ZOR project team"),
    Heading(kColumn3, 140, "handbook"),
    Section(kColumn3, 140, "The README and docs"),
    Heading(kColumn3, 210, "quality_assurance"),
    Section(kColumn3, 210, "GoogleTest, BSD licence"),
    // The footer.
    Footer(420, kFooterNoteScale, "product_uses_ogg_vorbis_technology", nullptr),
    Footer(450, kFooterScale, nullptr, "Built with SDL2 (zlib licence) and OpenGL"),
    Footer(470, kFooterScale, nullptr, "Physics: Open Dynamics Engine (BSD licence)"),
    Footer(490, kFooterScale, nullptr, "libvorbis and libogg (BSD), stb_image (public domain)"),
};

}  // namespace

CDlgCreditsMenu::CDlgCreditsMenu() {
    SetFlags(GetFlags() | kGuiDraggable | kGuiModal);
    Hide();
}

const PageText* CDlgCreditsMenu::GetPage(uint32_t* count) {
    *count = static_cast<uint32_t>(sizeof kPage / sizeof kPage[0]);
    return kPage;
}

void CDlgCreditsMenu::OpenDialog() {
    Show();
    FocusFirstChild();
}

void CDlgCreditsMenu::CloseDialog() {
    Hide();
}

void CDlgCreditsMenu::OnNotify(int32_t id, int32_t /*code*/) {
    UiHost* host = AsUiHost(GetOwner());
    if (host == nullptr) {
        return;
    }
    if (id == kQuit) {
        CloseDialog();
        host->Quit();
    } else if (id == kBack) {
        CloseDialog();
    }
}

HRESULT CDlgCreditsMenu::Render(GuiOwner* app) {
    UiSkinCache& skin = CreditsSkin();
    UiHost* host = AsUiHost(app);
    if (!skin.Take(host)) {
        return E_FAIL;
    }
    const HRESULT frame = CDlgSkinWood::Render(app);
    if (FAILED(frame)) {
        return frame;
    }
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    const GuiRect& rect = GetLayoutRect();
    const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    const float w = static_cast<float>(rect.right - rect.left);

    // The glyphs darken the wood: destination times one minus the source colour.
    paint.BindTexture(skin.GetFontTexture());
    paint.Blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
    if (skin.HasFont()) {
        for (const PageText& line : kPage) {
            const CMirnString text =
                line.key != nullptr ? LookupUiTableText(host, line.key) : CMirnString(line.text);
            float x = l + line.x;
            if (line.centred) {
                x += (w - UiPainter::TextWidth(text, skin.GetFont(), line.scale)) / 2;
            }
            paint.Text(x, t + line.y, text, skin.GetFont(), skin.GetFontTexture(), kTextColour,
                       line.scale, line.scale);
        }
    }
    if (const Texture* logo = skin.GetTexture(0)) {
        paint.BindTexture(logo);
        paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        paint.Sprite(l + kLogoX, t + kLogoY, kLogoSize, kLogoSize, kUiWhite, 0, 0, 1, 1);
    }
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    paint.BindTexture(nullptr);
    return S_OK;
}
