/*
 * Draws into one row-major array of float RGBA pixels, and turns it into bytes only when a picture
 * is saved. The filled shapes, lines and arcs all end in Shape, which asks a signed distance
 * function about each pixel near the shape and hands the resulting coverage to Blend; Text feeds
 * Blend from glyph bitmaps instead. Colours stay unclamped while painting, apart from Vignette,
 * and are limited to 0..1 in Bytes. The noise functions are independent of the canvas and depend
 * on nothing but their arguments, so the same calls give the same picture. A Font must have loaded
 * successfully before text is measured or drawn with it.
 */
#include "tools/texture/canvas.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/file_io.h"
#include "platform/win/text_1252.h"

namespace {

// Mixes a lattice point and seed into 32 bits. The arithmetic is unsigned so that overflow wraps
// by definition; changing a constant or shift changes every texture that uses noise.
uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Eases t so that the slope is zero at 0 and 1, which hides the lattice lines where noise cells
// meet. For example 0.25 becomes 0.15625, while 0.5 stays 0.5.
float Smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Callback for stb_image_write, which may deliver one image in many pieces; context is the
// std::string that collects them in order.
void AppendBytes(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

const stbtt_fontinfo* InfoOf(const Font& font) {
    return static_cast<const stbtt_fontinfo*>(font.Info());
}

}  // namespace

// Does not clamp t, so callers that compute it from noise limit it first. Alpha is interpolated
// along with the colour.
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// A factor above 1 may push channels past 1; they keep that value in the canvas until Bytes clamps
// them.
Rgba Shade(Rgba c, float f) {
    return {c.r * f, c.g * f, c.b * f, c.a};
}

Rgba Hex(uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
}

float ValueNoise(float x, float y, int period, uint32_t seed) {
    return ValueNoiseXY(x, y, period, period, seed);
}

// The unit square holds periodX by periodY cells, and both periods must be at least 1 because they
// are divisors below.
float ValueNoiseXY(float x, float y, int periodX, int periodY, uint32_t seed) {
    const float fx = x * periodX, fy = y * periodY;
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    auto at = [&](int i, int j) {
        // The second modulo is needed because % keeps the sign in C++: with a period of 4, i = -1
        // gives 3 and i = 4 gives 0. This wrap makes opposite edges of the texture match.
        const int wi = ((i % periodX) + periodX) % periodX;
        const int wj = ((j % periodY) + periodY) % periodY;
        return (Hash(wi, wj, seed) & 0xFFFF) / 65535.0f;
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    // Bilinear interpolation multiplied out: tx = ty = 0 gives a, and tx = ty = 1 leaves exactly
    // d.
    return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

// Doubling the period keeps every octave tileable, and the seed offset stops the octaves from
// sharing a pattern. Three octaves weigh 1, 0.5 and 0.25, so the sum is divided by 1.75. At least
// one octave is needed, or the division is 0 by 0.
float Fractal(float x, float y, int period, int octaves, uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += ValueNoise(x, y, period << o, seed + static_cast<uint32_t>(o) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

bool Font::Load(const std::string& path) {
    FileBytes file;
    if (FAILED(ReadWholeFile(path.c_str(), file)) || file.size == 0) {
        return false;
    }
    // stbtt_InitFont stores a pointer to the font data instead of copying it, so bytes_ must be
    // filled before the call and must stay in place as long as info_ is used.
    bytes_.assign(file.data.get(), file.data.get() + file.size);
    info_.assign(sizeof(stbtt_fontinfo), 0);
    stbtt_fontinfo* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    return stbtt_InitFont(info, bytes_.data(), stbtt_GetFontOffsetForIndex(bytes_.data(), 0)) != 0;
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

// Coordinates outside the picture read the nearest edge pixel, whereas Set and Blend ignore them.
Rgba Canvas::Get(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Canvas::Set(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) {
        pixels_[static_cast<size_t>(y) * width_ + x] = c;
    }
}

void Canvas::Blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) {
        return;
    }
    Rgba& d = pixels_[static_cast<size_t>(y) * width_ + x];
    const float a = std::clamp(coverage, 0.0f, 1.0f) * c.a;
    // Source-over compositing on colours that are not premultiplied, hence the division by outA.
    // White at coverage 0.5 over a fully transparent pixel gives outA = 0.5 and stays pure white,
    // without a dark fringe from the hidden colour.
    const float outA = a + d.a * (1 - a);
    // Avoids dividing by almost zero; the pixel stays transparent but takes the new colour.
    if (outA <= 1e-6f) {
        d = {c.r, c.g, c.b, 0};
        return;
    }
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

void Canvas::Fill(Rgba c) {
    std::fill(pixels_.begin(), pixels_.end(), c);
}

// The box x0..x1, y0..y1 must enclose the shape; it is widened by a pixel for the soft edge and
// cut to the canvas, so shapes may lie partly or wholly outside.
template <typename Distance>
void Canvas::Shape(float x0, float y0, float x1, float y1, Rgba c, Distance&& distance) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
    const int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)) + 1);
    const int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)) + 1);
    for (int y = iy0; y <= iy1; ++y) {
        for (int x = ix0; x <= ix1; ++x) {
            const float d = distance(x + 0.5f, y + 0.5f);
            // Distance is in pixels from the pixel centre, giving a ramp one pixel wide: -0.5 or
            // less is full coverage, 0 is half, and 0.5 or more is none.
            Blend(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
        }
    }
}

