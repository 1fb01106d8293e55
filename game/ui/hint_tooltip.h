#pragma once

#include <cstdint>

class GfxEntry;
class Mirn3D;
class StringTable;

// The help text of the thing under the mouse, shown once the mouse has rested on it for more
// than a second, in a dark translucent box beside the pointer. Not a window: the game owns one,
// feeds it every frame (Update) and draws it in its on-screen display pass (Draw).
//
// Fixed limits, so that no text is ever written past a buffer: the key keeps its first 127
// characters (a longer key is compared cut, so that resting on it does not restart the delay
// every frame); the help text joined with the extra text keeps its first 1023 characters, of
// which at most 10 lines of at most 255 characters each are drawn. The rest is left out.
class HintTooltip {
public:
    static constexpr uint32_t kMaxKeyLength = 127;
    static constexpr uint32_t kMaxTextLength = 1023;
    static constexpr uint32_t kMaxLines = 10;
    static constexpr uint32_t kMaxLineLength = 255;
    // The rest needed before the text shows: strictly more than this many seconds.
    static constexpr double kDelay = 1.0;

    // The help texts come from strings (may be null: then nothing ever shows).
    explicit HintTooltip(const StringTable* strings);
    virtual ~HintTooltip() = default;
    HintTooltip(const HintTooltip&) = delete;
    HintTooltip& operator=(const HintTooltip&) = delete;

    // Once per frame with the name of what is under the mouse (empty or null: nothing), force
    // set while a mouse button is held, and the game clock (null reads as 0). A key other than
    // the stored one (exact comparison) or force restarts the hover time and makes the next Draw
    // take the mouse position. The text is the string table's entry for the key (the first whose
    // key occurs in the name, so an instance name finds its kind's text) once the same non-empty
    // key has been hovered for more than kDelay; true then, false otherwise (text cleared).
    bool Update(const char* key, bool force, const double* clock);

    // Draws the text plus the extra text (may be null) beside the pointer. Nothing without a
    // text, a device, the font's metrics or its texture. The first draw after a change takes
    // (mouseX, mouseY) in pixels as the position, kept while the same key is hovered. guiScale is
    // the application's four floats (design width and height, scale x, scale y). The box opens
    // 48 * sy below the pointer, to its left when it would pass 1024 * sx and above it when it
    // would pass 768 * sy; 12 * sy high per line, the lines in white at textScale times the GUI
    // scale, one lineFactor * 28 * sy below the other. Depth test and writes are off and alpha
    // blending on during the draw, and switched back (on, on, off) after it; stage 0 is left
    // without a texture.
    void Draw(int32_t mouseX, int32_t mouseY, const char* extra, const float guiScale[4],
              Mirn3D* device, const GfxEntry* font, const GfxEntry* fontTexture, float textScale,
              float lineFactor);

    // The text found by the last Update, or null.
    const char* GetText() const { return m_pText; }
    const char* GetKey() const { return m_szKey; }
    double GetHoverStart() const { return m_dHoverStart; }
    bool IsLatched() const { return m_bLatch != 0; }
    int32_t GetX() const { return m_nX; }
    int32_t GetY() const { return m_nY; }

private:
    double m_dHoverStart = 0.0;
    char m_szKey[kMaxKeyLength + 1] = {};
    const char* m_pText = nullptr;
    const StringTable* m_pStrings;
    uint8_t m_bLatch = 0;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
};
