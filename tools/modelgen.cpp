// modelgen: makes the model files of the runtime data tree and the game's graphics script.
//
//   modelgen SOURCE_FOLDER TREE_FOLDER
//
// Reads every SOURCE_FOLDER/models/*.mdl in name order and writes TREE_FOLDER/data/models/
// NAME.upw for each model, then TREE_FOLDER/scripts/gfx/gfx.vsc: the hand-written entries of
// SOURCE_FOLDER/models/gfx_textures.vsc followed by one section per model.
//
// A description is lines of words ("#" starts a comment):
//
//   model NAME               starts a model
//   frames N                 its vertex frames (1 when not given)
//   box W H D                a box of the full sizes, centred
//   rbox W H D R [STEPS]     the same with rounded edges
//   cyl R H [SEGMENTS]       a cylinder along y from 0 to H
//   cone R0 R1 H [SEGMENTS]  a cone or frustum along y
//   sphere R [SEGMENTS]
//   torus R r [SEGMENTS SIDES]   in the xy plane
//   extrude D x y x y ...    an outline in the xy plane, D deep along z
//   gear ROOT TIP TEETH D    a gear in the xy plane
//   quad W H                 a rectangle facing the camera (-z)
//   tag NAME X Y Z DX DY DZ  a snap point: origin and z axis
//   shape sphere X Y Z R     a collision sphere
//   shape box X Y Z HX HY HZ [ROTZ]   a collision box (half extents, turned about z)
//
// A part's numbers may be followed by options: "at X Y Z", "rot X Y Z" (degrees), "scale X Y
// Z", "uv S" (texture repeats per unit), "fit [U0 V0 U1 V1]" (each face spans the texture),
// "point U V" (one texel: a colour of a palette texture), "cells N STEP OFFSET" (frame f shows
// the strip cell (STEP f + OFFSET) mod N), "growy A B" (frames scale y from A to B), "flat"
// (no shared vertices), "open" (a cone without caps), "twosided" (a quad with a back), "swing PX
// PY PZ AX AY AZ" (frames turn the part about the pivot P, up to the angles A in the last frame).
//
// Exit status: 0 when every model was written, 1 otherwise, 2 for a wrong command line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "tools/mesh/mesh_builder.h"

namespace fs = std::filesystem;

