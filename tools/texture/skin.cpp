// The window skin (walnut frame, brass plates, parchment), the mouse pointer and the sprites of
// the effects. Each skin piece is laid out to the texture coordinates its control draws with.
#include <algorithm>
#include <cmath>

#include "tools/texture/materials.h"

namespace {

constexpr float kPi = 3.14159265358979f;

const Rgba kWalnut = Hex(0x4a2f1a);
const Rgba kBrass = Hex(0xc9a54a);
const Rgba kBrassDark = Hex(0x7a5a1e);
const Rgba kClear = {0, 0, 0, 0};

Rgba WalnutAt(float x, float y) {
    return Shade(kWalnut, 0.8f + 0.35f * Fractal(x, y, 4, 3, 31) + 0.1f * ValueNoise(x, y, 32, 5));
}

void Walnut(Canvas& c) {
    c.Paint([](float x, float y) { return WalnutAt(x, y); });
}

// The walnut strips of the dialog frame are this many texels wide, of the 32 a border covers.
constexpr float kFrameStrip = 20;

// A texel of a frame corner: the strips along its two outer edges of a square of the size,
// with the borders' brass bead and their dark outer line; clear elsewhere. The borders lay the
// bead's bright line 16 texels in from the outer edge, its dark line one further in on the top
// and left sides and one further out on the bottom and right.
Rgba CornerTexel(float x, float y, float size, bool left, bool top) {
    const int inX = static_cast<int>(left ? x : size - 1 - x);  // from the vertical outer edge
    const int inY = static_cast<int>(top ? y : size - 1 - y);
    const int strip = static_cast<int>(kFrameStrip);
    if (inX >= strip && inY >= strip) {
        return kClear;
    }
    const int bright = strip - 4;
    const int darkX = left ? bright + 1 : bright - 1, darkY = top ? bright + 1 : bright - 1;
    const int innerX = std::min(bright, darkX), innerY = std::min(bright, darkY);
    if ((inX == bright && inY >= innerY) || (inY == bright && inX >= innerX)) {
        return kBrass;
    }
    if ((inX == darkX && inY >= innerY) || (inY == darkY && inX >= innerX)) {
        return kBrassDark;
    }
    const Rgba wood = WalnutAt(x / size, y / size);
    return inX == 1 || inY == 1 ? Mix(wood, {0, 0, 0, 1}, 0.5f) : wood;
}

void Rivet(Canvas& c, float x, float y, float r) {
    c.Circle(x + 1, y + 1, r, {0, 0, 0, 0.6f});
    c.Circle(x, y, r, kBrass);
    c.Circle(x - r * 0.3f, y - r * 0.3f, r * 0.35f, {1, 0.95f, 0.8f, 0.8f});
}

// A brass plate across the canvas, rounded at both ends, lit from above.
void BrassPlate(Canvas& c, float y0, float y1, float radius, bool pressed) {
    const float w = static_cast<float>(c.Width());
    Canvas plate(c.Width(), c.Height());
    plate.Fill(kClear);
    plate.RoundRect(0.5f, y0, w - 0.5f, y1, radius, {1, 1, 1, 1});
    for (int y = 0; y < c.Height(); ++y) {
        const float t = (y - y0) / std::max(y1 - y0, 1.0f);
        const Rgba colour =
            pressed ? Shade(kBrass, 0.7f + 0.2f * t) : Shade(kBrass, 1.2f - 0.45f * t);
        for (int x = 0; x < c.Width(); ++x) {
            c.Blend(x, y, colour, plate.Get(x, y).a);
        }
    }
}

// A wooden button face (message-box buttons): dark stained oak with a lit rim, dark enough that
// the controls' pale labels read on it.
void WoodButton(Canvas& c, bool pressed, bool middle) {
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Fill(kClear);
    Canvas face(c.Width(), c.Height());
    PaintWoodInto(face, pressed ? Hex(0x4e3019) : Hex(0x6e4526), Hex(0x3a2212), 12, 0.5f);
    Canvas mask(c.Width(), c.Height());
    mask.Fill(kClear);
    if (middle) {
        mask.Rect(-2, 1, w + 2, h - 1, {1, 1, 1, 1});
    } else {
        mask.RoundRect(1, 1, w - 1, h - 1, h * 0.4f, {1, 1, 1, 1});
    }
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            const float edge = std::min(y, c.Height() - 1 - y);
            Rgba colour = face.Get(x, y);
            if (edge < 3) {
                colour = Shade(colour, pressed ? 0.6f : (y < h / 2 ? 1.25f : 0.55f));
            }
            c.Blend(x, y, colour, mask.Get(x, y).a);
        }
    }
}

}  // namespace

