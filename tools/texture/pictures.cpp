// Pictures with lettering and icons: notes, buttons, plates, the certificate, the digit strip,
// the loading screen and the logo.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "tools/texture/materials.h"

namespace {

// Paints finished pictures straight into the caller's canvas, back to front: a ground, then edge
// shading or shapes, then lettering, so later calls cover earlier ones and their order matters.
// Recipe words choose colours, texts and icon names, while DrawIcon and DrawGear supply shapes to
// several recipes. Sizes are mostly fractions of the canvas, with a few line widths and offsets in
// plain pixels. Buttons, icons, the gear, the loading screen, the logo, the eye and the dial take
// the width for both axes and so need a square canvas. Angles are in radians with y pointing down:
// growing angles turn clockwise and -pi/2 points up. Nothing but constants is shared between
// calls.
constexpr float kPi = 3.14159265358979f;

const Rgba kInk = Hex(0x1c2a4a);
const Rgba kBrass = Hex(0xc9a54a);
const Rgba kBrassDark = Hex(0x7a5a1e);
const Rgba kWhite = {1, 1, 1, 1};
const Rgba kBlack = {0, 0, 0, 1};

// Multiplies the tone by a broad fractal pattern plus a weaker, finer one for fibres. The second
// pattern takes seed + 1 so that it does not repeat the first, and the same seed is meant to give
// the same sheet.
void Paper(Canvas& c, Rgba tone, uint32_t seed) {
    c.Paint([&](float x, float y) {
        const float n = Fractal(x, y, 8, 4, seed);
        const float fibres = ValueNoise(x, y, 128, seed + 1);
        return Shade(tone, 0.9f + 0.1f * n + 0.03f * fibres);
    });
}

// The head goes beyond (x1, y1), so the arrow is longer than the two points suggest: its tip lies
// 2.6 w past the end. With w = 10 that is 26 units. Callers must leave that room.
void Arrow(Canvas& c, float x0, float y0, float x1, float y1, float w, Rgba colour) {
    c.Line(x0, y0, x1, y1, w, colour);
    const float a = std::atan2(y1 - y0, x1 - x0);
    const float h = w * 2.6f;
    // The back corners sit 2.3 radians (about 132 degrees) either side of the direction, which
    // puts them behind the shaft's end by about 0.67 h and out to the sides by about 0.75 h. The
    // head therefore overlaps the shaft and leaves no gap.
    c.Polygon(
        {x1 + std::cos(a) * h, y1 + std::sin(a) * h, x1 + std::cos(a + 2.3f) * h,
         y1 + std::sin(a + 2.3f) * h, x1 + std::cos(a - 2.3f) * h, y1 + std::sin(a - 2.3f) * h},
        colour);
}

// An arc with an arrowhead at its end; clockwise when a1 > a0 (y points down on screen).
void ArcArrow(Canvas& c, float cx, float cy, float r, float a0, float a1, float w, Rgba colour) {
    // The arc stops at a1 and the head continues from there along the tangent, so the whole arrow
    // covers slightly more than the angle from a0 to a1.
    c.Arc(cx, cy, r, a0, a1, w, colour);
    const float dir = a1 > a0 ? 1.0f : -1.0f;
    const float ex = cx + std::cos(a1) * r, ey = cy + std::sin(a1) * r;
    // (-sin, cos) is the direction of travel for a growing angle; dir turns it round when the arc
    // runs backwards, so the head points the way the arc was drawn. The head's base corners use
    // the same vector turned by a right angle.
    const float tx = -std::sin(a1) * dir, ty = std::cos(a1) * dir;  // tangent
    const float h = w * 2.4f;
    c.Polygon({ex + tx * h, ey + ty * h, ex - ty * h * 0.8f, ey + tx * h * 0.8f, ex + ty * h * 0.8f,
               ey - tx * h * 0.8f},
              colour);
}

// Passes 0 as DrawGear's hole because that one is painted in opaque black; the centre is drawn
// here instead, in the colour the caller wants to show through.
void Cog(Canvas& c, float cx, float cy, float r, Rgba colour, Rgba hole) {
    DrawGear(c, cx, cy, r * 0.78f, r, 8, 0, colour, 0);
    c.Circle(cx, cy, r * 0.35f, hole);
}

// The body stays put and only the shackle moves. When open it rises by 0.25 s and shifts right by
// 0.25 s, so its right leg stands at cx + 0.55 s, just outside the body's edge at cx + 0.5 s.
void Padlock(Canvas& c, float cx, float cy, float s, Rgba colour, bool open) {
    c.RoundRect(cx - s * 0.5f, cy - s * 0.05f, cx + s * 0.5f, cy + s * 0.6f, s * 0.08f, colour);
    const float lift = open ? s * 0.25f : 0;
    // From pi to 2 pi is the upper half of the circle, because y points down. The legs below join
    // its two ends, 0.3 s either side of its centre, to the top of the body; closed, there is no
    // lift and they have no length.
    c.Arc(cx + (open ? s * 0.25f : 0), cy - s * 0.05f - lift, s * 0.3f, kPi, 2 * kPi, s * 0.12f,
          colour);
    if (!open || true) {
        c.Line(cx - s * 0.3f + (open ? s * 0.25f : 0), cy - s * 0.05f - lift,
               cx - s * 0.3f + (open ? s * 0.25f : 0), cy - s * 0.05f, s * 0.12f, colour);
    }
    c.Line(cx + s * 0.3f + (open ? s * 0.25f : 0), cy - s * 0.05f - lift,
           cx + s * 0.3f + (open ? s * 0.25f : 0), cy - s * 0.05f, s * 0.12f, colour);
}

// The cloth's edge starts at cx - 0.33 s, inside the pole's thickness around cx - 0.35 s, so no
// background shows between them.
void Flag(Canvas& c, float cx, float cy, float s, Rgba pole, Rgba cloth) {
    c.Line(cx - s * 0.35f, cy - s * 0.5f, cx - s * 0.35f, cy + s * 0.55f, s * 0.09f, pole);
    c.Polygon({cx - s * 0.33f, cy - s * 0.5f, cx + s * 0.45f, cy - s * 0.3f, cx - s * 0.33f,
               cy - s * 0.08f},
              cloth);
}

}  // namespace