namespace {

struct ModelText {
    std::string name;
    std::vector<std::vector<std::string>> lines;
};

bool IsNumber(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size();
}

float F(const std::vector<std::string>& words, size_t i) {
    return i < words.size() ? static_cast<float>(std::atof(words[i].c_str())) : 0.0f;
}

// The part options behind the numbers of a line; false for an unknown option.
bool ReadOptions(const std::vector<std::string>& w, size_t i, PartOptions* o, bool* open,
                 bool* twoSided, std::string* error) {
    while (i < w.size()) {
        const std::string& key = w[i++];
        if (key == "at" || key == "rot" || key == "scale") {
            const Vec3 v = {F(w, i), F(w, i + 1), F(w, i + 2)};
            (key == "at" ? o->at : key == "rot" ? o->rotation : o->scale) = v;
            i += 3;
        } else if (key == "uv") {
            o->mapping = UvMapping::kWorld;
            o->uvScale = F(w, i++);
        } else if (key == "fit") {
            o->mapping = UvMapping::kFit;
            for (int k = 0; k < 4 && i < w.size() && IsNumber(w[i]); ++k) {
                o->uvRect[k] = F(w, i++);
            }
        } else if (key == "point") {
            o->mapping = UvMapping::kPoint;
            o->uvRect[0] = F(w, i);
            o->uvRect[1] = F(w, i + 1);
            i += 2;
        } else if (key == "cells") {
            o->cells = static_cast<int>(F(w, i));
            o->cellStep = static_cast<int>(F(w, i + 1));
            o->cellOffset = static_cast<int>(F(w, i + 2));
            i += 3;
        } else if (key == "growy") {
            o->scaleY0 = F(w, i);
            o->scaleY1 = F(w, i + 1);
            i += 2;
        } else if (key == "swing") {
            o->swingPivot = {F(w, i), F(w, i + 1), F(w, i + 2)};
            o->swingDegrees = {F(w, i + 3), F(w, i + 4), F(w, i + 5)};
            i += 6;
        } else if (key == "flat") {
            o->smooth = false;
        } else if (key == "open") {
            *open = true;
        } else if (key == "twosided") {
            *twoSided = true;
        } else {
            *error = "unknown option " + key;
            return false;
        }
    }
    return true;
}

bool AddLine(MeshBuilder& mesh, const std::vector<std::string>& w, int* frames,
             std::string* error) {
    const std::string& kind = w[0];
    size_t n = 1;
    while (n < w.size() && IsNumber(w[n])) {
        ++n;
    }
    const size_t count = n - 1;
    auto need = [&](size_t k) {
        if (count < k) {
            *error = kind + " needs " + std::to_string(k) + " numbers";
            return false;
        }
        return true;
    };
    if (kind == "frames") {
        *frames = static_cast<int>(F(w, 1));
        return need(1);
    }
    if (kind == "tag") {
        if (w.size() < 8) {
            *error = "tag needs a name, a position and a direction";
            return false;
        }
        mesh.Tag(w[1], {F(w, 2), F(w, 3), F(w, 4)}, {F(w, 5), F(w, 6), F(w, 7)});
        return true;
    }
    if (kind == "shape") {
        if (w.size() >= 6 && w[1] == "sphere") {
            mesh.SphereShape({F(w, 2), F(w, 3), F(w, 4)}, F(w, 5));
            return true;
        }
        if (w.size() >= 8 && w[1] == "box") {
            mesh.BoxShape({F(w, 2), F(w, 3), F(w, 4)}, {F(w, 5), F(w, 6), F(w, 7)}, F(w, 8));
            return true;
        }
        *error = "shape needs sphere X Y Z R or box X Y Z HX HY HZ [ROTZ]";
        return false;
    }
    PartOptions o;
    bool open = false, twoSided = false;
    if (!ReadOptions(w, n, &o, &open, &twoSided, error)) {
        return false;
    }
    auto seg = [&](size_t i, int fallback) {
        return count >= i ? static_cast<int>(F(w, i)) : fallback;
    };
    if (kind == "box" && need(3)) {
        mesh.Box(o, {F(w, 1), F(w, 2), F(w, 3)});
    } else if (kind == "rbox" && need(4)) {
        mesh.RoundedBox(o, {F(w, 1), F(w, 2), F(w, 3)}, F(w, 4), seg(5, 3));
    } else if (kind == "cyl" && need(2)) {
        mesh.Cone(o, F(w, 1), F(w, 1), F(w, 2), seg(3, 24), !open);
    } else if (kind == "cone" && need(3)) {
        mesh.Cone(o, F(w, 1), F(w, 2), F(w, 3), seg(4, 24), !open);
    } else if (kind == "sphere" && need(1)) {
        mesh.Sphere(o, F(w, 1), seg(2, 24));
    } else if (kind == "torus" && need(2)) {
        mesh.Torus(o, F(w, 1), F(w, 2), seg(3, 32), seg(4, 12));
    } else if (kind == "extrude" && need(7)) {
        std::vector<float> outline;
        for (size_t i = 2; i + 1 < n; i += 2) {
            outline.push_back(F(w, i));
            outline.push_back(F(w, i + 1));
        }
        mesh.Extrude(o, outline, F(w, 1));
    } else if (kind == "gear" && need(4)) {
        mesh.Gear(o, F(w, 1), F(w, 2), static_cast<int>(F(w, 3)), F(w, 4), 0);
    } else if (kind == "quad" && need(2)) {
        mesh.Quad(o, F(w, 1), F(w, 2), twoSided);
    } else if (error->empty()) {
        *error = "unknown line " + kind;
    }
    return error->empty();
}

bool ReadModels(const fs::path& file, std::vector<ModelText>* models) {
    FileBytes bytes;
    if (FAILED(ReadWholeFile(file.string().c_str(), bytes))) {
        std::fprintf(stderr, "modelgen: cannot read %s\n", file.string().c_str());
        return false;
    }
    std::istringstream in(std::string(bytes.data.get(), bytes.size));
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        if (w[0] == "model" && w.size() == 2) {
            models->push_back({w[1], {}});
        } else if (models->empty()) {
            std::fprintf(stderr, "modelgen: %s:%d: a line before the first model\n",
                         file.string().c_str(), number);
            return false;
        } else {
            models->back().lines.push_back(w);
        }
    }
    return true;
}

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: modelgen SOURCE_FOLDER TREE_FOLDER\n");
        return 2;
    }
    const fs::path source = fs::path(argv[1]) / "models";
    const fs::path tree = argv[2];
    std::vector<fs::path> files;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
        if (entry.path().extension() == ".mdl") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<ModelText> models;
    for (const fs::path& file : files) {
        if (!ReadModels(file, &models)) {
            return 1;
        }
    }
    FileBytes head;
    if (ec || FAILED(ReadWholeFile((source / "gfx_textures.vsc").string().c_str(), head))) {
        std::fprintf(stderr, "modelgen: cannot read %s\n", (source / "gfx_textures.vsc").c_str());
        return 1;
    }
    std::string script = CrLf(std::string(head.data.get(), head.size));
    fs::create_directories(tree / "data/models", ec);
    fs::create_directories(tree / "scripts/gfx", ec);
    bool ok = true;
    for (const ModelText& text : models) {
        MeshBuilder mesh;
        int frames = 1;
        std::string error;
        for (const std::vector<std::string>& line : text.lines) {
            if (!AddLine(mesh, line, &frames, &error)) {
                std::fprintf(stderr, "modelgen: %s: %s\n", text.name.c_str(), error.c_str());
                ok = false;
                break;
            }
        }
        const std::string file = "data/models/" + text.name + ".upw";
        if (mesh.VertexCount() == 0 || mesh.VertexCount() > 8192) {
            std::fprintf(stderr, "modelgen: %s has %zu vertices (1 to 8192 allowed)\n",
                         text.name.c_str(), mesh.VertexCount());
            ok = false;
        } else if (FAILED(WriteModelFile((tree / file).string().c_str(), mesh.Build(frames)))) {
            std::fprintf(stderr, "modelgen: cannot write %s\n", file.c_str());
            ok = false;
        }
        script +=
            "[" + text.name + "]\r\nType = \"MIRN3D_GFX_MODEL\"\r\nFile = \"" + file + "\"\r\n\r\n";
    }
    const std::string gfx = (tree / "scripts/gfx/gfx.vsc").string();
    if (FAILED(WriteFileReplacing(gfx.c_str(), script.data(), script.size()))) {
        std::fprintf(stderr, "modelgen: cannot write %s\n", gfx.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
