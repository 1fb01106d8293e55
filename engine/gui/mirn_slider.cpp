/*
 * Maps a value in a range to a thumb along a horizontal track, and mouse and arrow keys back to a
 * value. UpdateThumb goes from value to pixels and TrackMouse the other way, both over a track
 * that is the screen width less the scaled thumb width. The thumb rectangle is derived state,
 * recomputed after a change of value, place or scale.
 */
#include "engine/gui/mirn_slider.h"

#include <algorithm>
#include <cmath>

#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CMirnSlider, CMirnWnd)

CMirnSlider::CMirnSlider() {
    SetFlags(kGuiFocusable);
}

void CMirnSlider::SetRange(int32_t minimum, int32_t maximum) {
    // The value is not clamped and the thumb does not move until something calls UpdateThumb.
    m_nMinimum = minimum;
    m_nMaximum = maximum;
}

void CMirnSlider::SetValue(int32_t value) {
    m_nValue = value;
    UpdateThumb(static_cast<int64_t>(m_nValue) - m_nMinimum);
}

void CMirnSlider::SetThumbSize(int32_t width, int32_t height) {
    m_nThumbWidth = width;
    m_nThumbHeight = height;
}

void CMirnSlider::UpdateThumb(int64_t pos) {
    // An empty range would divide by zero; the thumb keeps its last rectangle.
    if (m_nMaximum == m_nMinimum) {
        return;
    }
    const GuiRect& screen = GetScreenRect();
    const double track = static_cast<double>(screen.Width()) - m_nScaledThumbWidth;
    const double range = static_cast<double>(m_nMaximum) - m_nMinimum;
    // With a width of 200, a thumb of 20 and a range of 0 to 100, value 50 gives 180 * 50 / 100 =
    // 90 pixels from the left edge.
    const double offset = track * static_cast<double>(pos) / range;
    // A value far outside the range must not overflow the pixel position.
    const int32_t left = GuiTrunc(static_cast<double>(screen.left) + GuiTrunc(offset));
    m_rcThumb = GuiRect{left, screen.top, GuiAdd(left, m_nScaledThumbWidth), screen.bottom};
}

void CMirnSlider::TrackMouse() {
    const GuiRect& screen = GetScreenRect();
    const int64_t track = static_cast<int64_t>(screen.Width()) - m_nScaledThumbWidth;
    const int64_t range = static_cast<int64_t>(m_nMaximum) - m_nMinimum;
    if (track == 0 || range == 0) {
        return;
    }
    // The pointer stands for the thumb's middle, so half a thumb at each end is out of reach.
    const int32_t half = m_nScaledThumbWidth / 2;
    int32_t x = 0;
    int32_t y = 0;
    GetMousePos(&x, &y);
    // Past either end the value stays where it was.
    if (x < GuiAdd(screen.left, half) || x > GuiAdd(screen.right, -half)) {
        return;
    }
    const double along = static_cast<double>(x) - (static_cast<double>(screen.left) + half);
    // A range wider than 2^31 has positions no 32-bit number holds: the position stays a 64-bit
    // one, clamped to the range, so the value always lies between minimum and maximum.
    const double exact =
        std::floor(along / static_cast<double>(track) * static_cast<double>(range) + 0.5);
    // The range is negative when the maximum is below the minimum, so the bounds are ordered here;
    // clamp needs low <= high.
    const double low = static_cast<double>(std::min<int64_t>(0, range));
    const double high = static_cast<double>(std::max<int64_t>(0, range));
    const int64_t pos = static_cast<int64_t>(std::clamp(exact, low, high));
    const int64_t value = static_cast<int64_t>(m_nMinimum) + pos;
    if (value != m_nValue) {
        m_nValue = static_cast<int32_t>(value);
        NotifyParent(GN_ACTIVATE);
    }
    UpdateThumb(pos);
}

void CMirnSlider::MoveBy(int32_t dx, int32_t dy) {
    CMirnWnd::MoveBy(dx, dy);
    UpdateThumb(static_cast<int64_t>(m_nValue) - m_nMinimum);
}

void CMirnSlider::OnScale(float sx, float sy) {
    // Must come first, because UpdateThumb reads the scaled rectangle and thumb width.
    ScaleScreenRect(sx, sy);
    m_nScaledThumbWidth = GuiTrunc(static_cast<float>(m_nThumbWidth) * sx);
    m_nScaledThumbHeight = GuiTrunc(static_cast<float>(m_nThumbHeight) * sy);
    UpdateThumb(static_cast<int64_t>(m_nValue) - m_nMinimum);
}

void CMirnSlider::OnMouse(const GuiEvent& event) {
    if (event.type == kGuiButtonDown && event.param == 0) {
        TrackMouse();
        // Capture marks the drag as this slider's own; moves without it are ignored below.
        SetCapture(this);
    } else if (event.type == kGuiButtonUp && event.param == 0) {
        SetCapture(nullptr);
    } else if (event.type == kGuiMouseMoveX && IsMouseButtonDown(0) && GetCapture() == this) {
        TrackMouse();
        NotifyParent(GN_ACTIVATE);
    }
}

void CMirnSlider::OnKey(const GuiEvent& event) {
    if (event.type != kGuiKeyDown) {
        return;
    }
    if (event.param == DIK_LEFT) {
        // Steps by one and stops at the end of the range, with no report there.
        if (m_nValue > m_nMinimum) {
            --m_nValue;
            NotifyParent(GN_ACTIVATE);
        }
    } else if (event.param == DIK_RIGHT) {
        if (m_nValue < m_nMaximum) {
            ++m_nValue;
            NotifyParent(GN_ACTIVATE);
        }
    } else {
        return;
    }
    UpdateThumb(static_cast<int64_t>(m_nValue) - m_nMinimum);
}
