/*
 * Keeps timed notices in a queue, oldest at the head, and draws them as a column. Add appends at
 * the tail and makes room at the head; Expire examines the head alone, which suffices while the
 * clock does not run backwards, as post times then rise along the list. Neither Add nor Draw
 * removes notices by age, so the owner has to call Expire regularly.
 */
#include "game/ui/message_list.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/font_metrics.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "game/ui/ui_skin.h"

namespace {

constexpr float kTextScale = 0.5f;
constexpr float kSpacing = 1.0f;

}  // namespace

MessageList::MessageList(uint32_t maxCount, float lifetime, const double* clock)
    : m_entries(20), m_nMaxCount(maxCount), m_fLifetime(lifetime), m_pClock(clock) {}

const MessageList::Entry* MessageList::Add(const char* text, bool noRepeat) {
    if (text == nullptr || m_nMaxCount == 0) {
        return nullptr;
    }
    const Entry* newest = m_entries.IsEmpty() ? nullptr : static_cast<Entry*>(*m_entries.GetTail());
    if (noRepeat && newest != nullptr && std::strcmp(newest->text, text) == 0) {
        return nullptr;
    }
    // Allocated before the oldest goes, so that a failed post leaves the list as it was.
    const size_t length = std::strlen(text);
    Entry* entry = static_cast<Entry*>(std::malloc(sizeof(Entry)));
    char* copy = static_cast<char*>(std::malloc(length + 1));
    // Either allocation may have failed alone; free accepts null, so one path serves both cases.
    if (entry == nullptr || copy == nullptr) {
        std::free(entry);
        std::free(copy);
        return nullptr;
    }
    // Room is made before the append, so the count never passes the maximum: 10 of 10 becomes 9,
    // then 10 again. The maximum is at least 1 here, so the loop ends before the list is empty.
    while (m_entries.GetCount() >= m_nMaxCount) {
        DropOldest();
    }
    if (m_entries.AddTail(entry) == nullptr) {
        std::free(entry);
        std::free(copy);
        return nullptr;
    }
    std::memcpy(copy, text, length + 1);
    entry->text = copy;
    entry->time = Now();
    return entry;
}

void MessageList::Expire() {
    if (m_entries.IsEmpty()) {
        return;
    }
    const Entry* oldest = static_cast<Entry*>(*m_entries.GetHead());
    // With a lifetime of 5.0, a notice posted at 12.0 goes at 17.0 exactly. Without a clock each
    // age is 0, so a positive lifetime never runs out.
    if (Now() - oldest->time >= m_fLifetime) {
        DropOldest();
    }
}

void MessageList::Clear() {
    while (!m_entries.IsEmpty()) {
        DropOldest();
    }
}

const MessageList::Entry* MessageList::GetEntry(uint32_t i) const {
    const PtrListPos pos = m_entries.FindIndex(static_cast<int32_t>(i));
    return pos != nullptr ? PtrList::GetAtAs<Entry>(pos) : nullptr;
}

void MessageList::DropOldest() {
    // Needs a non-empty list, which each caller checks first. The text is freed before the entry,
    // since the entry holds the only pointer to it.
    Entry* entry = static_cast<Entry*>(m_entries.RemoveAt(m_entries.GetHeadPosition()));
    std::free(entry->text);
    std::free(entry);
}

MessageListView::MessageListView(Mirn3D* device, const GfxEntry* font, const GfxEntry* fontTexture,
                                 uint32_t maxCount, float lifetime, const double* clock)
    : MessageList(maxCount, lifetime, clock),
      m_pDevice(device),
      m_pFont(font),
      m_pFontTexture(fontTexture) {}

void MessageListView::Draw(float x, float y, float step, const float guiScale[4]) const {
    const FontMetrics* metrics = m_pFont != nullptr ? m_pFont->GetFont() : nullptr;
    const Texture* glyphs = m_pFontTexture != nullptr ? m_pFontTexture->GetTexture() : nullptr;
    if (m_pDevice == nullptr || metrics == nullptr || glyphs == nullptr) {
        return;
    }
    const float sx = guiScale[2], sy = guiScale[3];
    const UiPainter paint(m_pDevice, sx, sy);
    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    paint.SetRenderState(D3DRS_ZENABLE, 0);
    paint.BindTexture(glyphs);
    float row = y;
    for (PtrListPos pos = Entries().GetHeadPosition(); pos != nullptr;) {
        const Entry* entry = Entries().GetNextAs<Entry>(pos);
        // The row advances in design units and is scaled only here: y 100, step 20 and a vertical
        // scale of 1.5 give 150 and then 180 pixels.
        const D3DXVECTOR3 at(x * sx, row * sy, kUiDepth);
        m_pDevice->DrawText2D(&at, entry->text, static_cast<uint32_t>(std::strlen(entry->text)),
                              metrics, glyphs->GetWidth(), glyphs->GetHeight(), kUiWhite,
                              kTextScale * sx, kTextScale * sy, kSpacing);
        row += step;
    }
    paint.BindTexture(nullptr);
    paint.SetRenderState(D3DRS_ZENABLE, 1);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}
