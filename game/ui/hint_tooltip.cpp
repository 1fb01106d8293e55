/*
 * Shows help text in two steps per frame. Update stores the hovered key, times how long it has
 * stayed the same and looks its text up; Draw splits that text into lines, sizes a box around them
 * and paints both. They share m_pText, without which Draw returns at once, and m_bLatch, which
 * Update sets when the hover restarts and Draw clears once it has taken the pointer position.
 * Update has to run first in a frame, because Draw does no timing or lookup itself.
 */
#include "game/ui/hint_tooltip.h"

#include <algorithm>
#include <cstring>

#include "engine/core/string_table.h"
#include "engine/render/font_metrics.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "game/ui/ui_skin.h"

namespace {

constexpr uint32_t kBackgroundColour = 0x80101010;
// Design sizes: the screen the box keeps inside, the box's drop below the pointer, the line
// height of the box, its rim, the lines' lift and their row step per line factor.
constexpr float kScreenWidth = 1024.0f;
constexpr float kScreenHeight = 768.0f;
constexpr float kDrop = 48.0f;
constexpr float kBoxLineHeight = 12.0f;
constexpr float kRimX = 4.0f;
constexpr float kRimY = 2.0f;
constexpr float kTextLift = 4.0f;
constexpr float kRowStep = 28.0f;

// The lines of a tooltip, each zero-terminated, within the tooltip's limits.
struct TooltipLines {
    char text[HintTooltip::kMaxLines][HintTooltip::kMaxLineLength + 1] = {};
    uint32_t length[HintTooltip::kMaxLines] = {};
    uint32_t count = 0;
};

// Joins text and extra (at most kMaxTextLength characters in all) and splits the result at line
// feeds; empty lines are skipped.
void SplitLines(const char* text, const char* extra, TooltipLines* out) {
    // The two parts are joined with nothing between them, so extra continues the last line of text
    // unless a line feed stands at the seam.
    char joined[HintTooltip::kMaxTextLength + 1];
    size_t used = 0;
    for (const char* part : {text, extra}) {
        for (const char* p = part; p != nullptr && *p != '\0' && used < sizeof joined - 1; ++p) {
            joined[used++] = *p;
        }
    }
    joined[used] = '\0';
    for (size_t i = 0; i < used && out->count < HintTooltip::kMaxLines;) {
        if (joined[i] == '\n') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < used && joined[i] != '\n') {
            ++i;
        }
        // An overlong line is cut, not wrapped: i already stands at its end, so a line of 300
        // characters yields 255 and the other 45 are passed over.
        const size_t n = std::min<size_t>(i - start, HintTooltip::kMaxLineLength);
        std::memcpy(out->text[out->count], joined + start, n);
        out->text[out->count][n] = '\0';
        out->length[out->count] = static_cast<uint32_t>(n);
        ++out->count;
    }
}

}  // namespace

HintTooltip::HintTooltip(const StringTable* strings) : m_pStrings(strings) {}

bool HintTooltip::Update(const char* key, bool force, const double* clock) {
    m_pText = nullptr;
    char cut[kMaxKeyLength + 1] = {};
    if (key != nullptr) {
        // strncpy writes no terminator when the key fills the limit; the extra zeroed byte of cut
        // supplies it.
        std::strncpy(cut, key, kMaxKeyLength);
    }
    const double now = clock != nullptr ? *clock : 0.0;
    if (std::strcmp(cut, m_szKey) != 0 || force) {
        // A restart makes the hover time 0, so the lookup below cannot succeed in the same call.
        // After a start at 10.0 the text is still absent at 11.0 and appears at the first later
        // reading.
        m_dHoverStart = now;
        m_bLatch = 1;
    }
    std::memcpy(m_szKey, cut, sizeof m_szKey);
    if (m_szKey[0] != '\0' && now - m_dHoverStart > kDelay && m_pStrings != nullptr) {
        m_pText = m_pStrings->Lookup(m_szKey);
    }
    return m_pText != nullptr;
}

void HintTooltip::Draw(int32_t mouseX, int32_t mouseY, const char* extra, const float guiScale[4],
                       Mirn3D* device, const GfxEntry* font, const GfxEntry* fontTexture,
                       float textScale, float lineFactor) {
    if (m_pText == nullptr) {
        return;
    }
    // Tested after the text check, so the latch outlasts the delay: the box opens where the
    // pointer is when the text first shows, not where the hover began.
    if (m_bLatch != 0) {
        m_nX = mouseX;
        m_nY = mouseY;
        m_bLatch = 0;
    }
    const FontMetrics* metrics = font != nullptr ? font->GetFont() : nullptr;
    const Texture* glyphs = fontTexture != nullptr ? fontTexture->GetTexture() : nullptr;
    if (device == nullptr || metrics == nullptr || glyphs == nullptr) {
        return;
    }
    const float sx = guiScale[2], sy = guiScale[3];
    TooltipLines lines;
    SplitLines(m_pText, extra, &lines);
    if (lines.count == 0) {
        return;
    }
    // Every line is measured and drawn with its terminating zero, whose glyph ends the line.
    float w = 0.0f;
    for (uint32_t i = 0; i < lines.count; ++i) {
        w = std::max(
            w, Mirn3D::GetTextWidth(lines.text[i], lines.length[i] + 1, metrics, textScale, 0.0f) *
                   sx);
    }
    const float h = kBoxLineHeight * static_cast<float>(lines.count) * sy;

    const UiPainter paint(device, sx, sy);
    paint.SetRenderState(D3DRS_ZENABLE, 0);
    paint.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    paint.BindTexture(nullptr);

    float px = static_cast<float>(m_nX);
    float py = static_cast<float>(m_nY) + kDrop * sy;
    // At scale 1, a pointer at x 1000 with a 100 wide text would reach 1100, so the text starts at
    // 900 and ends at the pointer.
    if (px + w > kScreenWidth * sx) {
        px -= w;
    }
    if (py + h > kScreenHeight * sy) {
        // Flipping restarts from the pointer, without the drop: at scale 1, y 740 and height 24
        // would end at 812, so the text box moves to 716.
        py = static_cast<float>(m_nY) - h;
    }
    const D3DXVECTOR3 corner(px - kRimX * sx, py - kRimY * sy, kUiDepth);
    device->DrawSprite2D(&corner, w + 2 * kRimX * sx, h + 2 * kRimY * sy, kBackgroundColour, 0.0f,
                         0.0f, 1.0f, 1.0f);

    paint.BindTexture(glyphs);
    float row = 0.0f;
    for (uint32_t i = 0; i < lines.count; ++i) {
        const D3DXVECTOR3 at(px, py - kTextLift * sy + row, kUiDepth);
        device->DrawText2D(&at, lines.text[i], lines.length[i] + 1, metrics, glyphs->GetWidth(),
                           glyphs->GetHeight(), kUiWhite, textScale * sx, textScale * sy, 0.0f);
        // The step follows lineFactor but the box height does not; rows and box agree at a
        // lineFactor of about 0.43 (12 / 28).
        row += lineFactor * kRowStep * sy;
    }

    paint.BindTexture(nullptr);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    paint.SetRenderState(D3DRS_ZENABLE, 1);
    paint.SetRenderState(D3DRS_ZWRITEENABLE, 1);
}
