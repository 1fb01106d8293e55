// Tiling materials: wood, metals, speckled surfaces, the eight laboratory walls, palettes.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/texture/materials.h"

namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// A missing word gives seed 1. The value passes through a float, so whole numbers are exact only
// up to 16777216.
uint32_t Seed(const RecipeArgs& a, size_t i) {
    return static_cast<uint32_t>(a.Number(i, 1));
}

}  // namespace

// The fallback serves only a missing word; a word that is no number reads as 0.
float RecipeArgs::Number(size_t i, float fallback) const {
    return i < words.size() ? static_cast<float>(std::atof(words[i].c_str())) : fallback;
}

// Only the seven-character form "#rrggbb" is accepted; a missing word or any other length gives
// the fallback.
Rgba RecipeArgs::Colour(size_t i, Rgba fallback) const {
    if (i >= words.size() || words[i].size() != 7 || words[i][0] != '#') {
        return fallback;
    }
    return Hex(static_cast<uint32_t>(std::strtoul(words[i].c_str() + 1, nullptr, 16)));
}

std::string RecipeArgs::Text(size_t i) const {
    return i < words.size() ? words[i] : "";
}

void PaintWoodInto(Canvas& c, Rgba base, Rgba dark, uint32_t seed, float grainScale) {
    // Grain runs along x; planks are separated along y. Everything tiles.
    const int planks = 4;
    c.Paint([&](float x, float y) {
        const int plank = static_cast<int>(y * planks);
        const float py = y * planks - plank;
        // Each plank gets its own seed, so the grain does not run on from one to the next.
        const uint32_t s = seed + static_cast<uint32_t>(plank) * 17u;
        const float warp = Fractal(x, y, 4, 3, s) * 1.2f;
        const float rings = 0.5f + 0.5f * std::sin((py * 9 + warp) * 2 * kPi * grainScale);
        // Many more cells along y than along x (256 against 8) stretch the noise into thin fibres
        // along the plank.
        const float fibre =
            ValueNoiseXY(x, y, 8, 256, s + 5) * 0.6f + ValueNoiseXY(x, y, 16, 512, s + 6) * 0.4f;
        // The cube narrows the dark rings and leaves wider light wood between them. The weights
        // add up to 0.95, so the pure dark colour is never quite reached.
        float t =
            Clamp01(0.3f * rings * rings * rings + 0.45f * fibre + 0.2f * ValueNoise(x, y, 8, s));
        Rgba colour = Mix(base, dark, t);
        // Sampled at a fixed x and the plank's middle, so the whole plank shares one brightness
        // between 0.92 and 1.08.
        colour = Shade(colour, 0.92f + 0.16f * ValueNoise(0.5f, (plank + 0.5f) / planks, 4, s));
        // Distance to the nearest plank edge in pixels, which keeps the seam equally thin at any
        // texture size. On a height of 256 a plank is 64 pixels, and the row at 0.5 pixels is
        // multiplied by 0.65.
        const float seam = std::min(py, 1 - py) * c.Height() / planks;
        if (seam < 1.5f) {
            colour = Shade(colour, 0.55f + 0.3f * seam / 1.5f);
        }
        return colour;
    });
}

void PaintWood(Canvas& c, const RecipeArgs& a) {
    PaintWoodInto(c, a.Colour(0), a.Colour(1), Seed(a, 2), a.Number(3, 1));
}

void PaintBrushedMetal(Canvas& c, const RecipeArgs& a) {
    const Rgba base = a.Colour(0);
    const uint32_t seed = Seed(a, 1);
    c.Paint([&](float x, float y) {
        // The three weights add up to 1, so the brightness factor runs from 0.82 to 1.12. Scaling
        // x by 0.02 draws the middle term out into long horizontal streaks.
        const float streak = Fractal(x, y, 2, 2, seed) * 0.3f +
                             ValueNoise(x * 0.02f, y, 128, seed + 3) * 0.5f +
                             ValueNoise(x, y, 64, seed + 7) * 0.2f;
        return Shade(base, 0.82f + 0.3f * streak);
    });
}