// One of the icons by name, centred at (cx, cy) in a box of size s.
void DrawIcon(Canvas& c, const std::string& name, float cx, float cy, float s, Rgba colour,
              Rgba hole, const RecipeFonts& f) {
    // Stroke widths derive from s, so an icon keeps its proportions at any size. `hole` is the
    // colour of cut-out details and should match what lies behind the icon. A name that matches no
    // branch draws nothing and reports nothing. This function is not declared in materials.h, so
    // it must stand before PaintButton and PaintIcon.
    const float w = s * 0.11f;
    if (name == "clear" || name == "delete") {
        c.Line(cx - s * 0.3f, cy - s * 0.3f, cx + s * 0.3f, cy + s * 0.3f, w * 1.2f, colour);
        c.Line(cx + s * 0.3f, cy - s * 0.3f, cx - s * 0.3f, cy + s * 0.3f, w * 1.2f, colour);
    } else if (name == "load") {
        c.RoundRect(cx - s * 0.38f, cy - s * 0.1f, cx + s * 0.38f, cy + s * 0.36f, s * 0.04f,
                    colour);
        c.RoundRect(cx - s * 0.38f, cy - s * 0.2f, cx - s * 0.05f, cy, s * 0.04f, colour);
        // Drawn last and in the hole colour, so that the arrow reads as cut out of the folder
        // rather than lying on it.
        Arrow(c, cx, cy + s * 0.18f, cx, cy - s * 0.28f, w * 0.8f, hole);
    } else if (name == "save") {
        c.RoundRect(cx - s * 0.36f, cy - s * 0.36f, cx + s * 0.36f, cy + s * 0.36f, s * 0.05f,
                    colour);
        c.Rect(cx - s * 0.2f, cy - s * 0.36f, cx + s * 0.2f, cy - s * 0.1f, hole);
        c.Rect(cx - s * 0.24f, cy + s * 0.04f, cx + s * 0.24f, cy + s * 0.3f, hole);
    } else if (name == "options") {
        Cog(c, cx, cy, s * 0.38f, colour, hole);
    } else if (name == "rename") {
        c.Text(f.serifItalic, "Ab", cx, cy + s * 0.22f, s * 0.7f, colour, TextAlign::kCentre);
    } else if (name == "level_properties") {
        c.RoundRect(cx - s * 0.3f, cy - s * 0.38f, cx + s * 0.3f, cy + s * 0.38f, s * 0.05f,
                    colour);
        // The lines fall at -0.2, -0.06, 0.08 and 0.22 s from the centre, all within the sheet's
        // half height of 0.38 s. A fifth would land at 0.36 s, almost on its edge.
        for (int i = 0; i < 4; ++i) {
            const float y = cy - s * 0.2f + i * s * 0.14f;
            c.Line(cx - s * 0.18f, y, cx + s * 0.18f, y, w * 0.5f, hole);
        }
    } else if (name == "exit") {
        c.Rect(cx - s * 0.34f, cy - s * 0.38f, cx + s * 0.02f, cy + s * 0.38f, colour);
        c.Rect(cx - s * 0.26f, cy - s * 0.3f, cx - s * 0.06f, cy + s * 0.3f, hole);
        Arrow(c, cx - s * 0.1f, cy, cx + s * 0.28f, cy, w, colour);
    } else if (name == "reset" || name == "turn_cc") {
        // Three quarters of a turn backwards, from 0.2 pi to -1.3 pi. It is the left-right mirror
        // image of turn_cw below (each angle t becomes pi - t), so change both together to keep
        // the pair matched.
        ArcArrow(c, cx, cy, s * 0.28f, 0.2f * kPi, -1.3f * kPi, w, colour);
    } else if (name == "turn_cw") {
        ArcArrow(c, cx, cy, s * 0.28f, 0.8f * kPi, 2.3f * kPi, w, colour);
    } else if (name == "instructions") {
        c.Text(f.serif, "?", cx, cy + s * 0.3f, s * 0.9f, colour, TextAlign::kCentre);
    } else if (name == "scroll") {
        c.Polygon(
            {cx, cy - s * 0.34f, cx + s * 0.34f, cy + s * 0.24f, cx - s * 0.34f, cy + s * 0.24f},
            colour);
    } else if (name == "flip") {
        c.Polygon({cx - s * 0.06f, cy - s * 0.3f, cx - s * 0.06f, cy + s * 0.3f, cx - s * 0.38f,
                   cy + s * 0.3f},
                  colour);
        // The right half is darker, which tells the mirrored copy from the original; otherwise the
        // two triangles are exact mirror images about cx.
        c.Polygon({cx + s * 0.06f, cy - s * 0.3f, cx + s * 0.06f, cy + s * 0.3f, cx + s * 0.38f,
                   cy + s * 0.3f},
                  Shade(colour, 0.6f));
    } else if (name == "lock") {
        Padlock(c, cx, cy, s * 0.6f, colour, false);
    } else if (name == "unlock") {
        Padlock(c, cx, cy, s * 0.6f, colour, true);
    } else if (name == "goal") {
        Flag(c, cx, cy, s * 0.8f, colour, Hex(0xd8362a));
    } else if (name == "target") {
        c.Ring(cx, cy, s * 0.28f, w * 0.8f, colour);
        c.Circle(cx, cy, s * 0.08f, colour);
        c.Line(cx - s * 0.42f, cy, cx - s * 0.16f, cy, w * 0.7f, colour);
        c.Line(cx + s * 0.16f, cy, cx + s * 0.42f, cy, w * 0.7f, colour);
        c.Line(cx, cy - s * 0.42f, cx, cy - s * 0.16f, w * 0.7f, colour);
        c.Line(cx, cy + s * 0.16f, cx, cy + s * 0.42f, w * 0.7f, colour);
    } else if (name == "on_off") {
        // Sweeps 1.64 pi through the bottom, leaving a gap of 0.36 pi centred on the top, where
        // the upright stroke passes through.
        c.Arc(cx, cy + s * 0.03f, s * 0.28f, -0.32f * kPi, 1.32f * kPi, w, colour);
        c.Line(cx, cy - s * 0.36f, cx, cy, w, colour);
    } else if (name == "stretch_1" || name == "stretch_2") {
        const bool second = name == "stretch_2";
        // Each arrow starts at the centre and its head ends at 0.32 s + 2.6 * 0.11 s, about 0.61 s
        // away, which is beyond half of s. PaintIcon's s of 0.8 w puts that at about 0.485 w,
        // still inside the canvas.
        Arrow(c, cx, cy, cx + s * 0.32f, cy, w, colour);
        Arrow(c, cx, cy, cx - s * 0.32f, cy, w, colour);
        if (second) {
            Arrow(c, cx, cy, cx, cy - s * 0.32f, w, colour);
            Arrow(c, cx, cy, cx, cy + s * 0.32f, w, colour);
        }
    }
}

