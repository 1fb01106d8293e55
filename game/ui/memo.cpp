/*
 * Adds typing, caret movement and drawing to a memo field that holds one string and a list of
 * lines laid out from it. OnKey edits the string and rebuilds the lines, moves the caret, then
 * scrolls the view after it. Horizontal moves and edits change the position in the string, from
 * which the line is located again; vertical moves choose a line and column first and derive the
 * position from them. Render reads the resulting top line and caret place and changes neither.
 */
#include "game/ui/memo.h"

#include <cmath>

#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "game/ui/ui_pieces.h"
#include "game/ui/ui_skin.h"
#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CMemo, CMirnMemoField)

// Keys.

void CMemo::OnKey(const GuiEvent& event) {
    if (event.type != kGuiKeyDown) {
        return;
    }
    const uint32_t key = event.param;
    // A caret equal to the length is allowed, since that is where text is appended.
    if (m_bEditable != 0 && m_nCaretPosition <= m_strText.GetLength()) {
        EditText(key);
        // The lines keep their own text and start offsets, so they must be rebuilt before the
        // caret code below reads them.
        LayoutLines();
    }
    if (key == DIK_LEFT && m_nCaretPosition > 0) {
        --m_nCaretPosition;
    } else if (key == DIK_RIGHT && m_nCaretPosition < m_strText.GetLength()) {
        ++m_nCaretPosition;
    }
    // Up and Down start from the caret's line and column, which an edit or a horizontal move has
    // just made stale.
    LocateCaret();
    if (key == DIK_UP && m_nCaretLine > 0) {
        MoveCaretToLine(m_nCaretLine - 1);
    } else if (key == DIK_DOWN && MayEnterNextLine()) {
        MoveCaretToLine(m_nCaretLine + 1);
    }
    if (ClampCaret()) {
        LocateCaret();
    }
    FollowCaret();
    UpdateCaret();
}

void CMemo::EditText(uint32_t key) {
    const uint32_t before = m_strText.GetLength();
    if (key == DIK_BACK) {
        if (m_nCaretPosition > 0) {
            m_strText.Delete(static_cast<int32_t>(m_nCaretPosition) - 1, 1);
            // The caret moves by what was really removed: a length going from 5 to 4 moves it back
            // by 1, and an unchanged length leaves it in place.
            m_nCaretPosition -= before - m_strText.GetLength();
        }
        return;
    }
    if (key == DIK_DELETE) {
        if (m_nCaretPosition < before) {
            m_strText.Delete(static_cast<int32_t>(m_nCaretPosition), 1);
        }
        return;
    }
    char typed[2] = {'\n', 0};
    if (key != DIK_RETURN) {
        uint8_t chars[2] = {0, 0};
        // Arrow keys pass through here too, because OnKey edits before it moves; a key that does
        // not yield exactly one non-zero character leaves the text alone.
        if (KeyToAscii(key, chars) != 1 || chars[0] == 0) {
            return;
        }
        typed[0] = static_cast<char>(chars[0]);
    }
    m_strText.Insert(static_cast<int32_t>(m_nCaretPosition), typed);
    m_nCaretPosition += m_strText.GetLength() - before;  // nothing when memory ran out
}

bool CMemo::MayEnterNextLine() const {
    const uint32_t count = GetLineCount();
    if (m_nCaretLine + 1 >= count) {
        return false;
    }
    // At least two lines exist at this point, so there is a tail to read.
    const CMirnMemoLine* last = GetLine(m_lines.GetTailPosition());
    const uint32_t length = m_strText.GetLength();
    const bool endsWithLineFeed = length > 0 && m_strText.GetText()[length - 1] == '\n';
    // Only the step onto the last line can be refused. With the text "ab\n" the empty second line
    // is a real place to type, so it may be entered.
    return !(m_nCaretLine + 2 == count && last->text.IsEmpty() && !endsWithLineFeed);
}

