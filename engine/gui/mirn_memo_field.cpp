/*
 * Breaks a text into display lines by measured width and maps between caret positions, lines and
 * mouse points. SetText or LayoutLines rebuilds the line list, and FinishLayout closes it so that
 * the end of the text has a line to stand on. The caret position is the leading value: LocateCaret
 * derives line and column from it, then UpdateCaret derives x and row from those, so the two run
 * in that order after the position or the lines change. Layout depends on the screen rectangle,
 * font and scale in force when it runs, and a change to them does not rewrap the lines.
 */
#include "engine/gui/mirn_memo_field.h"

#include <cmath>
#include <memory>
#include <new>

#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"

MIRN_IMPLEMENT_CLASS(CMirnMemoField, CMirnWnd)

namespace {

constexpr char kLineFeed = '\n';
constexpr char kBlank = ' ';

}  // namespace

CMirnMemoField::CMirnMemoField() : m_strText("") {
    // Changes just these two bits and keeps whatever other flags the base class has set.
    SetFlags((GetFlags() & ~static_cast<uint32_t>(kGuiDraggable)) | kGuiFocusable);
}

CMirnMemoField::~CMirnMemoField() {
    ClearLines();
}

void CMirnMemoField::SetTextScale(float baseX, float baseY, float spacing) {
    m_fBaseTextScaleX = baseX;
    m_fBaseTextScaleY = baseY;
    m_fSpacing = spacing;
}

void CMirnMemoField::SetText(const CMirnString& text) {
    m_strText = "";
    m_strText = text;
    // Layout frees the old line nodes, so the top line can be taken from the list only after it. A
    // caret at 0 needs no LocateCaret, since its line, column, x and row are all 0.
    LayoutLines();
    m_nCaretPosition = 0;
    m_nCaretLine = 0;
    m_nCaretColumn = 0;
    m_fCaretX = 0.0f;
    m_nCaretRow = 0;
    m_pTopLine = m_lines.GetHeadPosition();
}

void CMirnMemoField::SetCaretPosition(uint32_t position) {
    m_nCaretPosition = position;
    ClampCaret();
}

bool CMirnMemoField::ClampCaret() {
    if (m_nCaretPosition <= m_strText.GetLength()) {
        return false;
    }
    // The length itself is a legal position, the one behind the last character.
    m_nCaretPosition = m_strText.GetLength();
    return true;
}

CMirnMemoLine* CMirnMemoField::GetLine(PtrListPos line) {
    return line != nullptr ? PtrList::GetAtAs<CMirnMemoLine>(line) : nullptr;
}

int32_t CMirnMemoField::IndexOfLine(PtrListPos line) const {
    int32_t index = 0;
    for (PtrListPos pos = m_lines.GetHeadPosition(); pos != nullptr; ++index) {
        if (pos == line) {
            return index;
        }
        m_lines.GetNext(pos);
    }
    return -1;
}

PtrListPos CMirnMemoField::LineAt(int32_t index) const {
    return index >= 0 ? m_lines.FindIndex(index) : nullptr;
}

void CMirnMemoField::ClearLines() {
    while (!m_lines.IsEmpty()) {
        delete static_cast<CMirnMemoLine*>(m_lines.RemoveAt(m_lines.GetHeadPosition()));
    }
    // The top line pointed into the nodes just removed, so it must not outlive them.
    m_pTopLine = nullptr;
}

bool CMirnMemoField::AddLine(uint32_t first, uint32_t count) {
    std::unique_ptr<CMirnMemoLine> line(new (std::nothrow) CMirnMemoLine);
    if (line == nullptr) {
        return false;
    }
    line->first = first;
    line->text = "";
    // Mid gets the range as start and end, not start and count.
    line->text = m_strText.Mid(static_cast<int32_t>(first), static_cast<int32_t>(first + count));
    // A copy of the wrong length counts as a failure, just as a failed append does, and the
    // unique_ptr then frees the line.
    if (line->text.GetLength() != count || m_lines.AddTail(line.get()) == nullptr) {
        return false;
    }
    line.release();
    return true;
}

// Layout.

