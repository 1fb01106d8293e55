#pragma once

#include <cstdint>

#include "engine/core/ptr_list.h"
#include "platform/result.h"

class FontMetrics;
class GuiOwner;
class Mirn3D;

// A text broken into lines that fit a box, and drawn line by line; the message and input boxes
// show their text with it. Not a window: its box lays it out once and draws it every frame.
//
// Breaking: words are the runs between blanks (a run of blanks is one separator; a line feed
// belongs to its word, and the text drawing then starts a new row inside that line). A word goes
// on the current line when it fits in the width still free there (measured without its following
// blank), else it starts a new line. A word wider than the whole box is cut from its end until it
// fits; the cut characters are lost, and that line counts as full, so the next word never sticks
// to the cut one. Lines are kept while the box has room for them: line n survives when
// height - (n - 1) * (line gap * scale y + line height) >= line height; the first line that does
// not fit ends the layout, and the rest of the text is dropped.
class TextBlock {
public:
    // One laid-out line: the block's own copy (zero-terminated) and its length.
    struct Line {
        char* text;
        uint32_t length;
    };

    TextBlock() : m_lines(8) {}
    virtual ~TextBlock() { Clear(); }
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    // Rebuilds the lines for a box of width x height pixels. The old lines always go. Nothing
    // more happens for a width or a height not above 0, or without a font (the other fields stay
    // as they were); for a height not above one line (glyph 0's height times scaleY) only the line
    // height is taken. Otherwise every argument is kept for drawing. A null text lays out no
    // lines. The device is not used: text widths need only the font.
    void Layout(const Mirn3D* device, const char* text, const FontMetrics* font, float scaleX,
                float scaleY, float spacing, float lineGap, float width, float height);

    // The number of lines the text needs in a box of this width and unlimited height, as Layout
    // breaks it (the message box sizes itself from it); 0 for a null or blank text, a width not
    // above 0 or a missing font.
    static uint32_t CountLines(const char* text, const FontMetrics* font, float scaleX,
                               float spacing, float width);

    // Draws the lines through app's device in the font of the last layout; the caller binds the
    // font texture (of texW x texH texels) and sets the render states. sx and sy replace the
    // stored scales. Line i is laid out at the local origin, moved down by its row, turned by
    // angle (radians) about the box's centre and placed with the box's top-left corner at (x, y)
    // pixels; the row grows by line height * GUI scale y + line gap * sy. At angle 0 the lines
    // stand upright at (x, y + row). Returns 0, also when nothing could be drawn (no app or
    // device); the drawing calls' results are ignored.
    HRESULT Draw(GuiOwner* app, float x, float y, float angle, uint32_t texW, uint32_t texH,
                 float depth, uint32_t colour, float sx, float sy);

    // Frees every line.
    void Clear();

    uint32_t GetLineCount() const { return m_lines.GetCount(); }
    // Line i from the top; null when there is none.
    const Line* GetLine(uint32_t i) const;

    const FontMetrics* GetFont() const { return m_pFont; }
    float GetScaleX() const { return m_fScaleX; }
    float GetScaleY() const { return m_fScaleY; }
    float GetSpacing() const { return m_fSpacing; }
    float GetLineGap() const { return m_fLineGap; }
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }
    float GetLineHeight() const { return m_fLineHeight; }

private:
    bool AddLine(const char* text, uint32_t length);

    PtrList m_lines;  // of Line*, top first
    const FontMetrics* m_pFont = nullptr;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fSpacing = 0.0f;
    float m_fLineGap = 0.0f;  // extra space between lines, times scale y
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
    float m_fLineHeight = 0.0f;  // glyph 0's height times the layout's scale y
};