void PaintNote(Canvas& c, const RecipeArgs& a, const RecipeFonts& f) {
    // words: paper colour, seed, label line 1, [line 2]
    Paper(c, a.Colour(0), static_cast<uint32_t>(a.Number(1, 1)));
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    // Faint ruled lines and a red margin, as on a page torn from a notebook.
    for (float y = h * 0.3f; y < h * 0.95f; y += h * 0.13f) {
        c.Line(w * 0.04f, y, w * 0.96f, y, 1.2f, {0.45f, 0.55f, 0.8f, 0.35f});
    }
    c.Line(w * 0.12f, 0, w * 0.12f, h, 1.4f, {0.8f, 0.25f, 0.25f, 0.45f});
    // Comes after the rules and the margin so that the edge shading falls on them as well as on
    // the paper.
    c.Vignette(w * 0.08f, -0.18f);
    // The note's aspect on the model is 0.8 : 0.56; the texture is square.
    const float squeeze = 1.0f / 1.43f;
    const std::string line2 = a.Text(3);
    // Two lines start smaller so that both fit in the height. The final size is shared, so the
    // lines always match.
    float size = h * (line2.empty() ? 0.3f : 0.25f);
    // Shrunk to fit the paper when a line is long.
    for (const std::string& text : {a.Text(2), line2}) {
        // Measured at the current size, which the first line may already have reduced, so the
        // second can only shrink it further and the result suits both. On a canvas 500 wide the
        // limit is 400: a line measuring 500 at size 125 brings the size to 100.
        const float width = c.TextWidth(f.serifItalic, text, size) * squeeze;
        if (width > w * 0.8f) {
            size *= w * 0.8f / width;
        }
    }
    const float y0 = line2.empty() ? h * 0.64f : h * 0.5f;
    // 0.54 w is the middle between the red margin at 0.12 w and the end of the rules at 0.96 w. At
    // its greatest width of 0.8 w the text runs from 0.14 w to 0.94 w and stays clear of the
    // margin.
    c.Text(f.serifItalic, a.Text(2), w * 0.54f, y0, size, kInk, TextAlign::kCentre, squeeze);
    if (!line2.empty()) {
        c.Text(f.serifItalic, line2, w * 0.54f, y0 + size * 1.05f, size, kInk, TextAlign::kCentre,
               squeeze);
    }
    // The pin's colour at the top right corner texel, where the pin model samples it.
    c.Rect(w * 0.94f, 0, w, h * 0.06f, Hex(0xc8281e));
}