void PaintSpeckle(Canvas& c, const RecipeArgs& a) {
    const Rgba base = a.Colour(0);
    const float amount = a.Number(1, 0.2f);
    const uint32_t seed = Seed(a, 2);
    const int period = static_cast<int>(a.Number(3, 16));
    c.Paint([&](float x, float y) {
        // Noise of 0 gives 1 - amount and noise of 1 gives 1 + amount: with 0.2 the brightness
        // runs from 0.8 to 1.2.
        return Shade(base, 1 - amount + 2 * amount * Fractal(x, y, period, 3, seed));
    });
    // Optional pores: dark round dots.
    const int pores = static_cast<int>(a.Number(4, 0));
    // A small linear congruential generator, so that the same seed puts the pores in the same
    // places everywhere. Each pore takes three draws in the order x, y, radius; another draw in
    // between would move all later pores. They come after Paint, which overwrites every pixel.
    uint32_t state = seed;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int i = 0; i < pores; ++i) {
        const float px = static_cast<float>(next() % static_cast<uint32_t>(c.Width()));
        const float py = static_cast<float>(next() % static_cast<uint32_t>(c.Height()));
        // Radii run from 1.0 to 3.9 pixels in steps of 0.1.
        const float r = 1.0f + static_cast<float>(next() % 30) / 10.0f;
        c.Circle(px, py, r, Shade(base, 0.55f));
    }
}

void PaintStripes(Canvas& c, const RecipeArgs& a) {
    // Twisted strands (rope, fuze cord, belts): diagonal bands with fibre noise.
    const Rgba light = a.Colour(0), dark = a.Colour(1);
    const float count = a.Number(2, 4);
    const uint32_t seed = Seed(a, 3);
    c.Paint([&](float x, float y) {
        // The phase depends on x + y, which makes the bands diagonal. The count must be a whole
        // number for them to meet at the texture's edges.
        const float band = 0.5f + 0.5f * std::sin((x + y) * count * 2 * kPi);
        const float fibre = Fractal(x, y, 32, 2, seed);
        return Mix(dark, light, Clamp01(band * 0.8f + fibre * 0.35f));
    });
}

void PaintBrick(Canvas& c, const RecipeArgs& a) {
    const Rgba brick = a.Colour(0), mortar = a.Colour(1);
    const uint32_t seed = Seed(a, 2);
    const int rows = 8, columns = 4;
    c.Paint([&](float x, float y) {
        const int row = static_cast<int>(y * rows);
        // Odd rows move by half a brick, 0.125 of the width. The row count is even, so the bond
        // also continues from the bottom row to the top one.
        const float shift = (row % 2) * 0.5f / columns;
        const float bx = x + shift - std::floor(x + shift);
        const int column = static_cast<int>(bx * columns);
        const float fx = bx * columns - column, fy = y * rows - row;
        // Pixels to the nearest side of the brick, measured separately along each axis because a
        // brick is wider than it is high: 64 by 32 on a 256 by 256 canvas.
        const float edge = std::min({fx * c.Width() / columns, (1 - fx) * c.Width() / columns,
                                     fy * c.Height() / rows, (1 - fy) * c.Height() / rows});
        // Sampled at the brick's centre, so that one brick has one tone; the finer noise below
        // varies it within the brick.
        const float tone = ValueNoise((column + 0.5f) / columns, (row + 0.5f) / rows, 16, seed);
        Rgba colour = Shade(brick, 0.8f + 0.35f * tone);
        colour = Shade(colour, 0.85f + 0.3f * Fractal(x, y, 32, 2, seed + 9));
        if (edge < 3.5f) {
            // Up to 2 pixels from the side is pure mortar, 3.5 is pure brick, and 2.75 is an even
            // mix, which softens the joint.
            const float t = Clamp01((edge - 2.0f) / 1.5f);
            colour = Mix(Shade(mortar, 0.9f + 0.2f * Fractal(x, y, 64, 1, seed)), colour, t);
        }
        return colour;
    });
}