void PaintSkin(Canvas& c, const RecipeArgs& a) {
    const std::string piece = a.Text(0);
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    if (piece == "background") {
        // Parchment, light enough that the darkening text blends read on it; it tiles.
        c.Paint([](float x, float y) {
            return Shade(Hex(0xf1e6c8), 0.93f + 0.07f * Fractal(x, y, 8, 4, 41));
        });
    } else if (piece == "border_top" || piece == "border_bottom" || piece == "border_left" ||
               piece == "border_right") {
        // A walnut strip along the outer edge with a brass bead on its inner edge; the rest of
        // the 32 units the dialogs lay the border over stays clear, so their texts, which start
        // 30 units in, lie on the parchment.
        Walnut(c);
        const bool horizontal = piece == "border_top" || piece == "border_bottom";
        const bool innerHigh = piece == "border_top" || piece == "border_left";
        const float across = horizontal ? h : w;
        const float bead = innerHigh ? kFrameStrip - 4 : across - kFrameStrip + 3;
        const float outer = innerHigh ? 1 : across - 2;
        for (float t = 0; t < (horizontal ? w : h) + 1; t += 1) {
            if (horizontal) {
                c.Blend(static_cast<int>(t), static_cast<int>(bead), kBrass, 1);
                c.Blend(static_cast<int>(t), static_cast<int>(bead) + 1, kBrassDark, 1);
                c.Blend(static_cast<int>(t), static_cast<int>(outer), {0, 0, 0, 0.5f}, 1);
            } else {
                c.Blend(static_cast<int>(bead), static_cast<int>(t), kBrass, 1);
                c.Blend(static_cast<int>(bead) + 1, static_cast<int>(t), kBrassDark, 1);
                c.Blend(static_cast<int>(outer), static_cast<int>(t), {0, 0, 0, 0.5f}, 1);
            }
        }
        for (int y = 0; y < c.Height(); ++y) {
            for (int x = 0; x < c.Width(); ++x) {
                const float at = static_cast<float>(horizontal ? y : x);
                if (innerHigh ? at >= kFrameStrip : at < across - kFrameStrip) {
                    c.Set(x, y, kClear);
                }
            }
        }
    } else if (piece == "top_left" || piece == "top_right") {
        // Two corners in one texture: the first corner in one 44-texel quarter, the opposite
        // corner in the 40-texel quarter across; each the two borders' strips meeting, with a
        // rivet where they cross.
        const bool topLeft = piece == "top_left";
        c.Fill(kClear);
        for (int y = 0; y < c.Height(); ++y) {
            for (int x = 0; x < c.Width(); ++x) {
                // Each texel follows the corner of its half, so that filtering at a quarter's
                // edge finds that corner's texels.
                const bool firstHalf = topLeft ? x + y < c.Width() : x > y;
                const bool left = topLeft ? firstHalf : !firstHalf;
                const bool top = firstHalf;
                const Rgba texel =
                    CornerTexel(static_cast<float>(x), static_cast<float>(y), w, left, top);
                if (texel.a > 0) {
                    c.Set(x, y, texel);
                }
            }
        }
        const float nearEdge = kFrameStrip / 2, farEdge = w - kFrameStrip / 2;
        Rivet(c, topLeft ? nearEdge : farEdge, nearEdge, 5);
        Rivet(c, topLeft ? farEdge : nearEdge, farEdge, 5);
    } else if (piece == "caption") {
        // The ends of the caption plate: the controls show the left 4 texels and the right 12.
        // The whole plate stays, so that filtering at those edges finds brass, not a clear seam.
        c.Fill(kClear);
        BrassPlate(c, 4, h - 4, 10, false);
    } else if (piece == "caption_middle") {
        c.Fill(kClear);
        Canvas plate(c.Width(), c.Height());
        plate.Fill(kClear);
        BrassPlate(plate, 4, h - 4, 0, false);
        for (int y = 0; y < c.Height(); ++y) {
            for (int x = 0; x < c.Width(); ++x) {
                c.Set(x, y, plate.Get(w / 2, y));
            }
        }
    } else if (piece == "button" || piece == "button_pressed") {
        WoodButton(c, piece == "button_pressed", false);
    } else if (piece == "button_middle" || piece == "button_pressed_middle") {
        WoodButton(c, piece == "button_pressed_middle", true);
    } else if (piece == "control_blue") {
        // A blue enamel plate in rows 0 to 38; it tiles across.
        c.Fill(kClear);
        for (int y = 0; y <= 38; ++y) {
            const float t = y / 38.0f;
            Rgba colour = Shade(Hex(0x2f5f9e), 1.25f - 0.5f * t);
            if (y < 2 || y > 36) {
                colour = Shade(colour, 0.6f);
            }
            for (int x = 0; x < c.Width(); ++x) {
                c.Set(x, y, colour);
            }
        }
    } else if (piece == "control_border" || piece == "control_border_middle_h") {
        // A brass frame in rows 0 to 50 with a clear middle, where the control's text lies.
        c.Fill(kClear);
        const bool middle = piece == "control_border_middle_h";
        Canvas frame(c.Width(), c.Height());
        frame.Fill(kClear);
        if (middle) {
            // Two strips: a clear rectangle would blend to nothing and leave the middle brass.
            frame.Rect(-2, 1, w + 2, 5, {1, 1, 1, 1});
            frame.Rect(-2, 46, w + 2, 50, {1, 1, 1, 1});
        } else {
            frame.RoundRect(1, 1, w - 1, 50, 10, {1, 1, 1, 1});
        }
        Canvas hole(c.Width(), c.Height());
        hole.Fill(kClear);
        if (!middle) {
            hole.RoundRect(5, 5, w - 5, 46, 7, {1, 1, 1, 1});
            hole.Rect(10, 5, w - 10, 46, {1, 1, 1, 1});
        }
        for (int y = 0; y < c.Height(); ++y) {
            for (int x = 0; x < c.Width(); ++x) {
                const float cover = frame.Get(x, y).a * (1 - hole.Get(x, y).a);
                c.Blend(x, y, Shade(kBrass, y < 25 ? 1.1f : 0.8f), cover);
            }
        }
    } else if (piece == "box_corners" || piece == "box_h" || piece == "box_v") {
        // The thin walnut frame of lists and memos: a 3-texel line with a light inner edge. The
        // controls lay the left and right halves just outside their field's sides, the top and
        // bottom halves 7 units above and below it: the lines lie at the outer edge of each
        // side half and at the inner edge of each end half, and the corners only join them.
        c.Fill(kClear);
        const Rgba line = Hex(0x3a2414), light = {1, 0.95f, 0.85f, 0.6f};
        const float top = h / 2 - 3, bottom = h / 2, left = 0, right = w - 3;
        auto hLine = [&](float y0, float x0, float x1, bool upper) {
            c.Rect(x0, y0, x1, y0 + 3, line);
            c.Rect(x0, upper ? y0 + 3 : y0 - 1, x1, upper ? y0 + 4 : y0, light);
        };
        auto vLine = [&](float x0, float y0, float y1, bool leftSide) {
            c.Rect(x0, y0, x0 + 3, y1, line);
            c.Rect(leftSide ? x0 + 3 : x0 - 1, y0, leftSide ? x0 + 4 : x0, y1, light);
        };
        if (piece == "box_h") {
            hLine(top, 0, w, true);
            hLine(bottom, 0, w, false);
        } else if (piece == "box_v") {
            vLine(left, 0, h, true);
            vLine(right, 0, h, false);
        } else {
            // Quarters: top-left, top-right, bottom-left, bottom-right corners.
            hLine(top, left, w / 2, true);
            vLine(left, top, h / 2, true);
            hLine(top, w / 2, w, true);
            vLine(right, top, h / 2, false);
            hLine(bottom, left, w / 2, false);
            vLine(left, h / 2, bottom + 3, true);
            hLine(bottom, w / 2, w, false);
            vLine(right, h / 2, bottom + 3, false);
        }
    }
}