void PaintButton(Canvas& c, const RecipeArgs& a, const RecipeFonts& f) {
    // words: enamel colour, icon name. A brass ring edge (its colour also at the left edge texel
    // the bezel samples), an enamel face, a white icon.
    const float w = static_cast<float>(c.Width());
    const Rgba enamel = a.Colour(0);
    c.Fill(kBrass);
    c.Paint([&](float x, float y) {
        // Distance from the centre, scaled so that 1 is the middle of an edge; the corners reach
        // about 1.41. The limit of 0.8 below is thus a radius of 0.4 w, the same as the dark ring
        // drawn afterwards over the seam. Move one and the other must follow.
        const float d = std::hypot(x - 0.5f, y - 0.5f) * 2;
        // Light from the upper left: 1.35 at the top left corner, 1 at the centre, 0.65 at the
        // bottom right.
        const float light = 1.0f - 0.35f * (x + y - 1);
        if (d > 0.8f) {
            return Shade(kBrass, 0.85f + 0.25f * light);
        }
        // Falls from 1.1 at the centre to about 0.88 at the enamel's edge, which makes the flat
        // face look domed. The next line adds a slight brightening towards the top.
        const float dome = 1.1f - 0.35f * d * d;
        return Shade(enamel, dome * (0.95f + 0.1f * (1 - y)));
    });
    c.Ring(w / 2, w / 2, w * 0.4f, w * 0.025f, kBrassDark);
    // Cut-outs get the enamel's own colour, slightly darkened to sit with the shaded face, so they
    // look like openings in the white icon.
    DrawIcon(c, a.Text(1), w / 2, w / 2, w * 0.56f, {0.98f, 0.96f, 0.9f, 1}, Shade(enamel, 0.9f),
             f);
}