void Canvas::Rect(float x0, float y0, float x1, float y1, Rgba c) {
    RoundRect(x0, y0, x1, y1, 0, c);
}

void Canvas::RoundRect(float x0, float y0, float x1, float y1, float r, Rgba c) {
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The half sizes are shrunk by r, and the distance is reduced by r again at the end, which
    // rounds the corners. With r = 0 this is a plain rectangle: for x from 0 to 9.5, pixel 9 has
    // its centre on the edge and gets half coverage.
    const float hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
    Shape(x0, y0, x1, y1, c, [&](float px, float py) {
        const float dx = std::max(std::fabs(px - cx) - hx, 0.0f);
        const float dy = std::max(std::fabs(py - cy) - hy, 0.0f);
        const float outside = std::sqrt(dx * dx + dy * dy);
        const float inside =
            std::min(std::max(std::fabs(px - cx) - hx, std::fabs(py - cy) - hy), 0.0f);
        return outside + inside - r;
    });
}

void Canvas::Circle(float cx, float cy, float radius, Rgba c) {
    Shape(cx - radius, cy - radius, cx + radius, cy + radius, c,
          [&](float px, float py) { return std::hypot(px - cx, py - cy) - radius; });
}

void Canvas::Ring(float cx, float cy, float radius, float width, Rgba c) {
    const float outer = radius + width / 2;
    Shape(cx - outer, cy - outer, cx + outer, cy + outer, c, [&](float px, float py) {
        return std::fabs(std::hypot(px - cx, py - cy) - radius) - width / 2;
    });
}

void Canvas::Line(float x0, float y0, float x1, float y1, float width, Rgba c) {
    const float r = width / 2;
    // The lower bound keeps a line of zero length from dividing by zero; it then comes out as a
    // dot of the line's width.
    const float dx = x1 - x0, dy = y1 - y0, length2 = std::max(dx * dx + dy * dy, 1e-9f);
    Shape(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r, c,
          [&](float px, float py) {
              const float t = std::clamp(((px - x0) * dx + (py - y0) * dy) / length2, 0.0f, 1.0f);
              return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)) - r;
          });
}

void Canvas::Arc(float cx, float cy, float radius, float a0, float a1, float width, Rgba c) {
    // Pieces are about 3 pixels long, with at least 4 of them: a quarter circle of radius 30 gives
    // 47.1 / 3, so 15. The round ends of Line close the joints between them.
    const int steps = std::max(4, static_cast<int>(std::fabs(a1 - a0) * radius / 3));
    for (int i = 0; i < steps; ++i) {
        const float t0 = a0 + (a1 - a0) * i / steps, t1 = a0 + (a1 - a0) * (i + 1) / steps;
        Line(cx + std::cos(t0) * radius, cy + std::sin(t0) * radius, cx + std::cos(t1) * radius,
             cy + std::sin(t1) * radius, width, c);
    }
}

// Fewer than three points draw nothing, and the last point is joined to the first.
void Canvas::Polygon(const std::vector<float>& p, Rgba c) {
    const size_t n = p.size() / 2;
    if (n < 3) {
        return;
    }
    float x0 = p[0], x1 = p[0], y0 = p[1], y1 = p[1];
    for (size_t i = 0; i < n; ++i) {
        x0 = std::min(x0, p[2 * i]);
        x1 = std::max(x1, p[2 * i]);
        y0 = std::min(y0, p[2 * i + 1]);
        y1 = std::max(y1, p[2 * i + 1]);
    }
    Shape(x0, y0, x1, y1, c, [&](float px, float py) {
        bool inside = false;
        float best = 1e9f;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float ax = p[2 * j], ay = p[2 * j + 1], bx = p[2 * i], by = p[2 * i + 1];
            // Counts the edges crossed by a ray to the right. The first test also guarantees that
            // ay and by differ, so the division after it cannot be by zero.
            if ((by > py) != (ay > py) && px < (ax - bx) * (py - by) / (ay - by) + bx) {
                inside = !inside;
            }
            const float dx = bx - ax, dy = by - ay, l2 = std::max(dx * dx + dy * dy, 1e-9f);
            const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0f, 1.0f);
            best = std::min(best, std::hypot(px - (ax + t * dx), py - (ay + t * dy)));
        }
        // The nearest edge gives the size of the distance and the crossing count its sign, as
        // Shape expects.
        return inside ? -best : best;
    });
}

