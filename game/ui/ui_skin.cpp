/*
 * Looks up the textures, menu font and texts that skinned controls draw with, and scales their
 * quads and glyphs from design units to the screen. UiSkinCache::Take belongs at the start of a
 * draw: it searches only when the host or the global generation differs from the remembered one,
 * and the finders report missing keys through one shared set. UiPainter then draws with the
 * pointers the cache kept. Those are borrowed, so a reset is needed when the resources behind them
 * go away while the host's address stays the same.
 */
#include "game/ui/ui_skin.h"

#include <set>
#include <string>

#include "engine/core/proto.h"
#include "engine/core/string_table.h"
#include "engine/render/font_metrics.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"

namespace {

// Starts at 1 so that a cache that never took anything (generation 0) always takes.
uint32_t g_nSkinGeneration = 1;

// A function-local static is built at its first use, so a lookup made during static initialisation
// also finds a ready set.
std::set<std::string>& LoggedKeys() {
    static std::set<std::string> keys;
    return keys;
}

void LogMissingOnce(const char* key) {
    // insert reports true only for a key that was not yet in the set, which makes the membership
    // test and the marking one step.
    if (LoggedKeys().insert(key).second) {
        EngineLog().Log(kLogError, "GUI skin - ERROR: resource \"%s\" missing or not loaded", key);
    }
}

}  // namespace

void ResetUiSkinCaches() {
    // Raising the number is enough to reach every cache without a list of them: each compares its
    // own copy at its next Take.
    ++g_nSkinGeneration;
    LoggedKeys().clear();
}

const Texture* FindUiSkinTexture(GfxHandler* handler, const char* key) {
    const GfxEntry* entry = handler != nullptr ? handler->Find(key) : nullptr;
    const Texture* texture = entry != nullptr ? entry->GetTexture() : nullptr;
    // An entry can exist while its device texture does not, so both levels are tested. Callers
    // that get a non-null result can bind it without asking again.
    if (texture == nullptr || texture->GetTexture() == nullptr) {
        LogMissingOnce(key);
        return nullptr;
    }
    return texture;
}

bool FindUiMenuFont(UiHost* host, const FontMetrics** font, const Texture** texture) {
    // Unlike the text lookups below, this needs a non-null host; Take has checked that before it
    // calls.
    const GfxEntry* fontEntry = host->GetMenuFont();
    const GfxEntry* textureEntry = host->GetMenuFontTexture();
    const FontMetrics* metrics = fontEntry != nullptr ? fontEntry->GetFont() : nullptr;
    const Texture* glyphs = textureEntry != nullptr ? textureEntry->GetTexture() : nullptr;
    if (glyphs != nullptr && glyphs->GetTexture() == nullptr) {
        glyphs = nullptr;
    }
    if (metrics == nullptr) {
        LogMissingOnce("FONT_MENU_FONT");
    }
    if (glyphs == nullptr) {
        LogMissingOnce("FONT_MENU_TEXTURE");
    }
    // The outputs are set together. With the metrics found and the glyph texture missing, only
    // FONT_MENU_TEXTURE is logged, yet both pointers become null, so no caller can measure text
    // that it cannot draw.
    const bool both = metrics != nullptr && glyphs != nullptr;
    *font = both ? metrics : nullptr;
    *texture = both ? glyphs : nullptr;
    return both;
}

UiSkinCache::UiSkinCache(std::initializer_list<UiSkinKey> keys) {
    for (const UiSkinKey& key : keys) {
        // Keys after the sixteenth are dropped without a message, and GetTexture gives null for
        // their indices.
        if (m_nCount < kMaxKeys) {
            m_keys[m_nCount++] = key;
        }
    }
}

bool UiSkinCache::Take(UiHost* host) {
    // This test comes before the cached answer, so a host that has lost its device gives false
    // even when the cache was filled from it.
    if (host == nullptr || host->GetMirn3D() == nullptr) {
        return false;
    }
    if (host == m_pHost && m_nGeneration == g_nSkinGeneration) {
        return true;
    }
    m_pHost = host;
    // The generation is stored before the searches and whatever they find. A missing texture
    // therefore stays null until the host changes or the caches are reset, instead of being
    // searched for again at each draw.
    m_nGeneration = g_nSkinGeneration;
    m_pDevice = host->GetMirn3D();
    for (size_t i = 0; i < m_nCount; ++i) {
        GfxHandler* handler = m_keys[i].source == UiSkinSource::kGuiGfx ? host->GetGuiGfxHandler()
                                                                        : host->GetGfxHandler();
        m_textures[i] = FindUiSkinTexture(handler, m_keys[i].key);
    }
    FindUiMenuFont(host, &m_pFont, &m_pFontTexture);
    return true;
}