void PaintIcon(Canvas& c, const RecipeArgs& a, const RecipeFonts& f) {
    // words: icon name, colour, [plate]. On transparent, or on a brass disc when "plate".
    const float w = static_cast<float>(c.Width());
    c.Fill({0, 0, 0, 0});
    const Rgba colour = a.Colour(1, kWhite);
    // "plate" is compared with the first word, where an icon name would otherwise stand. It paints
    // the brass ground alone and returns, with no icon and no outline. Dark brass also fills the
    // corners, so nothing stays transparent.
    if (a.Text(0) == "plate") {
        c.Paint([&](float x, float y) {
            const float d = std::hypot(x - 0.5f, y - 0.5f) * 2;
            return Shade(d > 0.86f ? kBrassDark : kBrass, 1.15f - 0.3f * (x + y) * 0.5f - 0.2f * d);
        });
        return;
    }
    // A dark outline first, so that the icon reads on any background.
    Canvas shadow(c.Width(), c.Height());
    shadow.Fill({0, 0, 0, 0});
    // Both colours are the same here, so cut-outs are filled too and the shadow is one solid
    // silhouette, offset by 0.02 w to the right and down.
    DrawIcon(shadow, a.Text(0), w / 2 + w * 0.02f, w / 2 + w * 0.02f, w * 0.8f, {0, 0, 0, 0.6f},
             {0, 0, 0, 0.6f}, f);
    // Replaces the whole canvas, so the coloured icon must be drawn after this line or it would be
    // lost.
    c = shadow;
    DrawIcon(c, a.Text(0), w / 2, w / 2, w * 0.8f, colour, {0, 0, 0, 0}, f);
}

void PaintPlate(Canvas& c, const RecipeArgs& a, const RecipeFonts& f) {
    // words: material (wood|steel|brass), text, text colour, aspect of the model face (w / h),
    // and the lettering's middle as a fraction of the height (0.5 when left out)
    const std::string material = a.Text(0);
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    if (material == "wood") {
        PaintWoodInto(c, Hex(0xc89a5e), Hex(0x7a4f28), 7, 1);
    } else {
        // Any material other than "wood" or "brass" comes out as steel.
        const Rgba base = material == "brass" ? kBrass : Hex(0xa9aeb5);
        c.Paint([&](float x, float y) {
            return Shade(base, 0.85f + 0.2f * ValueNoiseXY(x, y, 4, 128, 5) + 0.15f * (1 - y));
        });
    }
    c.Vignette(std::min(w, h) * 0.08f, -0.35f);
    const float aspect = a.Number(3, 1);
    // How much the model's face stretches the picture sideways. A 512 by 256 canvas on a face of
    // aspect 4 gives 0.5 * 4 = 2, so letters are drawn at half width to look right. The aspect
    // must not be 0, since the widths below are divided by this.
    const float squeeze = (h / w) * aspect;
    const std::string text = a.Text(1);
    const float middle = a.Number(4, 0.5f);
    // Lettering off the middle is smaller, so that it stays on the plate.
    float size = h * std::min(0.55f, 1.6f * (1 - middle));
    const float width = c.TextWidth(f.sansBold, text, size) / squeeze;
    // Keeps 9% of the width free at each side, so that the lettering stays inside the screws
    // centred at 5% and 95%.
    if (width > w * 0.82f) {
        size *= w * 0.82f / width;
    }
    // Engraved: a light edge under dark lettering.
    c.Text(f.sansBold, text, w / 2, h * middle + size * 0.36f + 1.5f, size, {1, 1, 1, 0.35f},
           TextAlign::kCentre, 1.0f / squeeze);
    // Must follow the light copy, which lies 1.5 pixels lower: only its lower rim may show. The
    // 0.36 size offset sets the letters' middle at h * middle, and both calls need the same one.
    c.Text(f.sansBold, text, w / 2, h * middle + size * 0.36f, size, a.Colour(2, Hex(0x2a1a0a)),
           TextAlign::kCentre, 1.0f / squeeze);
    if (material != "wood") {
        for (const float x : {w * 0.05f, w * 0.95f}) {
            c.Circle(x, h / 2, h * 0.06f, Shade(kBrassDark, 0.8f));
        }
    }
}

void PaintBoard(Canvas& c, const RecipeArgs& a, const RecipeFonts& /*f*/) {
    // The start screen's board: dark walnut with brass screws; dark enough for additive text.
    PaintWoodInto(c, a.Colour(0), a.Colour(1), 21, 0.6f);
    c.Vignette(c.Width() * 0.18f, -0.6f);
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    for (const float x : {w * 0.03f, w * 0.97f}) {
        for (const float y : {h * 0.04f, h * 0.96f}) {
            // Each screw is built in order: a shadow shifted by 1.5 pixels, the head, then the
            // slot. The slot reaches 0.008 w each way, inside the head's radius of 0.012 w.
            c.Circle(x + 1.5f, y + 1.5f, w * 0.012f, {0, 0, 0, 0.6f});
            c.Circle(x, y, w * 0.012f, kBrass);
            c.Line(x - w * 0.008f, y, x + w * 0.008f, y, 2, kBrassDark);
        }
    }
}

