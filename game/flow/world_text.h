#pragma once

// One line of camera-facing text in the scene, in a font of the GUI's graphics (its metrics and
// the texture of its glyphs): the on-screen display's texts and the certificate sheet print
// through it. The caller binds the glyph texture and sets the blending.

#include <cstdint>
#include <cstring>

#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"

class WorldText {
public:
    // None is owned; the device's camera is the one the text faces.
    WorldText(const Mirn3D* device, const FontMetrics* font, const Texture* glyphs)
        : m_pDevice(device), m_pFont(font), m_pGlyphs(glyphs) {}

    // The pen's travel over the text at the scale (world units per font unit), spacing 0.
    float Width(const char* text, float scale) const {
        return Mirn3D::GetTextWidth(text, static_cast<uint32_t>(std::strlen(text)), m_pFont, scale,
                                    kSpacing);
    }
    // The text with its lower-left corner at (x, y, z).
    void Print(const char* text, float x, float y, float z, float scale, uint32_t colour) const {
        const D3DXVECTOR3 at(x, y, z);
        m_pDevice->DrawText3D(
            &at, m_pDevice->GetCamera(), text, static_cast<uint32_t>(std::strlen(text)), m_pFont,
            m_pGlyphs->GetWidth(), m_pGlyphs->GetHeight(), colour, scale, scale, kSpacing);
    }

private:
    static constexpr float kSpacing = 0.0f;

    const Mirn3D* m_pDevice;
    const FontMetrics* m_pFont;
    const Texture* m_pGlyphs;
};
