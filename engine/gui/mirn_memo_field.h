#pragma once

#include <cstdint>

#include "engine/gui/mirn_wnd.h"

class GfxEntry;
class Mirn3D;

// One display line of a memo: its own copy of the characters and where they start in the text.
struct CMirnMemoLine {
    CMirnString text;
    uint32_t first = 0;  // index of the line's first character in the whole text
};

// The toolkit's multi-line text field. It keeps a text, breaks it into display lines that fit
// the screen rectangle's width (hard breaks at line feeds, word wrap at blanks, over-wide words
// cut), keeps the first visible line and a caret, and places the caret at the character nearest
// to a left press. It draws nothing and takes no keys: CMemo (game/ui) adds both and uses the
// operations below.
//
// The caret is a character index into the text (0 to its length) with its line, its column in
// that line, its x in pixels from the field's left edge and its row below the top line. A line
// covers the positions from its first index to first index + its length, both included, so the
// position between two lines belongs to both; the caret goes to the later one unless that one is
// empty. The layout ends with an empty line at the text's length (a caret after a final line
// feed has a line to stand on), or, when the text ends with a blank, with one more blank on its
// last line.
//
// Widths are Mirn3D::GetTextWidth with the font entry's metrics, the text scale x and the
// spacing; without a font every width is 0. No device is needed to measure. The layout always
// advances: an empty paragraph is one empty line, and a field of no width (or glyphs of no
// width) still takes at least one character per line. The caret never leaves the text.
class CMirnMemoField : public CMirnWnd {
    MIRN_DECLARE_CLASS(CMirnMemoField)

public:
    static constexpr int32_t kDefaultLineHeight = 10;
    static constexpr float kDefaultTextScale = 0.3f;
    // Lines are pooled this many to a block.
    static constexpr uint32_t kLineBlock = 4;

    // Not draggable, focusable; no text, no lines.
    CMirnMemoField();
    ~CMirnMemoField() override;

    // Set by the owner before the field is shown. The font entry's metrics measure the text;
    // the device is kept for the owner's drawing. The scales and the line height are in design
    // units and take effect with the next OnScale.
    void SetFont(GfxEntry* font) { m_pFont = font; }
    void SetDevice(Mirn3D* device) { m_pDevice = device; }
    void SetTextScale(float baseX, float baseY, float spacing);
    void SetLineHeight(int32_t baseLineHeight) { m_nBaseLineHeight = baseLineHeight; }
    void SetEditable(uint32_t editable) { m_bEditable = editable; }

    // Stores the text, lays it out and puts the caret at 0 with the first line on top.
    void SetText(const CMirnString& text);
    // Rebuilds the lines from the text for the screen rectangle's width; the top line stays at
    // the same index (none when fewer lines remain). Sets the visible line count: whole lines
    // that fit into the screen rectangle's height.
    void LayoutLines();
    // The caret line and column from the caret position (unchanged when no line holds it).
    void LocateCaret();
    // The caret x and row from the caret line and column.
    void UpdateCaret();
    // The top line one up (never above the first line) or one down (only while at least the
    // visible line count of lines remains from the top line on).
    void ScrollUp();
    void ScrollDown();
    // The line's index from 0; -1 for null or a position of no line.
    int32_t IndexOfLine(PtrListPos line) const;
    // The line at that index, or null.
    PtrListPos LineAt(int32_t index) const;
    static CMirnMemoLine* GetLine(PtrListPos line);

    // Line height := trunc(base line height · sy); text scale := base text scale · (sx, sy).
    // The lines are not laid out again.
    void OnScale(float sx, float sy) override;
    // A left press on a visible row places the caret at the nearest column of that row's line.
    // A press below the last whole row, or on a row below the last line, leaves the caret.
    void OnMouse(const GuiEvent& event) override;

    // The width in pixels of the first count characters of text (clamped to its length).
    float MeasureText(const CMirnString& text, uint32_t count) const;
    // The column of line text nearest to x: the first column c (0 to the text's length) whose
    // distance |x - width(c)| no later column beats; widths are truncated to whole pixels when
    // truncate is set.
    uint32_t NearestColumn(const CMirnString& text, float x, bool truncate) const;