void CMirnMemoField::LayoutLines() {
    // A field that had no top line (an empty text) shows the new text from its first line.
    const int32_t noted = m_pTopLine != nullptr ? IndexOfLine(m_pTopLine) : 0;
    // Resets the top line, which is why its index had to be noted before.
    ClearLines();
    m_nVisibleLines = 0;
    const uint32_t length = m_strText.GetLength();
    if (length == 0) {
        return;
    }
    const char* text = m_strText.GetText();
    bool ok = true;
    // For "ab\n\ncd" the paragraphs are [0,2), [3,3) and [4,6); the empty one in the middle still
    // becomes a line.
    for (uint32_t start = 0; ok && start < length;) {
        uint32_t end = start;
        while (end < length && text[end] != kLineFeed) {
            ++end;
        }
        ok = LayoutParagraph(start, end);
        start = end + 1;  // a line feed at the very end starts no paragraph
    }
    if (ok) {
        FinishLayout();
    }
    // The old node is gone, so the top line is found again by index. After a failure the lines
    // made so far stay in the list, without the closing line.
    m_pTopLine = LineAt(noted);
    ComputeVisibleLines();
}

bool CMirnMemoField::LayoutParagraph(uint32_t start, uint32_t end) {
    if (start == end) {
        return AddLine(start, 0);
    }
    const float width = static_cast<float>(GetScreenRect().Width());
    while (start < end) {
        // A line has to be narrower than the field; one exactly as wide already wraps.
        if (!RangeReaches(start, end, width)) {
            return AddLine(start, end - start);
        }
        uint32_t length = 0;
        const uint32_t next = WrapLine(start, end, width, &length);
        if (!AddLine(start, length)) {
            return false;
        }
        start = next;
    }
    return true;
}

// Takes whole words while they fit. With characters 10 wide and a width of 65, "aa bb cc" gives 30
// and 60 for the first two trial lines and overflows at 80 in "cc": the length is 5 and the next
// line starts at 6.
uint32_t CMirnMemoField::WrapLine(uint32_t start, uint32_t end, float width,
                                  uint32_t* length) const {
    const char* text = m_strText.GetText();
    const float blank = CharWidth(kBlank);
    const bool grows = WidthsOnlyGrow();
    // The trial line is the text from start to the word's end plus one blank; run is the width
    // of the text up to the word's end, added up as GetTextWidth does. While widths only grow,
    // a word overflows as soon as part of it does, so a long word is not measured to its end.
    float run = 0.0f;
    for (uint32_t word = start;;) {
        uint32_t wordEnd = word;
        bool overflows = false;
        for (; wordEnd < end && text[wordEnd] != kBlank; ++wordEnd) {
            run += CharWidth(text[wordEnd]);
            if (grows && !(run + blank < width)) {
                overflows = true;
                break;
            }
        }
        // The negated comparison also makes a width that is not a number count as an overflow.
        if (overflows || !(run + blank < width)) {
            if (word == start) {
                // One word wider than the field: its longest beginning that fits.
                *length = FittingPrefix(start, end, width);
                return start + *length;
            }
            *length = word - 1 - start;  // the blank before the word is in no line
            return word;
        }
        if (wordEnd >= end) {
            // Widths that shrink (negative spacing) may never reach the width: the rest.
            *length = end - start;
            return end;
        }
        run += blank;
        word = wordEnd + 1;
    }
}

bool CMirnMemoField::FinishLayout() {
    const uint32_t length = m_strText.GetLength();
    // There is a last character to read, because LayoutLines returns early for an empty text.
    if (m_strText.GetText()[length - 1] == kBlank) {
        CMirnMemoLine* last = GetLine(m_lines.GetTailPosition());
        if (last != nullptr) {
            // "ab " is kept as "ab  ", so this line reaches one position past the text; ClampCaret
            // keeps the caret from going there.
            last->text += kBlank;
        }
        return true;
    }
    // For "ab\n" this is an empty line starting at 3, where the caret stands after the line feed.
    return AddLine(length, 0);
}

void CMirnMemoField::ComputeVisibleLines() {
    const int32_t height = GetScreenRect().Height();
    // Whole lines only: a height of 35 with lines of 10 shows 3. The test also prevents a division
    // by zero.
    m_nVisibleLines =
        m_nLineHeight > 0 && height > 0 ? static_cast<uint32_t>(height / m_nLineHeight) : 0;
}