CMirnString LookupUiTableText(UiHost* host, const char* key) {
    const StringTable* table = host != nullptr ? host->GetStringTable() : nullptr;
    const char* text = table != nullptr ? table->Lookup(key) : nullptr;
    return CMirnString(text != nullptr ? text : "");
}

CMirnString LookupUiText(UiHost* host, const CMirnString& name) {
    const StringTable* table = host != nullptr ? host->GetStringTable() : nullptr;
    const char* text = table != nullptr ? table->LookupText(name.GetText()) : nullptr;
    // Falling back to the name lets a caption hold either a table key or the literal text to show.
    return text != nullptr ? CMirnString(text) : name;
}

UiPainter::UiPainter(Mirn3D* device, float sx, float sy)
    : m_pDevice(device),
      m_pD3D(device != nullptr ? device->GetDevice() : nullptr),
      m_fScaleX(sx),
      m_fScaleY(sy) {}

UiPainter UiPainter::ForHost(Mirn3D* device, const UiHost* host) {
    // Only elements 2 and 3 are used, as the x and y factors. Their initial 1 makes a null host
    // draw design units as pixels.
    float scale[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    if (host != nullptr) {
        host->GetGuiScale(scale);
    }
    return UiPainter(device, scale[2], scale[3]);
}

void UiPainter::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) const {
    if (m_pD3D != nullptr) {
        m_pD3D->SetRenderState(state, value);
    }
}

void UiPainter::SetStageState(D3DTEXTURESTAGESTATETYPE type, uint32_t value) const {
    if (m_pD3D != nullptr) {
        m_pD3D->SetTextureStageState(0, type, value);
    }
}

void UiPainter::Blend(uint32_t source, uint32_t destination) const {
    SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    SetRenderState(D3DRS_SRCBLEND, source);
    SetRenderState(D3DRS_DESTBLEND, destination);
}

void UiPainter::BindTexture(const Texture* texture) const {
    if (m_pD3D != nullptr) {
        m_pD3D->SetTexture(0, texture != nullptr ? texture->GetTexture() : nullptr);
    }
}

HRESULT UiPainter::Sprite(float x, float y, float w, float h, float u0, float v0, float u1,
                          float v1) const {
    return Sprite(x, y, w, h, kUiWhite, u0, v0, u1, v1);
}

// Position and size take the same factors, so neighbouring pieces still meet after scaling: with a
// scale of 1.5, a quad at x 10 of width 20 covers 15 to 45, and one at x 30 starts at 45.
HRESULT UiPainter::Sprite(float x, float y, float w, float h, uint32_t colour, float u0, float v0,
                          float u1, float v1) const {
    if (m_pDevice == nullptr) {
        return E_FAIL;
    }
    const D3DXVECTOR3 corner(x * m_fScaleX, y * m_fScaleY, kUiDepth);
    return m_pDevice->DrawSprite2D(&corner, w * m_fScaleX, h * m_fScaleY, colour, u0, v0, u1, v1);
}

HRESULT UiPainter::Text(float x, float y, const CMirnString& text, const FontMetrics* font,
                        const Texture* fontTexture, uint32_t colour, float scaleX,
                        float scaleY) const {
    if (m_pDevice == nullptr || font == nullptr || fontTexture == nullptr) {
        return E_FAIL;
    }
    const char* chars = text.GetText();
    // A text without characters counts as drawn, not as a failure; the missing device or font
    // above is the failing case.
    if (chars == nullptr) {
        return S_OK;
    }
    const D3DXVECTOR3 corner(x * m_fScaleX, y * m_fScaleY, kUiDepth);
    // The font texture passed in supplies only its dimensions here. The glyphs come from whatever
    // is bound to stage 0.
    return m_pDevice->DrawText2D(&corner, chars, text.GetLength(), font, fontTexture->GetWidth(),
                                 fontTexture->GetHeight(), colour, scaleX * m_fScaleX,
                                 scaleY * m_fScaleY, 0.0f);
}

float UiPainter::TextWidth(const CMirnString& text, const FontMetrics* font, float scale) {
    if (font == nullptr || text.GetText() == nullptr) {
        return 0.0f;
    }
    // The GUI scale is left out on purpose of comparison: the result can be set directly against
    // layout widths, which are in design units too.
    return Mirn3D::GetTextWidth(text.GetText(), text.GetLength(), font, scale, 0.0f);
}

float UiPainter::FitScale(const CMirnString& text, const FontMetrics* font, float scale,
                          float room) {
    const float width = TextWidth(text, font, scale);
    // Shrinks in proportion: a text 200 units wide at scale 1 with room for 150 gets 1 * 150 / 200
    // = 0.75. A room of zero or less leaves the scale as it is, which avoids a zero or negative
    // one, and the two tests together mean the divisor is above zero.
    return width > room && room > 0 ? scale * room / width : scale;
}
