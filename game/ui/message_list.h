#pragma once

#include <cstdint>

#include "engine/core/ptr_list.h"

class GfxEntry;
class Mirn3D;

// The ticker's texts: one-line notices that any part of the game posts, each dropped a lifetime
// after it was posted. Keeps at most max count entries, oldest first; a post to a full list
// drops the oldest. Time is read from the clock the list is given (the game's clock stands still
// while the game is paused, so the notices do not age then). Not copyable; owns its entries.
class MessageList {
public:
    // One notice: the list's own copy of the text (zero-terminated, whole whatever its length)
    // and the clock's value when it was posted.
    struct Entry {
        char* text;
        double time;
    };

    // clock may be null: every time then reads as 0.
    MessageList(uint32_t maxCount, float lifetime, const double* clock);
    virtual ~MessageList() { Clear(); }
    MessageList(const MessageList&) = delete;
    MessageList& operator=(const MessageList&) = delete;

    // Posts a copy of text with the clock's time and gives the new entry. Null (nothing added)
    // for a null text, for a max count of 0, when memory runs out, and with noRepeat when the
    // newest entry has the same text (only the newest is compared, case-sensitive).
    const Entry* Add(const char* text, bool noRepeat);
    // Drops the oldest entry when its age is at or above the lifetime; at most one per call, so
    // notices posted together leave one frame after another.
    void Expire();
    // Frees every entry.
    void Clear();

    uint32_t GetCount() const { return m_entries.GetCount(); }
    // Entry i from the oldest; null when there is none.
    const Entry* GetEntry(uint32_t i) const;
    uint32_t GetMaxCount() const { return m_nMaxCount; }
    float GetLifetime() const { return m_fLifetime; }

protected:
    const PtrList& Entries() const { return m_entries; }

private:
    double Now() const { return m_pClock != nullptr ? *m_pClock : 0.0; }
    void DropOldest();

    PtrList m_entries;  // of Entry*, oldest at the head
    uint32_t m_nMaxCount;
    float m_fLifetime;
    const double* m_pClock;
};

// The ticker drawn: the list with the device and the menu font's two graphics entries
// ("FONT_MENU_FONT" and "FONT_MENU_TEXTURE"). The game makes one with 10 entries, 5.0 s and its
// game clock, expires it once per frame and draws it in its on-screen display pass.
class MessageListView : public MessageList {
public:
    MessageListView(Mirn3D* device, const GfxEntry* font, const GfxEntry* fontTexture,
                    uint32_t maxCount, float lifetime, const double* clock);

    // Draws the entries from the oldest, the first at (x, y) design units and each next one step
    // lower, in opaque white at half the GUI scale with spacing 1.0. guiScale is the
    // application's four floats (design width and height, scale x, scale y). Alpha blending
    // (source alpha over inverse source alpha) is on and the depth test off during the draw;
    // after it stage 0 has no texture, the depth test is on and blending off. Nothing at all
    // without a device, the font's metrics or its texture.
    void Draw(float x, float y, float step, const float guiScale[4]) const;

private:
    Mirn3D* m_pDevice;
    const GfxEntry* m_pFont;
    const GfxEntry* m_pFontTexture;
};
