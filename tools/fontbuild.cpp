// fontbuild: makes a bitmap font (a texture and its glyph metrics) from a TrueType font for all
// 256 Windows-1252 codes.
//
//   fontbuild FONT.ttf PIXEL_HEIGHT TEXTURE_SIZE TEXTURE.tga|TEXTURE.png METRICS.fnt
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/font_builder.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: fontbuild FONT.ttf PIXEL_HEIGHT TEXTURE_SIZE TEXTURE.tga|.png "
                     "METRICS.fnt\n");
        return 2;
    }
    FontBuildOptions options;
    options.fontFile = argv[1];
    options.pixelHeight = static_cast<float>(std::atof(argv[2]));
    options.textureSize = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    BuiltFont font;
    std::string error;
    if (!BuildFont(options, &font, &error) || !WriteBuiltFont(font, argv[4], argv[5], &error)) {
        std::fprintf(stderr, "fontbuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("fontbuild: %s and %s, line height %u\n", argv[4], argv[5], font.lineHeight);
    return 0;
}