void PaintTiles(Canvas& c, const RecipeArgs& a) {
    const Rgba tile = a.Colour(0), grout = a.Colour(1);
    const int count = static_cast<int>(a.Number(2, 8));
    const uint32_t seed = Seed(a, 3);
    c.Paint([&](float x, float y) {
        const float fx = x * count - std::floor(x * count), fy = y * count - std::floor(y * count);
        // Distance to the nearest tile edge in pixels. The grout is pure up to 1.2 and has faded
        // into the tile at 2.5.
        const float edge = std::min({fx, 1 - fx, fy, 1 - fy}) * c.Width() / count;
        // A soft glaze: lighter towards the top left of each tile.
        Rgba colour = Shade(
            tile, 0.93f + 0.1f * (1 - fx * 0.5f - fy * 0.5f) + 0.04f * Fractal(x, y, 16, 2, seed));
        if (edge < 2.5f) {
            colour = Mix(grout, colour, Clamp01((edge - 1.2f) / 1.3f));
        }
        return colour;
    });
}

void PaintGraphPaper(Canvas& c, const RecipeArgs& a) {
    const Rgba paper = a.Colour(0), ink = a.Colour(1);
    const int fine = static_cast<int>(a.Number(2, 32));
    c.Paint([&](float x, float y) {
        Rgba colour = Shade(paper, 0.96f + 0.05f * Fractal(x, y, 16, 3, 3));
        // True within width pixels of one of count evenly spaced lines, on either side. With 256
        // pixels and 32 lines the spacing is 8, and the pixel centres 0.5 to the left and right of
        // a line pass at 0.6, so it is two pixels wide.
        auto line = [&](float v, int count, float width) {
            const float f = v * count - std::floor(v * count);
            return std::min(f, 1 - f) * c.Width() / count < width;
        };
        if (line(x, fine, 0.6f) || line(y, fine, 0.6f)) {
            colour = Mix(colour, ink, 0.35f);
        }
        // Every fourth line is heavier, so the fine count should be a multiple of 4 for both grids
        // to coincide. It is laid over the fine ink: 0.35 and then 0.6 make 0.74 ink in total.
        if (line(x, fine / 4, 0.9f) || line(y, fine / 4, 0.9f)) {
            colour = Mix(colour, ink, 0.6f);
        }
        return colour;
    });
}

void PaintWallpaper(Canvas& c, const RecipeArgs& a) {
    const Rgba ground = a.Colour(0), motif = a.Colour(1);
    const int count = static_cast<int>(a.Number(2, 4));
    c.Paint([&](float x, float y) {
        // Stripes with a small diamond-and-dot motif between them.
        const float fx = x * count - std::floor(x * count), fy = y * count - std::floor(y * count);
        Rgba colour = Shade(ground, 0.97f + 0.04f * Fractal(x, y, 32, 2, 4));
        if (std::fabs(fx - 0.5f) < 0.035f) {
            colour = Mix(colour, motif, 0.55f);
        }
        // The sum of both distances gives a diamond. It is centred on the cell's side border, so
        // each cell paints two halves, which the neighbouring cells complete.
        const float diamond = std::fabs(fx) + std::fabs(fy - 0.5f);
        const float diamond2 = std::fabs(1 - fx) + std::fabs(fy - 0.5f);
        if (std::min(diamond, diamond2) < 0.12f) {
            colour = Mix(colour, motif, 0.75f);
        }
        // The dot sits on the stripe at the top and bottom borders of the cell, again as two
        // halves that meet across cells.
        const float dot = std::hypot(fx - 0.5f, fy - 0.0f);
        const float dot2 = std::hypot(fx - 0.5f, fy - 1.0f);
        if (std::min(dot, dot2) < 0.06f) {
            colour = Mix(colour, motif, 0.8f);
        }
        return colour;
    });
}

