// texgen: paints the textures of the runtime data tree from their recipes.
//
//   texgen RECIPES FONT_FOLDER TREE_FOLDER
//
// RECIPES is a text file with one texture a line (lines starting with "#" are comments):
//
//   PATH WIDTH HEIGHT RECIPE WORD...
//
// PATH is relative to TREE_FOLDER (".png", or ".tga"), the sizes are powers of two, and the
// words are the recipe's numbers, colours ("#rrggbb") and texts (in double quotes when they hold
// blanks; UTF-8 in the file). The lettering uses the DejaVu fonts of FONT_FOLDER.
//
// Exit status: 0 when every texture was written, 1 otherwise, 2 for a wrong command line.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "engine/core/file_io.h"
#include "platform/win/text_1252.h"
#include "tools/texture/materials.h"

namespace fs = std::filesystem;

namespace {

using Recipe = std::function<void(Canvas&, const RecipeArgs&, const RecipeFonts&)>;

const std::map<std::string, Recipe>& Recipes() {
    auto plain = [](void (*fn)(Canvas&, const RecipeArgs&)) {
        return [fn](Canvas& c, const RecipeArgs& a, const RecipeFonts&) { fn(c, a); };
    };
    static const std::map<std::string, Recipe> kRecipes = {
        {"wood", plain(&PaintWood)},
        {"metal", plain(&PaintBrushedMetal)},
        {"speckle", plain(&PaintSpeckle)},
        {"stripes", plain(&PaintStripes)},
        {"brick", plain(&PaintBrick)},
        {"tiles", plain(&PaintTiles)},
        {"graph", plain(&PaintGraphPaper)},
        {"wallpaper", plain(&PaintWallpaper)},
        {"plates", plain(&PaintPlates)},
        {"stone", plain(&PaintStone)},
        {"cork", plain(&PaintCork)},
        {"palette", plain(&PaintPalette)},
        {"skin", plain(&PaintSkin)},
        {"pointer", plain(&PaintPointer)},
        {"effect", plain(&PaintEffect)},
        {"note", &PaintNote},
        {"button", &PaintButton},
        {"icon", &PaintIcon},
        {"plate", &PaintPlate},
        {"board", &PaintBoard},
        {"certificate", &PaintCertificate},
        {"digits", &PaintDigits},
        {"loading", &PaintLoading},
        {"gear", &PaintGearPicture},
        {"logo", &PaintLogo},
        {"dial", &PaintDial},
        {"eye", &PaintEye},
    };
    return kRecipes;
}

// The words of a line; a double-quoted word may hold blanks.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i >= line.size() || (words.empty() && line[i] == '#')) {
            break;  // a comment line
        }
        std::string word;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                word += line[i++];
            }
        }
        words.push_back(Utf8To1252(word));
    }
    return words;
}

bool PowerOfTwo(int v) {
    return v >= 1 && v <= 4096 && (v & (v - 1)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: texgen RECIPES FONT_FOLDER TREE_FOLDER\n");
        return 2;
    }
    const fs::path fonts = argv[2];
    RecipeFonts f;
    if (!f.sans.Load((fonts / "DejaVuSans.ttf").string()) ||
        !f.sansBold.Load((fonts / "DejaVuSans-Bold.ttf").string()) ||
        !f.serif.Load((fonts / "DejaVuSerif.ttf").string()) ||
        !f.serifItalic.Load((fonts / "DejaVuSerif-Italic.ttf").string())) {
        std::fprintf(stderr, "texgen: the DejaVu fonts are not in %s\n", argv[2]);
        return 1;
    }
    FileBytes recipes;
    if (FAILED(ReadWholeFile(argv[1], recipes))) {
        std::fprintf(stderr, "texgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::istringstream in(std::string(recipes.data.get(), recipes.size));
    bool ok = true;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> w = Words(line);
        if (w.empty()) {
            continue;
        }
        const auto recipe = w.size() >= 4 ? Recipes().find(w[3]) : Recipes().end();
        const int width = w.size() >= 4 ? std::atoi(w[1].c_str()) : 0;
        const int height = w.size() >= 4 ? std::atoi(w[2].c_str()) : 0;
        if (recipe == Recipes().end() || !PowerOfTwo(width) || !PowerOfTwo(height)) {
            std::fprintf(stderr,
                         "texgen: %s:%d: needs PATH WIDTH HEIGHT RECIPE with a known "
                         "recipe and power-of-two sizes\n",
                         argv[1], number);
            ok = false;
            continue;
        }
        Canvas canvas(width, height);
        RecipeArgs args;
        args.words.assign(w.begin() + 4, w.end());
        recipe->second(canvas, args, f);
        const fs::path out = fs::path(argv[3]) / w[0];
        std::error_code ec;
        fs::create_directories(out.parent_path(), ec);
        if (!canvas.Save(out.string())) {
            std::fprintf(stderr, "texgen: cannot write %s\n", out.string().c_str());
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
