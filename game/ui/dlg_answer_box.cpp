/*
 * Builds, shows and closes the question boxes. Build checks its arguments, measures and lays out
 * the text, derives the box's rectangle from that height and makes the buttons, all in design
 * units. Adopt comes after it, attaching the finished box to its receiver and applying the GUI
 * scale. Each button's child id is its answer bit, which CloseWithAnswer turns into the code sent
 * to the parent. Render draws frame, text and children in that order.
 */
#include "game/ui/dlg_answer_box.h"

#include <new>
#include <vector>

#include "engine/render/font_metrics.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "game/ui/btn_message_box.h"
#include "game/ui/ui_skin.h"

namespace {

// The boxes keep the host, its device and the menu font from their first draw.
UiSkinCache& BoxSkin() {
    static UiSkinCache cache{std::initializer_list<UiSkinKey>{}};
    return cache;
}

// The height of a line of the box's text is 1.2 lines of the font.
constexpr float kLineFactor = 1.2f;

// The answer bits set in a mask, of the four.
int32_t CountAnswers(uint32_t mask) {
    int32_t n = 0;
    // Doubling walks 2, 4, 8, 16, so the answer bits must stay adjacent, with Yes lowest and
    // Cancel highest. A mask of 10 (Yes and OK) counts 2.
    for (uint32_t bit = kUiAnswerYes; bit <= kUiAnswerCancel; bit <<= 1) {
        n += (mask & bit) != 0 ? 1 : 0;
    }
    return n;
}

// The lines a layout of height h keeps of the needed ones, as TextBlock::Layout counts them.
uint32_t KeptLines(float h, float lh, uint32_t needed) {
    // A height of exactly one line keeps nothing. With h 50, lh 20 and 3 lines needed, the first
    // line leaves 30, the second leaves 10, and the result is 2. It must change together with
    // TextBlock::Layout, or TextHeight misjudges which texts are cut.
    if (!(h > lh)) {
        return 0;
    }
    uint32_t kept = 1;
    for (float remaining = h - lh; kept < needed && !(remaining < lh); remaining -= lh) {
        ++kept;
    }
    return kept;
}

}  // namespace

CDlgAnswerBox::CDlgAnswerBox() {
    SetOwner(nullptr);
    SetFlags(GetFlags() | kGuiModal);
}

// The buttons leave the child list with their own destructors; the base's then finds it empty.
CDlgAnswerBox::~CDlgAnswerBox() = default;

bool CDlgAnswerBox::IsAnswerId(int32_t id) {
    // Single bits match, combinations do not: 6 (Yes and No) is no answer id.
    return id == kUiAnswerYes || id == kUiAnswerNo || id == kUiAnswerOk || id == kUiAnswerCancel;
}

float CDlgAnswerBox::TextHeight(const FontMetrics* font, float designHeight,
                                float fixedHeight) const {
    float h = 0;
    if (font != nullptr) {
        const float lh = font->LineHeight() * kTextScale;
        const float w =
            Mirn3D::GetTextWidth(m_strText.GetText(), m_strText.GetLength(), font, kTextScale, 0);
        h = lh * kLineFactor;
        if (w > kTextWidth) {
            // The width is that of the unwrapped text. With lh 20 and w 600 this gives 24 + 1.5 *
            // 24 = 60, which keeps three lines; if wrapping needs five, the height below becomes 5
            // * 24 = 120.
            h = lh * kLineFactor + (w / kTextWidth) * lh * kLineFactor;
        }
        // A long text that the height above would cut short gets a line for each of its lines.
        const uint32_t needed =
            TextBlock::CountLines(m_strText.GetText(), font, kTextScale, 0, kTextWidth);
        if (KeptLines(h, lh, needed) < needed) {
            h = static_cast<float>(needed) * kLineFactor * lh;
        }
    }
    // For a design height of 600 and a fixed part of 110 the text gets at most 450. Without a font
    // the height is 0.
    const float tallest = designHeight - kScreenMargin - fixedHeight;
    return h > tallest ? (tallest > 0 ? tallest : 0) : h;
}

HRESULT CDlgAnswerBox::Build(const char* text, const char* caption, const CMirnWnd* receiver,
                             uint32_t buttonMask, UiHost* host, float fixedHeight,
                             const ButtonNames& names) {
    // These tests come before any member changes. The receiver is merely checked here; Adopt
    // attaches the box to it.
    if (text == nullptr || receiver == nullptr || (buttonMask & kUiAnswerAll) == 0) {
        return E_FAIL;
    }
    if (host == nullptr || host->GetMirn3D() == nullptr) {
        return E_FAIL;
    }
    m_strText = text;
    SetName(caption != nullptr ? caption : "");
    m_nButtonMask = buttonMask;

    float scale[4] = {0, 0, 1, 1};
    host->GetGuiScale(scale);
    const GfxEntry* fontEntry = host->GetMenuFont();
    const FontMetrics* font = fontEntry != nullptr ? fontEntry->GetFont() : nullptr;
    const float h = TextHeight(font, scale[1], fixedHeight);
    m_TextBlock.Layout(host->GetMirn3D(), m_strText.GetText(), font, kTextScale, kTextScale, 0, 0,
                       kTextWidth, h);

    const float boxHeight = h + fixedHeight;
    // On an 800 x 600 design with text 60 high and a fixed part of 110, the box is 170 high and
    // spans 170 to 630 across and 215 to 385 down; the buttons start at 325.
    const float left = scale[0] / 2 - kBoxWidth / 2, top = scale[1] / 2 - boxHeight / 2;
    const float right = scale[0] / 2 + kBoxWidth / 2, bottom = scale[1] / 2 + boxHeight / 2;
    SetLayoutRect(GuiTrunc(left), GuiTrunc(top), GuiTrunc(right), GuiTrunc(bottom));
    // The screen rectangle starts equal to the design one and is valid for drawing at scale 1
    // until Adopt sets the scale.
    SetScreenRect(GuiTrunc(left), GuiTrunc(top), GuiTrunc(right), GuiTrunc(bottom));
    m_fButtonTop = bottom - kButtonsAboveBottom;
    return MakeButtons(names, left, right);
}

