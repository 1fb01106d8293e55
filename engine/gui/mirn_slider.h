#pragma once

#include <cstdint>

#include "engine/gui/mirn_wnd.h"

// The horizontal slider: a thumb that the mouse drags (the slider keeps the capture while the
// left button is held) and the Left and Right keys step, between a minimum and a maximum. Every
// change is reported with GN_ACTIVATE. It draws nothing; the skinned slider does.
class CMirnSlider : public CMirnWnd {
    MIRN_DECLARE_CLASS(CMirnSlider)

public:
    static constexpr int32_t kDefaultThumbSize = 16;

    CMirnSlider();

    // Both are stored as given.
    void SetRange(int32_t minimum, int32_t maximum);
    // Stored without clamping; the thumb follows.
    void SetValue(int32_t value);
    int32_t GetValue() const { return m_nValue; }
    int32_t GetMinimum() const { return m_nMinimum; }
    int32_t GetMaximum() const { return m_nMaximum; }
    // The thumb size in design units (scaled at the next SetScale).
    void SetThumbSize(int32_t width, int32_t height);
    const GuiRect& GetThumbRect() const { return m_rcThumb; }
    int32_t GetScaledThumbWidth() const { return m_nScaledThumbWidth; }
    int32_t GetScaledThumbHeight() const { return m_nScaledThumbHeight; }

    // Places the thumb for pos = value - minimum (64 bits: ranges may be wider than 2^31).
    void UpdateThumb(int64_t pos);
    // Takes the value from the mouse x; reports a change.
    void TrackMouse();

    void MoveBy(int32_t dx, int32_t dy) override;
    void OnScale(float sx, float sy) override;
    void OnMouse(const GuiEvent& event) override;
    void OnKey(const GuiEvent& event) override;

private:
    int32_t m_nMinimum = 0;
    int32_t m_nMaximum = 1;
    int32_t m_nValue = 0;
    int32_t m_nThumbWidth = kDefaultThumbSize;
    int32_t m_nThumbHeight = kDefaultThumbSize;
    GuiRect m_rcThumb;
    int32_t m_nScaledThumbWidth = kDefaultThumbSize;
    int32_t m_nScaledThumbHeight = kDefaultThumbSize;
};
