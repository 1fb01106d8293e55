/*
 * Wraps text greedily into lines and draws them as one block that can be turned. Layout and
 * CountLines share the loop in BreakLines and differ only in their callbacks: Layout copies each
 * finished line and watches the height left, CountLines just counts, so both break at the same
 * places for equal arguments. Draw relies on the font, box size and line height kept by the last
 * Layout. The list owns the line records and their texts until Clear frees them.
 */
#include "game/ui/text_block.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/gui_owner.h"
#include "engine/core/proto.h"
#include "engine/render/font_metrics.h"
#include "engine/render/mirn3d.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

bool IsBlank(char c) {
    return c == ' ';
}

// The pen's travel over n more characters, added one character at a time exactly as
// Mirn3D::GetTextWidth adds them, so that a line measured piece by piece has the same width.
float Advance(float width, const char* s, uint32_t n, const FontMetrics& font, float scale,
              float spacing) {
    for (uint32_t i = 0; i < n; ++i) {
        // The cast keeps characters above 127 from turning into negative glyph numbers where char
        // is signed.
        width += font.Glyph(static_cast<uint8_t>(s[i])).width * scale + spacing * scale;
    }
    return width;
}

// How many characters of the word are left once it is cut from its end until it fits the box.
uint32_t FittingPrefix(const char* s, uint32_t n, const FontMetrics& font, float scale,
                       float spacing, float boxWidth) {
    uint32_t fitting = 0;
    float width = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        width = Advance(width, s + i, 1, font, scale, spacing);
        // With characters 10 wide and a box of 25 the running widths are 10, 20, 30, so 2
        // characters are kept. When not even the first fits, the answer is 0 and the caller gets
        // an empty line.
        if (width <= boxWidth) {
            fitting = i + 1;
        }
    }
    return fitting;
}

// Breaks text into lines for a box width. nextLineFits () is asked before every line after the
// first and ends the layout when it says no; emit (line, length) takes each finished line and
// ends it when it fails. False when the line buffer could not be had.
template <class NextLineFits, class Emit>
bool BreakLines(const char* text, const FontMetrics& font, float scaleX, float spacing,
                float boxWidth, NextLineFits nextLineFits, Emit emit) {
    const size_t length = std::strlen(text);
    // Every line is words of the text with one blank after each: never longer than the text
    // plus one blank.
    char* line = static_cast<char*>(std::malloc(length + 2));
    if (line == nullptr) {
        return false;
    }
    uint32_t lineLength = 0;
    // Tells "no line begun" from "line begun but empty"; a length of 0 cannot, since a cut word
    // may leave no characters.
    bool hasLine = false;
    bool full = false;
    float lineWidth = 0.0f;
    bool stopped = false;
    const char* p = text;
    while (!stopped) {
        while (IsBlank(*p)) {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        const char* word = p;
        while (*p != '\0' && !IsBlank(*p)) {
            ++p;
        }
        const uint32_t n = static_cast<uint32_t>(p - word);
        const float w = Advance(0.0f, word, n, font, scaleX, spacing);
        // lineWidth includes the blank after the last word, while w has none. In a box of 100 with
        // 60 used, a word of 40 still goes on the line and one of 41 starts the next.
        if (!hasLine || full || w > boxWidth - lineWidth) {
            // The finished line is handed over before room for another is asked for. Clearing
            // hasLine on the way out keeps the code after the loop from emitting the same line
            // twice.
            if (hasLine && (!emit(line, lineLength) || !nextLineFits())) {
                hasLine = false;
                break;
            }
            hasLine = true;
            full = false;
            lineLength = 0;
            lineWidth = 0.0f;
            if (w > boxWidth) {
                const uint32_t kept = FittingPrefix(word, n, font, scaleX, spacing, boxWidth);
                std::memcpy(line, word, kept);
                lineLength = kept;
                lineWidth = Advance(0.0f, word, kept, font, scaleX, spacing);
                full = true;
                // p already stands behind the whole word, so the cut characters are never seen
                // again. Skipping the append below also leaves this line without a closing blank.
                continue;
            }
        }
        std::memcpy(line + lineLength, word, n);
        line[lineLength + n] = ' ';
        // The blank has to be in the buffer by now, because this measures n + 1 characters from
        // there.
        lineWidth = Advance(lineWidth, line + lineLength, n + 1, font, scaleX, spacing);
        lineLength += n + 1;
    }
    // The last line is still open when the text runs out. Its room was checked before it was
    // begun, so it goes out without another question.
    if (hasLine) {
        emit(line, lineLength);
    }
    std::free(line);
    return true;
}

}  // namespace