void CMemo::MoveCaretToLine(uint32_t index) {
    const CMirnMemoLine* from = GetLine(LineAt(static_cast<int32_t>(m_nCaretLine)));
    const CMirnMemoLine* to = GetLine(LineAt(static_cast<int32_t>(index)));
    if (from == nullptr || to == nullptr) {
        return;
    }
    const float x = MeasureText(from->text, m_nCaretColumn);
    m_nCaretLine = index;
    m_nCaretColumn = NearestColumn(to->text, x, false);
    // Turns line and column back into a string position: column 3 of a line starting at 12 gives
    // 15.
    m_nCaretPosition = to->first + m_nCaretColumn;
}

void CMemo::FollowCaret() {
    if (m_lines.IsEmpty() || m_pTopLine == nullptr) {
        return;
    }
    const int64_t top = IndexOfLine(m_pTopLine);
    const int64_t line = m_nCaretLine;
    if (line <= top) {
        ScrollUp();
    }
    if (line >= top + m_nVisibleLines) {
        ScrollDown();
    }
}

// Drawing.

namespace {

enum FrameKey : size_t {
    kCorners,
    kHorizontal,
    kVertical,
};

// The memos' class-wide cache: the box frame's three entries and the menu font texture.
UiSkinCache& MemoSkin() {
    static UiSkinCache cache{
        {"TEXTURE_GUI_BOX_BORDER_CORNERS", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BOX_BORDER_H", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_BOX_BORDER_V", UiSkinSource::kGuiGfx},
    };
    return cache;
}

}  // namespace

HRESULT CMemo::Render(GuiOwner* app) {
    UiSkinCache& skin = MemoSkin();
    UiHost* host = AsUiHost(app);
    Mirn3D* device = host != nullptr ? host->GetMirn3D() : nullptr;
    if (device == nullptr || !skin.Take(host)) {
        return E_FAIL;
    }
    const UiPainter scaled = UiPainter::ForHost(device, host);
    DrawUiBoxFrame(
        scaled,
        {skin.GetTexture(kCorners), skin.GetTexture(kHorizontal), skin.GetTexture(kVertical)},
        GetScreenRect(), GetLayoutRect());

    const GuiRect& screen = GetScreenRect();
    // Line height and caret offsets are already in pixels, so they need a painter at scale 1; the
    // frame uses the scaled one.
    const UiPainter pixels(device, 1.0f, 1.0f);
    const FontMetrics* font = m_pFont != nullptr ? m_pFont->GetFont() : nullptr;
    const Texture* glyphs = skin.GetFontTexture();
    if (font != nullptr && glyphs != nullptr) {
        pixels.BindTexture(glyphs);
        uint32_t row = 0;
        for (PtrListPos pos = m_pTopLine; pos != nullptr && (row < m_nVisibleLines || row == 0);
             ++row) {
            // This call also advances pos, which is why the loop header steps only row.
            const CMirnMemoLine* line = m_lines.GetNextAs<CMirnMemoLine>(pos);
            const D3DXVECTOR3 at(static_cast<float>(screen.left),
                                 static_cast<float>(screen.top) +
                                     static_cast<float>(row) * static_cast<float>(m_nLineHeight),
                                 kUiDepth);
            device->DrawText2D(&at, line->text.GetText(), line->text.GetLength(), font,
                               glyphs->GetWidth(), glyphs->GetHeight(), kUiWhite, m_fTextScaleX,
                               m_fTextScaleY, m_fSpacing);
        }
    }
    // Done before the caret, so that its quad comes out as solid white and not as part of a glyph.
    pixels.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    pixels.BindTexture(nullptr);

    // At 3.6 s the remainder is 0.1 and the caret shows; at 3.8 s it is 0.3 and the caret is
    // hidden.
    if (IsFocused() && std::fmod(host->GetTotalTime(), kCaretBlinkPeriod) < kCaretOnTime) {
        const float x = static_cast<float>(screen.left) + m_fCaretX;
        const float y = static_cast<float>(screen.top) +
                        static_cast<float>(m_nCaretRow) * static_cast<float>(m_nLineHeight) +
                        static_cast<float>(kCaretDrop);
        pixels.Sprite(x, y, kCaretWidth * scaled.GetScaleX(), static_cast<float>(m_nLineHeight),
                      kUiWhite, 0, 0, 1, 1);
    }
    return FAILED(CMirnWnd::Render(app)) ? E_FAIL : S_OK;
}