void PaintPlates(Canvas& c, const RecipeArgs& a) {
    const Rgba metal = a.Colour(0);
    const uint32_t seed = Seed(a, 1);
    const int count = 2;
    c.Paint([&](float x, float y) {
        const float fx = x * count - std::floor(x * count), fy = y * count - std::floor(y * count);
        const float brushed =
            ValueNoise(x * 0.05f, y, 128, seed) * 0.6f + Fractal(x, y, 8, 2, seed) * 0.4f;
        Rgba colour = Shade(metal, 0.8f + 0.3f * brushed);
        const float edge = std::min({fx, 1 - fx, fy, 1 - fy}) * c.Width() / count;
        if (edge < 3) {
            // The outer 1.5 pixels are a dark gap and the next 1.5 a bright bevel, which makes the
            // plates look raised.
            colour = Shade(colour, edge < 1.5f ? 0.5f : 1.25f);
        }
        return colour;
    });
    const float cell = static_cast<float>(c.Width()) / count;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            for (const float u : {0.08f, 0.92f}) {
                for (const float v : {0.08f, 0.92f}) {
                    const float px = (i + u) * cell, py = (j + v) * cell;
                    // The shadow, one pixel down and right, must be drawn before the rivet head
                    // that covers most of it.
                    c.Circle(px + 1, py + 1, 5, Shade(metal, 0.4f));
                    c.Circle(px, py, 5, Shade(metal, 1.2f));
                }
            }
        }
    }
}

namespace {

// Cast concrete (pores and the joints of its formwork boards) or split slate (thin dark
// layers, slightly wavy, with lighter cleavage faces).
void PaintStoneFinish(Canvas& c, Rgba base, Rgba second, uint32_t seed, bool slate) {
    const float h = static_cast<float>(c.Height());
    c.Paint([&](float x, float y) {
        if (slate) {
            const float warp = Fractal(x, y, 4, 3, seed) * 0.6f;
            // There are 24 layers over the height, and the warp bends them by up to about 1.15
            // layers. The first 12 percent of each is the dark split line.
            const float layer = std::fmod((y + warp * 0.08f) * 24, 1.0f);
            // Multiplying y by a whole number flattens the faces and still lets the noise wrap at
            // the edges.
            const float faces = Fractal(x, y * 3, 4, 3, seed + 2);
            Rgba colour = Mix(base, second, Clamp01(faces * 1.4f - 0.2f));
            colour =
                Shade(colour, layer < 0.12f ? 0.7f : 0.95f + 0.1f * Fractal(x, y, 64, 2, seed));
            return colour;
        }
        const float n = Fractal(x, y, 16, 4, seed);
        const float fine = Fractal(x, y, 96, 2, seed + 1);
        Rgba colour = Mix(base, second, Clamp01(n * 0.9f + fine * 0.3f - 0.2f));
        // Board joints every quarter of the height.
        const float joint = std::fmod(y * 4, 1.0f) * h / 4;
        if (joint < 1.5f) {
            colour = Shade(colour, 0.8f);
        }
        return colour;
    });
    // Slate has no pores, so the drawing ends here.
    if (slate) {
        return;
    }
    uint32_t state = seed;
    // One pore for every 900 pixels keeps the density equal at all sizes: 256 by 256 gives 72.
    for (int i = 0; i < c.Width() * c.Height() / 900; ++i) {
        state = state * 1103515245u + 12345u;
        const float px = static_cast<float>((state >> 16) % static_cast<uint32_t>(c.Width()));
        state = state * 1103515245u + 12345u;
        const float py = static_cast<float>((state >> 16) % static_cast<uint32_t>(c.Height()));
        // The radius, 0.8 to 2.7 pixels, reuses other bits of the draw made for py instead of
        // advancing the generator.
        c.Circle(px, py, 0.8f + static_cast<float>((state >> 8) % 20) / 10.0f, Shade(base, 0.6f));
    }
}

}  // namespace