void PaintPointer(Canvas& c, const RecipeArgs& /*a*/) {
    // A brass arrow with a dark outline, its tip at texel (5, 5).
    c.Fill(kClear);
    const std::vector<float> arrow = {5, 5, 5, 43, 15, 34, 22, 50, 29, 47, 22, 31, 35, 31};
    std::vector<float> shadow = arrow;
    for (size_t i = 0; i < shadow.size(); ++i) {
        shadow[i] += 2;
    }
    c.Polygon(shadow, {0, 0, 0, 0.45f});
    c.Polygon(arrow, Hex(0x2a1a0a));
    std::vector<float> inner = {7.5f,  10, 7.5f, 37.5f, 15.5f, 30.5f, 22.5f,
                                46.5f, 26, 45,   19,    29,    30,    29};
    c.Polygon(inner, kBrass);
    c.Line(9, 13, 9, 28, 1.5f, {1, 0.95f, 0.8f, 0.7f});
}

void PaintEffect(Canvas& c, const RecipeArgs& a) {
    const std::string kind = a.Text(0);
    const float w = static_cast<float>(c.Width());
    // Radial falloff from the centre, 0 at the edge.
    auto radial = [](float x, float y) {
        return std::clamp(1 - std::hypot(x - 0.5f, y - 0.5f) * 2, 0.0f, 1.0f);
    };
    if (kind == "glow" || kind == "contact" || kind == "sparkle" || kind == "fuze") {
        // Additive: bright on black.
        const Rgba tint = a.Colour(1, {1, 1, 1, 1});
        const float power = kind == "glow" ? 1.6f : 3.0f;
        c.Paint([&](float x, float y) {
            const float r = radial(x, y);
            float v = std::pow(r, power);
            if (kind == "sparkle" || kind == "contact") {
                const float dx = std::fabs(x - 0.5f), dy = std::fabs(y - 0.5f);
                const float rays = std::max(std::exp(-dx * 60) * std::exp(-dy * 5),
                                            std::exp(-dy * 60) * std::exp(-dx * 5));
                v = std::min(1.0f, v + rays * r);
            }
            return Rgba{tint.r * v, tint.g * v, tint.b * v, 1};
        });
    } else if (kind == "flame") {
        // A candle flame: a teardrop, white at its root, orange at its tip.
        c.Paint([&](float x, float y) {
            const float dx = (x - 0.5f) / (0.14f + 0.22f * y);
            const float dy = (y - 0.62f) / 0.38f;
            const float d = std::hypot(dx, dy);
            const float v = std::clamp(1 - d, 0.0f, 1.0f);
            const Rgba hot =
                Mix(Hex(0xff7a1a), Hex(0xfff2c0), std::clamp(y * 1.2f - 0.2f, 0.0f, 1.0f));
            return Rgba{hot.r * v, hot.g * v, hot.b * v, 1};
        });
    } else if (kind == "rocket") {
        c.Paint([&](float x, float y) {
            const float v = std::pow(radial(x, y), 1.5f) * (0.7f + 0.3f * Fractal(x, y, 8, 3, 3));
            const Rgba fire = Mix(Hex(0xd04010), Hex(0xffe080), v);
            return Rgba{fire.r * v, fire.g * v, fire.b * v, 1};
        });
    } else if (kind == "line") {
        // The goal line: bright dashes on black along u.
        c.Paint([&](float x, float y) {
            const float dash = std::fmod(x * 4, 1.0f) < 0.6f ? 1.0f : 0.0f;
            const float across = std::clamp(1 - std::fabs(y - 0.5f) * 2.2f, 0.0f, 1.0f);
            const float v = dash * across;
            return Rgba{0.3f * v, 0.9f * v, 0.4f * v, 1};
        });
    } else if (kind == "embers") {
        // Glowing coals: red and orange noise, brightest in the middle band, on black. It tiles
        // along u, so a crawling texture coordinate makes the glow flicker.
        c.Paint([&](float x, float y) {
            const float across = std::clamp(1 - std::fabs(y - 0.5f) * 2, 0.0f, 1.0f);
            const float n = Fractal(x, y, 8, 3, 21);
            const float v = std::clamp((n - 0.25f) * 1.8f, 0.0f, 1.0f) * std::sqrt(across);
            const Rgba hot = Mix(Hex(0xb02008), Hex(0xffc040), v);
            return Rgba{hot.r * v, hot.g * v, hot.b * v, 1};
        });
    } else if (kind == "beam") {
        // Light gathered by a lens: full height at the right edge (the lens), narrowing to the
        // bright focus at the left edge, on black.
        const Rgba tint = a.Colour(1, {1, 1, 1, 1});
        c.Paint([&](float x, float y) {
            const float half = 0.03f + 0.47f * x;
            const float across = std::clamp(1 - std::fabs(y - 0.5f) / half, 0.0f, 1.0f);
            const float focus = std::exp(-std::hypot(x * 4, (y - 0.5f) * 8) * 3);
            const float v = std::min(1.0f, across * (0.35f + 0.4f * (1 - x)) + focus);
            return Rgba{tint.r * v, tint.g * v, tint.b * v, 1};
        });
    } else if (kind == "lightning") {
        c.Fill({0, 0, 0, 1});
        float y = 0.5f * c.Height();
        uint32_t state = 7;
        for (int x = 0; x < c.Width(); x += 8) {
            state = state * 1103515245u + 12345u;
            const float ny = std::clamp(y + ((state >> 16) % 17 - 8.0f), 6.0f, c.Height() - 6.0f);
            c.Line(static_cast<float>(x), y, x + 8.0f, ny, 6, {0.3f, 0.4f, 1, 0.5f});
            c.Line(static_cast<float>(x), y, x + 8.0f, ny, 2, {0.9f, 0.95f, 1, 1});
            y = ny;
        }
    } else {
        // Blended puffs: colour with alpha from a noisy radial falloff.
        const Rgba colour = a.Colour(1, {1, 1, 1, 1});
        const uint32_t seed = static_cast<uint32_t>(a.Number(2, 1));
        c.Paint([&](float x, float y) {
            float v = radial(x, y);
            if (kind == "wind") {
                const float band = std::sin((x * 3 + Fractal(x, y, 4, 2, seed) * 1.5f) * 2 * kPi);
                v *= std::clamp(band, 0.0f, 1.0f) * 0.8f;
            } else if (kind == "shreds") {
                v = ValueNoise(x, y, 8, seed) > 0.6f ? std::min(1.0f, v * 3) : 0.0f;
            } else {
                v = std::clamp(v * 1.6f * (0.55f + 0.6f * Fractal(x, y, 4, 4, seed)) - 0.15f, 0.0f,
                               1.0f);
            }
            const float shade = kind == "puff" ? 0.8f + 0.2f * (1 - y) : 1.0f;
            return Rgba{colour.r * shade, colour.g * shade, colour.b * shade, v};
        });
        if (kind == "bricks") {
            c.Fill({0, 0, 0, 0});
            uint32_t state = seed;
            for (int i = 0; i < 14; ++i) {
                state = state * 1103515245u + 12345u;
                const float px = w * 0.15f + static_cast<float>((state >> 16) % 70) / 100.0f * w;
                state = state * 1103515245u + 12345u;
                const float py = w * 0.15f + static_cast<float>((state >> 16) % 70) / 100.0f * w;
                const float s = w * 0.05f + static_cast<float>((state >> 8) % 5) * w * 0.01f;
                c.Rect(px - s, py - s * 0.6f, px + s, py + s * 0.6f,
                       Shade(colour, 0.8f + (i % 3) * 0.1f));
            }
        }
    }
}