// Measuring.

float CMirnMemoField::CharWidth(char c) const {
    const FontMetrics* font = m_pFont != nullptr ? m_pFont->GetFont() : nullptr;
    return Mirn3D::GetTextWidth(&c, 1, font, m_fTextScaleX, m_fSpacing);
}

bool CMirnMemoField::WidthsOnlyGrow() const {
    // With a negative or non-finite scale or spacing a longer text may measure narrower, so the
    // callers may not stop early.
    return m_fTextScaleX >= 0.0f && m_fSpacing >= 0.0f && std::isfinite(m_fTextScaleX) &&
           std::isfinite(m_fSpacing);
}

float CMirnMemoField::RangeWidth(uint32_t start, uint32_t end) const {
    const FontMetrics* font = m_pFont != nullptr ? m_pFont->GetFont() : nullptr;
    return Mirn3D::GetTextWidth(m_strText.GetText() + start, end - start, font, m_fTextScaleX,
                                m_fSpacing);
}

bool CMirnMemoField::RangeReaches(uint32_t start, uint32_t end, float limit) const {
    if (!WidthsOnlyGrow()) {
        // A part that reaches the limit proves nothing here, so the whole range is measured.
        return !(RangeWidth(start, end) < limit);
    }
    const char* text = m_strText.GetText();
    float width = 0.0f;
    for (uint32_t i = start; i < end; ++i) {
        width += CharWidth(text[i]);
        if (!(width < limit)) {
            return true;
        }
    }
    return !(width < limit);
}

uint32_t CMirnMemoField::FittingPrefix(uint32_t start, uint32_t end, float limit) const {
    const char* text = m_strText.GetText();
    if (text[start] == kBlank) {
        return 1;  // an empty word: the blank is the one character taken
    }
    const bool grows = WidthsOnlyGrow();
    // Starts at 1 even if that character is too wide, since a line of 0 characters would keep
    // LayoutParagraph from advancing.
    uint32_t best = 1;
    float width = 0.0f;
    for (uint32_t count = 1; start + count <= end && text[start + count - 1] != kBlank; ++count) {
        width += CharWidth(text[start + count - 1]);
        if (width < limit) {
            best = count;
        } else if (grows) {
            break;
        }
    }
    return best;
}

float CMirnMemoField::MeasureText(const CMirnString& text, uint32_t count) const {
    const FontMetrics* font = m_pFont != nullptr ? m_pFont->GetFont() : nullptr;
    const uint32_t n = count < text.GetLength() ? count : text.GetLength();
    return Mirn3D::GetTextWidth(text.GetText(), n, font, m_fTextScaleX, m_fSpacing);
}

uint32_t CMirnMemoField::NearestColumn(const CMirnString& text, float x, bool truncate) const {
    uint32_t best = 0;
    float bestDistance = std::fabs(x);
    float width = 0.0f;
    const char* chars = text.GetText();
    for (uint32_t column = 1; column <= text.GetLength(); ++column) {
        width += CharWidth(chars[column - 1]);
        const float at = truncate ? static_cast<float>(GuiTrunc(width)) : width;
        const float distance = std::fabs(x - at);
        // Stops at the first column that is no nearer, so a tie goes to the lower one. With
        // characters 10 wide, x = 14 gives distances 14, 4 and 6 and so column 1; x = 5 ties and
        // gives column 0.
        if (!(distance < bestDistance)) {
            break;
        }
        best = column;
        bestDistance = distance;
    }
    return best;
}

// Caret.

void CMirnMemoField::LocateCaret() {
    const uint32_t position = m_nCaretPosition;
    uint32_t index = 0;
    for (PtrListPos pos = m_lines.GetHeadPosition(); pos != nullptr; ++index) {
        // GetNext returns the current line and moves pos on, so below this point pos is the
        // following line.
        const CMirnMemoLine* line = static_cast<const CMirnMemoLine*>(*m_lines.GetNext(pos));
        if (line->first > position) {
            break;  // lines come in text order: no later one holds it
        }
        if (position > line->first + line->text.GetLength()) {
            continue;
        }
        // The search goes on after a hit, so a later line that starts at the same position wins.
        // If "abcd" is cut into "ab" and "cd", position 2 ends up at column 0 of the second line.
        m_nCaretLine = index;
        m_nCaretColumn = position - line->first;
        const CMirnMemoLine* next = GetLine(pos);
        if (next != nullptr && next->text.IsEmpty()) {
            break;
        }
    }
}