void PaintCertificate(Canvas& c, const RecipeArgs& a, const RecipeFonts& f) {
    Paper(c, a.Colour(0), 9);
    const float w = static_cast<float>(c.Width()), h = static_cast<float>(c.Height());
    c.Vignette(w * 0.1f, -0.2f);
    const Rgba border = Hex(0x6b4a1a);
    c.RoundRect(w * 0.04f, h * 0.04f, w * 0.96f, h * 0.96f, w * 0.02f, {0, 0, 0, 0});
    // Two frames, one inside the other. Insets are fractions of each axis, so on a canvas that is
    // not square the gap between them differs between the sides and the top.
    for (const float inset : {0.04f, 0.055f}) {
        const float x0 = w * inset, y0 = h * inset, x1 = w * (1 - inset), y1 = h * (1 - inset);
        c.Line(x0, y0, x1, y0, 3, border);
        c.Line(x1, y0, x1, y1, 3, border);
        c.Line(x1, y1, x0, y1, 3, border);
        c.Line(x0, y1, x0, y0, 3, border);
    }
    for (const float x : {w * 0.075f, w * 0.925f}) {
        for (const float y : {h * 0.075f, h * 0.925f}) {
            c.Ring(x, y, w * 0.02f, 3, border);
        }
    }
    // A gold seal at the lower right.
    const float sx = w * 0.82f, sy = h * 0.8f, sr = w * 0.07f;
    // The seal is a 20-toothed gear used as a serrated edge, with a lighter disc over it. The
    // disc's 0.72 sr is smaller than the gear's root of 0.86 sr, which leaves a darker band around
    // it.
    DrawGear(c, sx, sy, sr * 0.86f, sr, 20, 0, Hex(0xb88a2a), 0);
    c.Circle(sx, sy, sr * 0.72f, Hex(0xd9b04a));
    c.Text(f.serif, "ZOR", sx, sy + sr * 0.2f, sr * 0.6f, Hex(0x6b4a1a), TextAlign::kCentre);
}

void PaintDigits(Canvas& c, const RecipeArgs& /*a*/, const RecipeFonts& f) {
    // Ten cells across: a dark card with a white digit, split by the hinge line in the middle.
    const float cell = c.Width() / 10.0f, h = static_cast<float>(c.Height());
    c.Fill(Hex(0x1a1a1c));
    for (int d = 0; d < 10; ++d) {
        const float x0 = d * cell;
        c.RoundRect(x0 + 2, 2, x0 + cell - 2, h - 2, cell * 0.08f, Hex(0x2b2b30));
        // The lighter upper half lies over the full card, so only the lower half keeps the darker
        // tone.
        c.RoundRect(x0 + 2, 2, x0 + cell - 2, h * 0.5f, cell * 0.08f, Hex(0x35353b));
        const std::string text(1, static_cast<char>('0' + d));
        c.Text(f.sansBold, text, x0 + cell / 2, h * 0.84f, h * 0.92f, Hex(0xf4efe2),
               TextAlign::kCentre, 0.8f);
        // Drawn after the digit, since the hinge has to cut through it.
        c.Line(x0, h * 0.5f, x0 + cell, h * 0.5f, 2.5f, {0, 0, 0, 0.9f});
    }
}

// Builds one closed outline, four points to a tooth, starting at angle `turn`. The hole, when
// above 0, is painted in opaque black rather than left transparent, which suits pictures on black;
// callers wanting another centre pass 0 and draw their own. With no teeth the outline is empty.
void DrawGear(Canvas& c, float cx, float cy, float root, float tip, int teeth, float hole,
              Rgba colour, float turn) {
    std::vector<float> outline;
    for (int t = 0; t < teeth; ++t) {
        const float a = turn + 2 * kPi * t / teeth, step = 2 * kPi / teeth;
        // Fractions of one tooth's step: a rising flank to 0.18, the flat tip to 0.42, a falling
        // flank to 0.6, then the valley up to the next tooth. With 12 teeth the step is 30 degrees
        // and the points lie at 0, 5.4, 12.6 and 18 degrees.
        const float angles[4] = {a, a + step * 0.18f, a + step * 0.42f, a + step * 0.6f};
        const float radii[4] = {root, tip, tip, root};
        for (int k = 0; k < 4; ++k) {
            outline.push_back(cx + std::cos(angles[k]) * radii[k]);
            outline.push_back(cy + std::sin(angles[k]) * radii[k]);
        }
    }
    c.Polygon(outline, colour);
    if (hole > 0) {
        c.Circle(cx, cy, hole, {0, 0, 0, 1});
    }
}