void TextBlock::Layout(const Mirn3D* /*device*/, const char* text, const FontMetrics* font,
                       float scaleX, float scaleY, float spacing, float lineGap, float width,
                       float height) {
    Clear();
    // Written as negated comparisons so that a NaN size is turned away too.
    if (!(width > 0.0f) || !(height > 0.0f) || font == nullptr) {
        return;
    }
    m_fLineHeight = font->LineHeight() * scaleY;
    // This is the room check for the first line; BreakLines asks only before the later ones.
    if (!(height > m_fLineHeight)) {
        return;
    }
    m_pFont = font;
    m_fScaleX = scaleX;
    m_fScaleY = scaleY;
    m_fSpacing = spacing;
    m_fLineGap = lineGap;
    m_fWidth = width;
    m_fHeight = height;
    if (text == nullptr) {
        return;
    }
    float remaining = height;
    const float step = lineGap * scaleY + m_fLineHeight;
    const bool done = BreakLines(
        text, *font, scaleX, spacing, width,
        [&] {
            // Height 50, line height 20 and a scaled gap of 2 make a step of 22: 28 is left for
            // the second line, which fits, then 6 for the third, which ends the layout.
            remaining -= step;
            return !(remaining < m_fLineHeight);
        },
        [&](const char* line, uint32_t length) { return AddLine(line, length); });
    if (!done) {
        EngineLog().Log(kLogError, "text block - ERROR: no memory to lay out %u characters",
                        static_cast<uint32_t>(std::strlen(text)));
    }
}

uint32_t TextBlock::CountLines(const char* text, const FontMetrics* font, float scaleX,
                               float spacing, float width) {
    if (text == nullptr || font == nullptr || !(width > 0.0f)) {
        return 0;
    }
    uint32_t count = 0;
    const bool done = BreakLines(
        text, *font, scaleX, spacing, width, [] { return true; },
        [&](const char*, uint32_t) {
            ++count;
            return true;
        });
    // Running out of memory gives 0, which a caller cannot tell from a blank text.
    return done ? count : 0;
}

HRESULT TextBlock::Draw(GuiOwner* app, float x, float y, float angle, uint32_t texW, uint32_t texH,
                        float depth, uint32_t colour, float sx, float sy) {
    m_fScaleX = sx;
    m_fScaleY = sy;
    Mirn3D* device = app != nullptr ? app->GetMirn3D() : nullptr;
    if (device == nullptr || m_pFont == nullptr) {
        return S_OK;
    }
    float gui[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    app->GetGuiScale(gui);
    // The turn about the box's centre and the placement are the same for every line.
    D3DXMATRIX toCentre, turn, back, place;
    // The centre comes from the box given to Layout, not from the lines, so a half-filled box
    // still turns about the same point.
    D3DXMatrixTranslation(&toCentre, -m_fWidth / 2, -m_fHeight / 2, 0.0f);
    D3DXMatrixRotationZ(&turn, angle);
    D3DXMatrixTranslation(&back, m_fWidth / 2, m_fHeight / 2, 0.0f);
    D3DXMatrixTranslation(&place, x, y, 0.0f);
    const D3DXVECTOR3 origin(0.0f, 0.0f, depth);
    float row = 0.0f;
    for (PtrListPos pos = m_lines.GetHeadPosition(); pos != nullptr;) {
        const Line* line = m_lines.GetNextAs<Line>(pos);
        D3DXMATRIX down, matrix;
        D3DXMatrixTranslation(&down, 0.0f, row, 0.0f);
        // The factors apply from left to right. The row shift comes before the turn, so the lines
        // rotate together as one block; after it, each line would turn on its own and the rows
        // would stay stacked straight down.
        D3DXMatrixMultiply(&matrix, &toCentre, &down);
        D3DXMatrixMultiply(&matrix, &matrix, &turn);
        D3DXMatrixMultiply(&matrix, &matrix, &back);
        D3DXMatrixMultiply(&matrix, &matrix, &place);
        device->DrawText2DTransformed(&origin, &matrix, line->text, line->length, m_pFont, texW,
                                      texH, colour, m_fScaleX, m_fScaleY, m_fSpacing);
        // m_fLineHeight already holds the layout's scale, so sy acts only on the gap here: line
        // height 20, GUI scale 1.5, gap 4 and sy 0.5 give 30 + 2 = 32.
        row += m_fLineHeight * gui[3] + m_fLineGap * sy;
    }
    return S_OK;
}

void TextBlock::Clear() {
    while (!m_lines.IsEmpty()) {
        Line* line = static_cast<Line*>(m_lines.RemoveTail());
        std::free(line->text);
        std::free(line);
    }
}

const TextBlock::Line* TextBlock::GetLine(uint32_t i) const {
    const PtrListPos pos = m_lines.FindIndex(static_cast<int32_t>(i));
    return pos != nullptr ? PtrList::GetAtAs<Line>(pos) : nullptr;
}

bool TextBlock::AddLine(const char* text, uint32_t length) {
    Line* line = static_cast<Line*>(std::malloc(sizeof(Line)));
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    // The list is tried last, once both blocks exist, so on failure neither is in the list and
    // both can be freed here. Filling the record afterwards cannot fail, so no half-made line
    // stays behind.
    if (line == nullptr || copy == nullptr || m_lines.AddTail(line) == nullptr) {
        std::free(line);
        std::free(copy);
        return false;
    }
    std::memcpy(copy, text, length);
    // The source is the shared line buffer, which carries no terminator; the length alone says
    // where the line ends.
    copy[length] = '\0';
    line->text = copy;
    line->length = length;
    return true;
}
