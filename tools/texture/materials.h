#pragma once

// The texture generator's recipes, by kind. Each paints a whole canvas from its arguments:
// numbers, colours ("#rrggbb") and texts as the recipe line gave them.
//
// Art direction: a warm wooden laboratory, brass and steel, paper notes in ink. Tiling
// materials tile seamlessly; pictures drawn additively lie on black.

#include <string>
#include <vector>

#include "tools/texture/canvas.h"

struct RecipeArgs {
    std::vector<std::string> words;
    float Number(size_t i, float fallback = 0) const;
    Rgba Colour(size_t i, Rgba fallback = {}) const;
    std::string Text(size_t i) const;
};

// The fonts the recipes letter with.
struct RecipeFonts {
    Font sans, sansBold, serif, serifItalic;
};

// Tiling materials (materials.cpp).
void PaintWood(Canvas& c, const RecipeArgs& a);
void PaintBrushedMetal(Canvas& c, const RecipeArgs& a);
void PaintSpeckle(Canvas& c, const RecipeArgs& a);
void PaintBrick(Canvas& c, const RecipeArgs& a);
void PaintTiles(Canvas& c, const RecipeArgs& a);
void PaintGraphPaper(Canvas& c, const RecipeArgs& a);
void PaintWallpaper(Canvas& c, const RecipeArgs& a);
void PaintPlates(Canvas& c, const RecipeArgs& a);
void PaintStone(Canvas& c, const RecipeArgs& a);
void PaintCork(Canvas& c, const RecipeArgs& a);
void PaintStripes(Canvas& c, const RecipeArgs& a);
void PaintPalette(Canvas& c, const RecipeArgs& a);

// Pictures with lettering and icons (pictures.cpp).
void PaintNote(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintButton(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintIcon(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintPlate(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintBoard(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintCertificate(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintDigits(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintLoading(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintGearPicture(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintLogo(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintEye(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);
void PaintDial(Canvas& c, const RecipeArgs& a, const RecipeFonts& f);

// The window skin and the effect sprites (skin.cpp).
void PaintSkin(Canvas& c, const RecipeArgs& a);
void PaintPointer(Canvas& c, const RecipeArgs& a);
void PaintEffect(Canvas& c, const RecipeArgs& a);

// Helpers the recipes share.
void DrawGear(Canvas& c, float cx, float cy, float root, float tip, int teeth, float hole,
              Rgba colour, float turn);
void PaintWoodInto(Canvas& c, Rgba base, Rgba dark, uint32_t seed, float grainScale);