void PaintGearPicture(Canvas& c, const RecipeArgs& a, const RecipeFonts& /*f*/) {
    // A gear on black: words colour, teeth.
    const float w = static_cast<float>(c.Width());
    c.Fill(kBlack);
    const Rgba colour = a.Colour(0);
    // A fraction is cut off, not rounded; 12 teeth when the word is left out.
    const int teeth = static_cast<int>(a.Number(1, 12));
    DrawGear(c, w / 2, w / 2, w * 0.38f, w * 0.47f, teeth, 0, colour, 0);
    c.Circle(w / 2, w / 2, w * 0.3f, Shade(colour, 0.8f));
    for (int s = 0; s < 5; ++s) {
        const float an = 2 * kPi * s / 5;
        // The five holes reach from 0.12 w to 0.26 w from the centre, so they stay between the hub
        // hole at 0.07 w and the inner disc's edge at 0.3 w. Black serves as the opening because
        // the picture is laid on black and added.
        c.Circle(w / 2 + std::cos(an) * w * 0.19f, w / 2 + std::sin(an) * w * 0.19f, w * 0.07f,
                 kBlack);
    }
    c.Circle(w / 2, w / 2, w * 0.07f, kBlack);
}

void PaintLoading(Canvas& c, const RecipeArgs& a, const RecipeFonts& f) {
    // A blueprint of a contraption under the title.
    const float w = static_cast<float>(c.Width());
    const Rgba paper = Hex(0x16365e), line = {0.75f, 0.86f, 1.0f, 0.85f};
    c.Paint([&](float x, float y) {
        return Shade(
            paper, 0.85f + 0.2f * Fractal(x, y, 4, 3, 2) - 0.25f * std::hypot(x - 0.5f, y - 0.5f));
    });
    // The grid comes before the machine so that the drawing lies over it, at 32 squares to the
    // width.
    for (float g = 0; g < w; g += w / 32) {
        c.Line(g, 0, g, w, 1, {0.6f, 0.75f, 1.0f, 0.12f});
        c.Line(0, g, w, g, 1, {0.6f, 0.75f, 1.0f, 0.12f});
    }
    // The machine: a ramp, a ball, a lever, gears and a bell.
    c.Line(w * 0.12f, w * 0.44f, w * 0.46f, w * 0.62f, 3, line);
    c.Ring(w * 0.16f, w * 0.4f, w * 0.035f, 3, line);
    c.Line(w * 0.46f, w * 0.66f, w * 0.72f, w * 0.58f, 3, line);
    c.Polygon({w * 0.57f, w * 0.64f, w * 0.6f, w * 0.7f, w * 0.54f, w * 0.7f}, line);
    // Each row is a centre x, a centre y and an outer radius, as fractions of the width.
    const float gears[2][3] = {{0.74f, 0.4f, 0.08f}, {0.85f, 0.5f, 0.055f}};
    for (const auto& [gx, gy, r] : gears) {
        DrawGear(c, w * gx, w * gy, w * r * 0.8f, w * r, 12, 0, line, 0);
        // Covers the gear's middle with the plain paper colour, leaving a toothed ring; it also
        // hides the grid there. The hub must come after it.
        c.Circle(w * gx, w * gy, w * r * 0.62f, paper);
        c.Circle(w * gx, w * gy, w * r * 0.15f, line);
    }
    // The upper half circle, closed by the line below it, whose ends at 0.76 w and 0.88 w are the
    // arc's own ends (0.82 w plus and minus 0.06 w).
    c.Arc(w * 0.82f, w * 0.72f, w * 0.06f, kPi, 2 * kPi, 3, line);
    c.Line(w * 0.76f, w * 0.72f, w * 0.88f, w * 0.72f, 3, line);
    // The three texts have fixed sizes and, unlike those of PaintNote, are not measured, so the
    // words given must be short enough for the width.
    c.Text(f.sansBold, a.Text(0), w / 2, w * 0.25f, w * 0.2f, {0.95f, 0.97f, 1, 1},
           TextAlign::kCentre);
    c.Text(f.serifItalic, a.Text(1), w / 2, w * 0.33f, w * 0.05f, {0.8f, 0.88f, 1, 1},
           TextAlign::kCentre);
    c.Text(f.sans, a.Text(2), w / 2, w * 0.92f, w * 0.04f, {0.8f, 0.88f, 1, 0.9f},
           TextAlign::kCentre);
}

