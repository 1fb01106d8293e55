#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "engine/core/mirn_string.h"
#include "game/ui/ui_host.h"
#include "platform/gfx/d3d8.h"
#include "platform/result.h"

class FontMetrics;
class Mirn3D;
class Texture;

// What the skinned controls share: the class-wide resource caches, the text lookup of labels and
// captions, and one draw's device with the GUI scale (positions in design units).
//
// Missing resources: a piece whose texture entry is missing or not a loaded texture is skipped,
// text is skipped while a menu font entry is missing; each missing key is logged once per run
// (level 3, one line naming it).

// Where a skin key is looked up.
enum class UiSkinSource {
    kGuiGfx,   // the GUI graphics handler ("scripts/gfx/gui.vsc")
    kGameGfx,  // the game graphics handler (entries named by file path)
};

struct UiSkinKey {
    const char* key;
    UiSkinSource source;
};

// The class-wide resources of one skinned class: the host, its device, the class's texture
// entries and the menu font. They are taken at the first draw and kept; a draw with another host
// than the one that filled them, or the first after ResetUiSkinCaches, takes them again. In the
// game, with its one host, that is once per run: no lookups per frame.
class UiSkinCache {
public:
    static constexpr size_t kMaxKeys = 16;

    // The keys, in the order their textures are asked for by index (at most kMaxKeys).
    UiSkinCache(std::initializer_list<UiSkinKey> keys);

    // Takes the resources from host when needed; false (nothing taken) when host is null or has
    // no device.
    bool Take(UiHost* host);

    UiHost* GetHost() const { return m_pHost; }
    Mirn3D* GetDevice() const { return m_pDevice; }
    // Key i's loaded texture, null when missing.
    const Texture* GetTexture(size_t i) const { return i < m_nCount ? m_textures[i] : nullptr; }
    // The menu font's metrics and glyph texture; both null unless both were found.
    const FontMetrics* GetFont() const { return m_pFont; }
    const Texture* GetFontTexture() const { return m_pFontTexture; }
    bool HasFont() const { return m_pFont != nullptr && m_pFontTexture != nullptr; }

private:
    UiSkinKey m_keys[kMaxKeys] = {};
    size_t m_nCount = 0;
    const Texture* m_textures[kMaxKeys] = {};
    UiHost* m_pHost = nullptr;
    Mirn3D* m_pDevice = nullptr;
    const FontMetrics* m_pFont = nullptr;
    const Texture* m_pFontTexture = nullptr;
    uint32_t m_nGeneration = 0;
};

// Makes every class cache take its resources again at its next draw and lets every missing key
// be logged once more. Tests call it between hosts, so that no cache outlives its host.
void ResetUiSkinCaches();

// The loaded texture of key in handler, or null; a missing one is logged once per run.
const Texture* FindUiSkinTexture(GfxHandler* handler, const char* key);
// The host's menu font: both parts, or false (each missing part logged once per run).
bool FindUiMenuFont(UiHost* host, const FontMetrics** font, const Texture** texture);

// The string table's text under key (Lookup's substring rule); the empty text when the host has
// no table or the table no such entry.
CMirnString LookupUiTableText(UiHost* host, const char* key);

// The text a caption, label or static text shows for name: the string table's text under it
// (exact key first, then the substring rule), else the name itself.
CMirnString LookupUiText(UiHost* host, const CMirnString& name);

// One draw through the device with the GUI scale: every x and width is multiplied by sx, every
// y and height by sy, in floating point; quads and texts at depth 0.5.
class UiPainter {
public:
    UiPainter(Mirn3D* device, float sx, float sy);
    // The painter of host's device with the host's current GUI scale.
    static UiPainter ForHost(Mirn3D* device, const UiHost* host);

    Mirn3D* GetDevice() const { return m_pDevice; }
    float GetScaleX() const { return m_fScaleX; }
    float GetScaleY() const { return m_fScaleY; }

    void SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) const;
    void SetStageState(D3DTEXTURESTAGESTATETYPE type, uint32_t value) const;
    // Alpha blending on with the two factors.
    void Blend(uint32_t source, uint32_t destination) const;
    // The texture on stage 0; null clears it.
    void BindTexture(const Texture* texture) const;

    // A white quad at (x, y) of w x h design units with the texture range (u0, v0) to (u1, v1).
    HRESULT Sprite(float x, float y, float w, float h, float u0, float v0, float u1,
                   float v1) const;
    HRESULT Sprite(float x, float y, float w, float h, uint32_t colour, float u0, float v0,
                   float u1, float v1) const;
    // Text in the menu font with its top-left corner at (x, y), glyphs scaled by (scaleX · sx,
    // scaleY · sy), spacing 0. The caller binds the font texture.
    HRESULT Text(float x, float y, const CMirnString& text, const FontMetrics* font,
                 const Texture* fontTexture, uint32_t colour, float scaleX, float scaleY) const;
    // The text's width in design units at that scale, spacing 0.
    static float TextWidth(const CMirnString& text, const FontMetrics* font, float scale);
    // The scale, at most the given one, at which the text is at most room units wide: a label
    // longer than its control is drawn smaller rather than over the control's edges.
    static float FitScale(const CMirnString& text, const FontMetrics* font, float scale,
                          float room);

private:
    Mirn3D* m_pDevice;
    IDirect3DDevice8* m_pD3D;
    float m_fScaleX;
    float m_fScaleY;
};

// Colours and depth every skinned control uses.
inline constexpr uint32_t kUiWhite = 0xFFFFFFFF;
inline constexpr uint32_t kUiLabelColour = 0xFFD1ECE2;
inline constexpr uint32_t kUiGlowColour = 0xFF606060;
inline constexpr float kUiDepth = 0.5f;
// The focus glow of the game graphics handler.
inline constexpr char kUiGlowKey[] = "data/textures/light_glow.tga";
