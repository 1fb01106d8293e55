#pragma once

// A picture the texture generator paints on: RGBA in floats (0 to 1), with antialiased shapes,
// text from a TrueType font, tileable value noise, and PNG or TGA output.
//
//     Canvas c(256, 256);
//     c.Fill({0.8f, 0.6f, 0.3f, 1});
//     c.Circle(128, 128, 40, {1, 1, 1, 1});
//     c.Text(font, "Start", 128, 140, 48, {0, 0, 0, 1}, TextAlign::kCentre);
//     c.Save("data/textures/x.png");
//
// Everything is deterministic: noise comes from a hash of the lattice point and the seed.

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba Mix(Rgba a, Rgba b, float t);
Rgba Shade(Rgba c, float factor);  // colour times factor, alpha kept
Rgba Hex(uint32_t rgb, float alpha = 1.0f);

// Tileable value noise in 0..1: period lattice cells across the unit square.
float ValueNoise(float x, float y, int period, uint32_t seed);
// The same with its own period along each axis (streaks, fibres).
float ValueNoiseXY(float x, float y, int periodX, int periodY, uint32_t seed);
// Octaves of it, each twice as fine and half as strong, normalised to 0..1.
float Fractal(float x, float y, int period, int octaves, uint32_t seed);

enum class TextAlign { kLeft, kCentre, kRight };

// A TrueType font file read into memory.
class Font {
public:
    bool Load(const std::string& path);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    const void* Info() const { return info_.data(); }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> info_;  // the stb_truetype font info, kept opaque here
};

class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rgba Get(int x, int y) const;
    void Set(int x, int y, Rgba c);
    // Paints c over the pixel with coverage (0..1) times c's alpha.
    void Blend(int x, int y, Rgba c, float coverage);

    void Fill(Rgba c);
    // Each pixel from a function of its centre in 0..1 coordinates.
    template <typename Fn>
    void Paint(Fn&& fn) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                Set(x, y, fn((x + 0.5f) / width_, (y + 0.5f) / height_));
            }
        }
    }

    void Rect(float x0, float y0, float x1, float y1, Rgba c);
    void RoundRect(float x0, float y0, float x1, float y1, float radius, Rgba c);
    void Circle(float cx, float cy, float radius, Rgba c);
    void Ring(float cx, float cy, float radius, float width, Rgba c);
    // A line with round ends.
    void Line(float x0, float y0, float x1, float y1, float width, Rgba c);
    // A filled polygon (x, y pairs), even-odd rule.
    void Polygon(const std::vector<float>& points, Rgba c);
    // A circular arc from angle a0 to a1 (radians, 0 = right, growing clockwise on screen).
    void Arc(float cx, float cy, float radius, float a0, float a1, float width, Rgba c);
    // Text with its baseline at y; scaleX squeezes or widens the glyphs.
    void Text(const Font& font, const std::string& text1252, float x, float y, float pixelHeight,
              Rgba c, TextAlign align, float scaleX = 1.0f);
    float TextWidth(const Font& font, const std::string& text1252, float pixelHeight) const;
    // Darkens (amount < 0) or lightens the picture's edge band of the given width.
    void Vignette(float width, float amount);

    // RGBA bytes, rounded.
    std::vector<uint8_t> Bytes() const;
    // ".png" or ".tga" by the name; false when it cannot be written.
    bool Save(const std::string& path) const;

private:
    // Coverage of a shape given by a signed distance (negative inside) at each pixel.
    template <typename Distance>
    void Shape(float x0, float y0, float x1, float y1, Rgba c, Distance&& distance);

    int width_, height_;
    std::vector<Rgba> pixels_;
};