    const CMirnString& GetText() const { return m_strText; }
    const PtrList& GetLines() const { return m_lines; }
    uint32_t GetLineCount() const { return m_lines.GetCount(); }
    PtrListPos GetTopLine() const { return m_pTopLine; }
    int32_t GetLineHeight() const { return m_nLineHeight; }
    int32_t GetBaseLineHeight() const { return m_nBaseLineHeight; }
    GfxEntry* GetFont() const { return m_pFont; }
    Mirn3D* GetDevice() const { return m_pDevice; }
    uint32_t GetVisibleLineCount() const { return m_nVisibleLines; }
    uint32_t GetCaretLine() const { return m_nCaretLine; }
    uint32_t GetCaretColumn() const { return m_nCaretColumn; }
    float GetCaretX() const { return m_fCaretX; }
    uint32_t GetCaretPosition() const { return m_nCaretPosition; }
    // Sets the caret position (clamped to the text); the caller locates and updates.
    void SetCaretPosition(uint32_t position);
    // Negative while the caret line lies above the top line.
    int32_t GetCaretRow() const { return m_nCaretRow; }
    float GetTextScaleX() const { return m_fTextScaleX; }
    float GetTextScaleY() const { return m_fTextScaleY; }
    float GetSpacing() const { return m_fSpacing; }
    float GetBaseTextScaleX() const { return m_fBaseTextScaleX; }
    float GetBaseTextScaleY() const { return m_fBaseTextScaleY; }
    uint32_t IsEditable() const { return m_bEditable; }

protected:
    // Clamps the caret position into the text; true when it moved.
    bool ClampCaret();

    CMirnString m_strText;
    PtrList m_lines{kLineBlock};  // owned CMirnMemoLine records, in order
    int32_t m_nLineHeight = kDefaultLineHeight;
    int32_t m_nBaseLineHeight = kDefaultLineHeight;
    GfxEntry* m_pFont = nullptr;
    Mirn3D* m_pDevice = nullptr;
    uint32_t m_nVisibleLines = 0;
    PtrListPos m_pTopLine = nullptr;
    uint32_t m_nCaretLine = 0;
    uint32_t m_nCaretColumn = 0;
    float m_fCaretX = 0.0f;
    uint32_t m_nCaretPosition = 0;
    int32_t m_nCaretRow = 0;
    float m_fTextScaleX = kDefaultTextScale;
    float m_fTextScaleY = kDefaultTextScale;
    float m_fSpacing = 0.0f;
    float m_fBaseTextScaleX = kDefaultTextScale;
    float m_fBaseTextScaleY = kDefaultTextScale;
    uint32_t m_bEditable = 0;

private:
    void ClearLines();
    // Appends a line of count characters from first; false when memory ran out.
    bool AddLine(uint32_t first, uint32_t count);
    // Lays out one paragraph [start, end) of the text; false when memory ran out.
    bool LayoutParagraph(uint32_t start, uint32_t end);
    // The start of the next line of the paragraph [start, end) that is at least W wide, with
    // the line's length.
    uint32_t WrapLine(uint32_t start, uint32_t end, float width, uint32_t* length) const;
    // The last line, its text made one blank longer, or the empty line at the text's end.
    bool FinishLayout();
    // The width of the text's characters [start, end).
    float RangeWidth(uint32_t start, uint32_t end) const;
    // True when the characters [start, end) are at least limit wide; stops early when the
    // widths only grow.
    bool RangeReaches(uint32_t start, uint32_t end, float limit) const;
    // The longest count (1 at least) of the word's characters from start (up to a blank or
    // end) whose width is below limit; a blank at start is taken alone.
    uint32_t FittingPrefix(uint32_t start, uint32_t end, float limit) const;
    // The width of one character, as GetTextWidth adds it up.
    float CharWidth(char c) const;
    bool WidthsOnlyGrow() const;
    // The visible row under y, or -1.
    int32_t RowAt(int32_t y) const;
    void ComputeVisibleLines();
};