// Sums advances and kerning in font units times scale. Text moves its pen by the same steps, so a
// change here must be made there too, or centred and right-aligned text shifts.
float Canvas::TextWidth(const Font& font, const std::string& text, float pixelHeight) const {
    const stbtt_fontinfo* info = InfoOf(font);
    const float scale = stbtt_ScaleForPixelHeight(info, pixelHeight);
    float width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int code = static_cast<int>(Cp1252ToCodePoint(static_cast<uint8_t>(text[i])));
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(info, code, &advance, &bearing);
        width += advance * scale;
        if (i + 1 < text.size()) {
            const int next = static_cast<int>(Cp1252ToCodePoint(static_cast<uint8_t>(text[i + 1])));
            width += stbtt_GetCodepointKernAdvance(info, code, next) * scale;
        }
    }
    return width;
}

void Canvas::Text(const Font& font, const std::string& text, float x, float y, float pixelHeight,
                  Rgba c, TextAlign align, float scaleX) {
    const stbtt_fontinfo* info = InfoOf(font);
    const float scale = stbtt_ScaleForPixelHeight(info, pixelHeight);
    const float width = TextWidth(font, text, pixelHeight) * scaleX;
    float pen = align == TextAlign::kLeft     ? x
                : align == TextAlign::kCentre ? x - width / 2
                                              : x - width;
    for (size_t i = 0; i < text.size(); ++i) {
        const int code = static_cast<int>(Cp1252ToCodePoint(static_cast<uint8_t>(text[i])));
        // The fraction of the pen position goes into the glyph's rasterising, and its whole part
        // into the pixel position, so letter spacing is not rounded. The baseline is rounded to a
        // whole row.
        const float shift = pen - std::floor(pen);
        int w = 0, h = 0, ox = 0, oy = 0;
        unsigned char* bitmap = stbtt_GetCodepointBitmapSubpixel(info, scale * scaleX, scale, shift,
                                                                 0, code, &w, &h, &ox, &oy);
        // A glyph without an outline, such as a blank, may have no bitmap, but the pen still has
        // to advance.
        if (bitmap != nullptr) {
            for (int by = 0; by < h; ++by) {
                for (int bx = 0; bx < w; ++bx) {
                    Blend(static_cast<int>(std::floor(pen)) + ox + bx,
                          static_cast<int>(std::lround(y)) + oy + by, c,
                          bitmap[by * w + bx] / 255.0f);
                }
            }
            stbtt_FreeBitmap(bitmap, nullptr);
        }
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(info, code, &advance, &bearing);
        pen += advance * scale * scaleX;
        if (i + 1 < text.size()) {
            const int next = static_cast<int>(Cp1252ToCodePoint(static_cast<uint8_t>(text[i + 1])));
            pen += stbtt_GetCodepointKernAdvance(info, code, next) * scale * scaleX;
        }
    }
}

void Canvas::Vignette(float width, float amount) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const float edge =
                std::min({static_cast<float>(x), static_cast<float>(y),
                          static_cast<float>(width_ - 1 - x), static_cast<float>(height_ - 1 - y)});
            if (edge < width) {
                const float t = 1 - edge / width;
                Rgba& p = pixels_[static_cast<size_t>(y) * width_ + x];
                // The effect grows with the square of the closeness to the edge. With width 10 and
                // amount -0.4, the outermost pixel is multiplied by 0.6 and one 5 pixels in by
                // 0.9. A width of 0 never gets here, so it does not divide by zero.
                const float f = 1 + amount * t * t;
                p = {std::clamp(p.r * f, 0.0f, 1.0f), std::clamp(p.g * f, 0.0f, 1.0f),
                     std::clamp(p.b * f, 0.0f, 1.0f), p.a};
            }
        }
    }
}

std::vector<uint8_t> Canvas::Bytes() const {
    std::vector<uint8_t> out;
    out.reserve(pixels_.size() * 4);
    for (const Rgba& p : pixels_) {
        for (float v : {p.r, p.g, p.b, p.a}) {
            out.push_back(static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
        }
    }
    return out;
}

bool Canvas::Save(const std::string& path) const {
    const std::vector<uint8_t> bytes = Bytes();
    std::string image;
    // The ending is compared case-sensitively, and any name not ending in ".tga" is encoded as
    // PNG. Encoding goes to memory first, so a failed encoding never touches the file.
    const bool tga = path.size() > 4 && path.compare(path.size() - 4, 4, ".tga") == 0;
    const int written =
        tga ? stbi_write_tga_to_func(AppendBytes, &image, width_, height_, 4, bytes.data())
            : stbi_write_png_to_func(AppendBytes, &image, width_, height_, 4, bytes.data(),
                                     width_ * 4);
    return written != 0 && SUCCEEDED(WriteFileReplacing(path.c_str(), image.data(), image.size()));
}
