// fontbuild: makes a bitmap font (a texture and its glyph metrics) from a TrueType font for all
// 256 Windows-1252 codes.
//
//   fontbuild FONT.ttf PIXEL_HEIGHT TEXTURE_SIZE TEXTURE.tga|TEXTURE.png METRICS.fnt [HALO]
//
// HALO (texels, 0 to 4, default 0) gives the glyphs a dark rim in alpha, so that pale text drawn
// with source alpha stays readable on a pale ground.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/font_builder.h"

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr,
                     "usage: fontbuild FONT.ttf PIXEL_HEIGHT TEXTURE_SIZE TEXTURE.tga|.png "
                     "METRICS.fnt [HALO]\n");
        return 2;
    }
    FontBuildOptions options;
    options.fontFile = argv[1];
    options.pixelHeight = static_cast<float>(std::atof(argv[2]));
    options.textureSize = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    options.halo = argc == 7 ? static_cast<uint32_t>(std::strtoul(argv[6], nullptr, 10)) : 0;
    BuiltFont font;
    std::string error;
    if (!BuildFont(options, &font, &error) || !WriteBuiltFont(font, argv[4], argv[5], &error)) {
        std::fprintf(stderr, "fontbuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("fontbuild: %s and %s, line height %u\n", argv[4], argv[5], font.lineHeight);
    return 0;
}