HRESULT CDlgAnswerBox::MakeButtons(const ButtonNames& names, float left, float right) {
    const float cx = left + (right - left) / 2;
    const int32_t n = CountAnswers(m_nButtonMask);
    // One row per button count, each centred on cx. With cx 400 two buttons start at 270 and 410,
    // three at 200, 340 and 480.
    const float lefts[3][kMaxButtons] = {
        {cx - 60, 0, 0},
        {cx - 130, cx + 10, 0},
        {cx - 200, cx - 60, cx + 80},
    };
    // Four bits take the places of three.
    const float* places = lefts[(n < kMaxButtons ? n : kMaxButtons) - 1];
    const struct {
        uint32_t bit;
        const CMirnString* name;
    } order[] = {{kUiAnswerYes, &names.yes},
                 {kUiAnswerNo, &names.no},
                 {kUiAnswerOk, &names.ok},
                 {kUiAnswerCancel, &names.cancel}};
    const float y = m_fButtonTop;
    int32_t made = 0;
    for (const auto& answer : order) {
        // The counter picks both the place and the owning slot, so absent answers leave no gap.
        if ((m_nButtonMask & answer.bit) == 0 || made == kMaxButtons) {
            continue;
        }
        std::unique_ptr<CBtnMessageBox> button(new (std::nothrow) CBtnMessageBox());
        if (button == nullptr) {
            // Buttons made so far belong to the box and are freed with it.
            return E_FAIL;
        }
        const float x = places[made];
        button->SetOwner(GetOwner());
        button->SetName(*answer.name);
        const GuiRect rect{GuiTrunc(x), GuiTrunc(y), GuiTrunc(x + kButtonWidth),
                           GuiTrunc(y + kButtonHeight)};
        button->SetLayoutRect(rect.left, rect.top, rect.right, rect.bottom);
        button->SetScreenRect(rect.left, rect.top, rect.right, rect.bottom);
        button->OnCreate();
        // The child list gets a plain pointer; ownership goes to the array on the next line.
        AddChild(button.get(), static_cast<int32_t>(answer.bit));
        m_pButtons[made++] = std::move(button);
    }
    return S_OK;
}

void CDlgAnswerBox::Adopt(CMirnWnd* receiver) {
    // The buttons must already be children here, so that the scale reaches them too.
    receiver->AddChildAutoId(this);
    float sx = 1.0f, sy = 1.0f;
    GetScale(&sx, &sy);
    SetScale(sx, sy);
}

void CDlgAnswerBox::CloseWithAnswer(int32_t childId) {
    // Parent and id are read first because Close may free the box. The parent is told last, from
    // locals alone; a Yes (2) arrives as 0x80000002, which is negative as a signed code.
    CMirnWnd* parent = GetParent();
    const int32_t id = GetId();
    Close();
    if (parent != nullptr) {
        parent->OnNotify(id, GuiAnswerCode(static_cast<uint32_t>(childId)));
    }
}

HRESULT CDlgAnswerBox::Render(GuiOwner* app) {
    // The frame comes before the host test, so it is attempted even when the call then fails.
    RenderFrame(app);
    UiSkinCache& skin = BoxSkin();
    if (!skin.Take(AsUiHost(app))) {
        return E_FAIL;
    }
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    if (skin.HasFont()) {
        const float sx = paint.GetScaleX(), sy = paint.GetScaleY();
        const GuiRect& rect = GetLayoutRect();
        const Texture* glyphs = skin.GetFontTexture();
        // The text darkens what lies under it.
        paint.Blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
        paint.BindTexture(glyphs);
        // The block is drawn in screen pixels, so the position and both text scales are multiplied
        // by the GUI scale. A box at 170 with sx 1.28 starts its text at (170 + 30) * 1.28 = 256.
        m_TextBlock.Draw(app, (static_cast<float>(rect.left) + kTextInset) * sx,
                         (static_cast<float>(rect.top) + kTextInset) * sy, 0, glyphs->GetWidth(),
                         glyphs->GetHeight(), kUiDepth, kTextColour, kTextScale * sx,
                         kTextScale * sy);
        paint.BindTexture(nullptr);
        paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    return FAILED(CMirnWnd::Render(app)) ? E_FAIL : S_OK;
}

void DeleteOpenAnswerBoxes(CMirnWnd& receiver) {
    // The boxes are gathered first because a deleted box leaves the child list, which would upset
    // a walk still in progress. Other children stay untouched.
    std::vector<CMirnWnd*> boxes;
    if (const PtrList* children = receiver.GetChildren()) {
        for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
            CMirnWnd* child = children->GetNextAs<CMirnWnd>(pos);
            if (dynamic_cast<CDlgAnswerBox*>(child) != nullptr) {
                boxes.push_back(child);
            }
        }
    }
    for (CMirnWnd* box : boxes) {
        delete box;
    }
}
