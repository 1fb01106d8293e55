#pragma once

#include <cstdint>

// Points and rectangles in window pixels, with the system's conventions: a rectangle holds its
// left and top edges and excludes its right and bottom ones.
struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

inline void SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    *rect = RECT{left, top, right, bottom};
}

inline bool PtInRect(const RECT* rect, POINT point) {
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
           point.y < rect->bottom;
}