void PaintLogo(Canvas& c, const RecipeArgs& a, const RecipeFonts& f) {
    // The project's own mark: a brass gear around the name, on transparent.
    const float w = static_cast<float>(c.Width());
    c.Fill({0, 0, 0, 0});
    DrawGear(c, w / 2, w / 2, w * 0.4f, w * 0.48f, 16, 0, kBrassDark, 0.1f);
    // Same tooth count and turn as the dark gear beneath, so the teeth line up. Being smaller and
    // shifted one pixel up and left, it leaves a dark rim that is wider at the lower right.
    DrawGear(c, w / 2 - 1, w / 2 - 1, w * 0.39f, w * 0.46f, 16, 0, kBrass, 0.1f);
    c.Circle(w / 2, w / 2, w * 0.33f, Hex(0x2a1a0a));
    c.Text(f.sansBold, a.Text(0), w / 2, w / 2 + w * 0.1f, w * 0.3f, Hex(0xf0d890),
           TextAlign::kCentre);
}

void PaintEye(Canvas& c, const RecipeArgs& a, const RecipeFonts& /*f*/) {
    // The front half of an eye ball: white, a blue iris, a pupil and a glint; the spectacle
    // rim's colour at the top left texel.
    const float w = static_cast<float>(c.Width());
    c.Fill({0.96f, 0.95f, 0.92f, 1});
    c.Circle(w / 2, w / 2, w * 0.2f, a.Colour(0, Hex(0x3a6ea5)));
    c.Circle(w / 2, w / 2, w * 0.09f, {0.05f, 0.05f, 0.05f, 1});
    // The glint's centre is about 0.08 w from the middle, so it straddles the pupil's edge at 0.09
    // w and must be drawn after both pupil and iris.
    c.Circle(w * 0.45f, w * 0.44f, w * 0.035f, {1, 1, 1, 1});
    c.Rect(0, 0, w * 0.1f, w * 0.1f, Hex(0x2a2a2a));
}

void PaintDial(Canvas& c, const RecipeArgs& a, const RecipeFonts& f) {
    // The face of the ammeter: a cream dial with a scale from 0 (upper left) to 10 (upper
    // right) round the needle's pivot at the middle, and the unit below.
    const float w = static_cast<float>(c.Width());
    const Rgba ink = a.Colour(1, Hex(0x2a2018));
    c.Paint([&](float x, float y) {
        const float r = std::hypot(x - 0.5f, y - 0.5f) * 2;
        // Beyond 0.98 of the half width the shade is 0, which blackens the rim and corners;
        // inside, the face darkens gently from 1 at the centre to about 0.88.
        return Shade(a.Colour(0, Hex(0xf1e8cf)), r > 0.98f ? 0.0f : 1.0f - 0.12f * r * r);
    });
    const float cx = w / 2, cy = w / 2, radius = w * 0.38f;
    // A quarter turn centred on straight up, so each unit takes 9 degrees: 0 at -135, 5 at -90 and
    // 10 at -45. A needle turned over this face has to use the same range to read true.
    const float from = -0.75f * kPi, to = -0.25f * kPi;
    c.Arc(cx, cy, radius, from, to, w * 0.012f, ink);
    // The red band starts at 0.8 of the sweep, which is 8 on the scale. It lies just inside the
    // scale line, and the ticks drawn afterwards cross it in ink.
    c.Arc(cx, cy, radius - w * 0.025f, from + 0.8f * (to - from), to, w * 0.03f, Hex(0xb8281e));
    for (int v = 0; v <= 10; ++v) {
        const float angle = from + (to - from) * static_cast<float>(v) / 10;
        // 0, 5 and 10 get long ticks and, below, a number. The others get short ticks only.
        const float inner = radius - (v % 5 == 0 ? w * 0.07f : w * 0.04f);
        c.Line(cx + std::cos(angle) * inner, cy + std::sin(angle) * inner,
               cx + std::cos(angle) * radius, cy + std::sin(angle) * radius, w * 0.012f, ink);
        if (v % 5 == 0) {
            const float at = radius + w * 0.07f;
            // Numbers sit outside the scale along the tick's own direction; the extra 0.03 w
            // downwards brings their middle, about a third of the letter size, onto that point.
            c.Text(f.sansBold, std::to_string(v), cx + std::cos(angle) * at,
                   cy + std::sin(angle) * at + w * 0.03f, w * 0.09f, ink, TextAlign::kCentre);
        }
    }
    c.Text(f.serifItalic, "A", cx, cy + w * 0.3f, w * 0.16f, ink, TextAlign::kCentre);
}