void CMirnMemoField::UpdateCaret() {
    const CMirnMemoLine* line = GetLine(LineAt(static_cast<int32_t>(m_nCaretLine)));
    if (line == nullptr) {
        m_fCaretX = 0.0f;
        return;
    }
    m_fCaretX = MeasureText(line->text, m_nCaretColumn);
    const int32_t top = IndexOfLine(m_pTopLine);
    // Without a top line the row counts from the first line. It is negative when the caret line is
    // scrolled off above.
    m_nCaretRow = static_cast<int32_t>(m_nCaretLine) - (top > 0 ? top : 0);
}

// Scrolling.

void CMirnMemoField::ScrollUp() {
    if (m_pTopLine == nullptr || m_lines.IsEmpty() || m_pTopLine == m_lines.GetHeadPosition()) {
        return;
    }
    // Moves m_pTopLine itself. The caret row is not adjusted here and stays as it was until the
    // next UpdateCaret.
    m_lines.GetPrev(m_pTopLine);
}

void CMirnMemoField::ScrollDown() {
    if (m_pTopLine == nullptr || m_lines.IsEmpty() || m_pTopLine == m_lines.GetTailPosition()) {
        return;
    }
    const int64_t remaining = static_cast<int64_t>(m_lines.GetCount()) - IndexOfLine(m_pTopLine);
    // With 10 lines and 4 visible, the step from 6 to 7 is still made because 4 lines remain; at 7
    // only 3 remain and the top line stays.
    if (remaining >= m_nVisibleLines) {
        m_lines.GetNext(m_pTopLine);
    }
}

// Scale and mouse.

void CMirnMemoField::OnScale(float sx, float sy) {
    // Each value is taken from its base, so repeated scaling does not add up. The visible line
    // count also stays until the next layout.
    m_nLineHeight = GuiTrunc(static_cast<double>(m_nBaseLineHeight) * sy);
    m_fTextScaleX = sx * m_fBaseTextScaleX;
    m_fTextScaleY = sy * m_fBaseTextScaleY;
}

int32_t CMirnMemoField::RowAt(int32_t y) const {
    const int64_t top = GetScreenRect().top;
    for (uint32_t row = 0; row < m_nVisibleLines; ++row) {
        // The lower edge belongs to the row: with the top at 100 and lines of 10, y = 110 is row 0
        // and 111 is row 1. A y above the field also yields row 0.
        if (y <= top + (static_cast<int64_t>(row) + 1) * m_nLineHeight) {
            return static_cast<int32_t>(row);
        }
    }
    return -1;
}

void CMirnMemoField::OnMouse(const GuiEvent& event) {
    if (event.type != kGuiButtonDown || event.param != 0 || m_nVisibleLines == 0) {
        return;
    }
    int32_t x = 0, y = 0;
    GetMousePos(&x, &y);
    const int32_t row = RowAt(y);
    const int32_t top = IndexOfLine(m_pTopLine);
    const PtrListPos clicked = row >= 0 && top >= 0 ? LineAt(top + row) : nullptr;
    if (clicked != nullptr) {
        const CMirnMemoLine* line = GetLine(clicked);
        uint32_t column = NearestColumn(
            line->text, static_cast<float>(static_cast<int64_t>(x) - GetScreenRect().left), true);
        // The blank the layout added after the text is no place for the caret.
        const uint32_t length = line->text.GetLength();
        if (clicked == m_lines.GetTailPosition() && length > 0 &&
            line->text.GetText()[length - 1] == kBlank && column > 0) {
            --column;
        }
        // Line and column are provisional. LocateCaret derives them again from the position and
        // may move the caret from the end of a cut line to the start of the next.
        m_nCaretLine = static_cast<uint32_t>(top + row);
        m_nCaretColumn = column;
        m_nCaretPosition = line->first + column;
        ClampCaret();
    }
    // A press that finds no row, or a row below the last line, keeps the caret's position.
    LocateCaret();
    UpdateCaret();
}