void PaintStone(Canvas& c, const RecipeArgs& a) {
    // Granite (speckled) or sandstone (layered), by the fourth word.
    const Rgba base = a.Colour(0), second = a.Colour(1);
    const uint32_t seed = Seed(a, 2);
    const std::string finish = a.Text(3);
    const bool layered = finish == "layered";
    // These two words go to the shared finish, with "schist" choosing its slate branch. Any word
    // other than these and "layered", or none, gives the speckled stone.
    if (finish == "concrete" || finish == "schist") {
        PaintStoneFinish(c, base, second, seed, finish == "schist");
        return;
    }
    c.Paint([&](float x, float y) {
        if (layered) {
            const float warp = Fractal(x, y, 4, 3, seed);
            // Six whole waves over the height keep the layers tileable; the warp shifts them by up
            // to one and a half waves.
            const float layers = 0.5f + 0.5f * std::sin((y * 6 + warp * 1.5f) * 2 * kPi);
            const float grain = Fractal(x, y, 64, 2, seed + 1);
            // Blocks of stone with joints.
            const int rows = 4;
            const int row = static_cast<int>(y * rows);
            const float shift = (row % 2) * 0.5f;
            // Two blocks a row, with odd rows moved by half a block; subtracting the floor wraps
            // the shifted block around the side edge.
            const float bx = x * 2 + shift - std::floor(x * 2 + shift);
            const float fy = y * rows - row;
            Rgba colour = Mix(base, second, Clamp01(layers * 0.5f + grain * 0.5f));
            const float edge = std::min({bx, 1 - bx}) * c.Width() / 2;
            const float edgeY = std::min(fy, 1 - fy) * c.Height() / rows;
            if (std::min(edge, edgeY) < 2.5f) {
                colour = Shade(colour, 0.7f);
            }
            return colour;
        }
        const float n = Fractal(x, y, 32, 4, seed);
        // Stretches the contrast: noise up to 0.3 is pure base, 0.925 and above is pure second
        // colour.
        Rgba colour = Mix(base, second, Clamp01((n - 0.3f) * 1.6f));
        const float fleck = ValueNoise(x, y, 256, seed + 2);
        // The extremes of a fine noise become separate grains, dark above 0.86 and whitish below
        // 0.1.
        if (fleck > 0.86f) {
            colour = Shade(colour, 0.45f);
        } else if (fleck < 0.1f) {
            colour = Mix(colour, {1, 1, 1, 1}, 0.5f);
        }
        return colour;
    });
}

void PaintCork(Canvas& c, const RecipeArgs& a) {
    const Rgba base = a.Colour(0);
    const uint32_t seed = Seed(a, 1);
    c.Paint([&](float x, float y) {
        // The weights add up to 1, so the brightness runs from 0.7 to 1.25 before the sparse dark
        // crumbs replace it.
        const float grain = ValueNoise(x, y, 96, seed) * 0.5f +
                            ValueNoise(x, y, 192, seed + 1) * 0.3f +
                            Fractal(x, y, 8, 2, seed + 2) * 0.2f;
        Rgba colour = Shade(base, 0.7f + 0.55f * grain);
        if (ValueNoise(x, y, 160, seed + 3) > 0.88f) {
            colour = Shade(base, 0.45f);
        }
        return colour;
    });
}

void PaintPalette(Canvas& c, const RecipeArgs& a) {
    // A ground colour and rectangles "x0 y0 x1 y1 #colour" in 0..1 coordinates, with a little
    // noise so that lit surfaces do not look flat.
    c.Fill(a.Colour(0));
    // Word 0 is the ground, so groups of five start at word 1. Later rectangles cover earlier
    // ones, and edges that fall between pixels come out soft.
    for (size_t i = 1; i + 4 < a.words.size() + 1; i += 5) {
        const float x0 = a.Number(i) * c.Width(), y0 = a.Number(i + 1) * c.Height();
        const float x1 = a.Number(i + 2) * c.Width(), y1 = a.Number(i + 3) * c.Height();
        c.Rect(x0, y0, x1, y1, a.Colour(i + 4));
    }
    // The noise pass reads from a copy, so that what it reads stays unchanged while Paint
    // overwrites c. Pixel centres truncate back to their own pixel, so nothing shifts.
    Canvas copy = c;
    c.Paint([&](float x, float y) {
        const Rgba p = copy.Get(static_cast<int>(x * c.Width()), static_cast<int>(y * c.Height()));
        return Shade(p, 0.94f + 0.1f * Fractal(x, y, 16, 2, 11));
    });
}
