// objscript: reads an object script as the game does, checks that the models and shaders it
// names exist, and writes the scene it made back as the game's writer writes scenes.
//
//   objscript [--lab-key] [--gfx GRAPHICS_SCRIPT] [--shaders SHADER_SCRIPT] INPUT [OUTPUT]
//
// --lab-key deciphers an INPUT without the plain first line with the laboratory key (the
// built-in one, or the environment override the program reads too). The graphics script's models
// are loaded (file names relative to the current folder, as the game reads them), so snap points
// and POSREL CONNECT work as in the game. Every MODEL name must be a model of the graphics script
// and every SHADER name a shader of the shader script, when those are given. OUTPUT gets the
// templates block and the other top-level blocks with positions and fields only: models, shaders
// and frames come back from the templates of the same names.
//
// Exit status: 0 when the script read cleanly and every name was found, 1 otherwise, 2 for a
// wrong command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/core/keys.h"
#include "engine/core/proto.h"
#include "engine/render/gfx_handler.h"
#include "engine/render/mirn3d.h"
#include "engine/render/shader_library.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/scene_world.h"
#include "platform/gfx/recording_device.h"

namespace {

struct Options {
    bool labKey = false;
    const char* gfx = nullptr;
    const char* shaders = nullptr;
    const char* input = nullptr;
    const char* output = nullptr;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: objscript [--lab-key] [--gfx GRAPHICS_SCRIPT] [--shaders SHADER_SCRIPT] "
                 "INPUT [OUTPUT]\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--lab-key") == 0) {
            options.labKey = true;
        } else if (std::strcmp(argument, "--gfx") == 0 && i + 1 < argc) {
            options.gfx = argv[++i];
        } else if (std::strcmp(argument, "--shaders") == 0 && i + 1 < argc) {
            options.shaders = argv[++i];
        } else if (argument[0] == '-') {
            return false;
        } else if (options.input == nullptr) {
            options.input = argument;
        } else if (options.output == nullptr) {
            options.output = argument;
        } else {
            return false;
        }
    }
    return options.input != nullptr;
}

void RecordQuit(void* context, int32_t /*exitCode*/) {
    *static_cast<bool*>(context) = true;
}

// Every MODEL and SHADER name of the text that the given scripts lack; the count of them.
int CheckNames(const char* text, const char* end, const GfxHandler* models,
               const ShaderLibrary* shaders) {
    int missing = 0;
    char keyword[kBlockTokenSize];
    char name[kBlockTokenSize];
    for (const char* cursor = text;
         ScriptReader::NextToken(keyword, sizeof(keyword), cursor, end, nullptr, 0) != nullptr;) {
        const bool model = std::strcmp(keyword, "MODEL") == 0;
        const bool shader = std::strcmp(keyword, "SHADER") == 0;
        if (!model && !shader) {
            continue;
        }
        const char* at = cursor;
        if (ScriptReader::NextToken(name, sizeof(name), at, end, nullptr, 0) == nullptr) {
            break;
        }
        cursor = at;
        bool known = true;
        if (model && models != nullptr && std::strcmp(name, "BILLBOARD") != 0) {
            const GfxEntry* entry = models->Find(name);
            known = entry != nullptr && entry->GetModel() != nullptr;
        } else if (shader && shaders != nullptr) {
            known = shaders->Find(name) != nullptr;
        }
        if (!known) {
            std::fprintf(stderr, "objscript: %s %s is not defined\n", keyword, name);
            ++missing;
        }
    }
    return missing;
}

bool WriteScene(const SceneWorld& world, const char* path, M3DOMScripter& writer) {
    char* text = nullptr;
    bool ok = ScriptReader::AppendLine(text, kScriptMagic, 0);
    const PtrList* templates = world.GetTemplateTree()->GetRoot()->GetChildren();
    if (ok && templates->GetCount() > 0) {
        ok = ScriptReader::AppendLine(text, "TEMPLATES", 0) &&
             ScriptReader::AppendLine(text, "{", 0);
        for (PtrListPos pos = templates->GetHeadPosition(); ok && pos != nullptr;) {
            ok = M3DOMScripter::WriteMOs(templates->GetNextAs<ObjectTreeNode>(pos), text, 1);
        }
        ok = ok && ScriptReader::AppendLine(text, "}", 0);
    }
    const PtrList* live = world.GetLiveTree()->GetRoot()->GetChildren();
    for (PtrListPos pos = live->GetHeadPosition(); ok && pos != nullptr;) {
        ok = M3DOMScripter::WriteMOs(live->GetNextAs<ObjectTreeNode>(pos), text, 0);
    }
    ok = ok && writer.WriteScript(path, text) > 0;
    std::free(text);
    return ok;
}

int Run(const Options& options) {
    CProto log;
    log.Open("/dev/stderr", "a");
    // Models load onto the recording device: no window, nothing drawn.
    auto setup = std::make_shared<RecordingSetup>();
    Mirn3D device;
    device.SetDirect3DCreator([setup](uint32_t) { return CreateRecordingDirect3D(setup); });
    GfxHandler models;
    if (FAILED(device.Create(nullptr, 640, 480, 32, 0, 0, 0, 64, 64, 64, nullptr, 0, 0)) ||
        FAILED(models.Init(&device))) {
        std::fprintf(stderr, "objscript: no device to load models on\n");
        return 1;
    }
    if (options.gfx != nullptr && FAILED(models.LoadScript(options.gfx, nullptr))) {
        std::fprintf(stderr, "objscript: cannot load the graphics script %s\n", options.gfx);
        return 1;
    }
    ShaderLibrary shaders;
    shaders.Init();
    shaders.SetDevice(&device);
    if (options.shaders != nullptr && FAILED(shaders.Load(options.shaders, &models))) {
        std::fprintf(stderr, "objscript: cannot read the shader script %s\n", options.shaders);
        return 1;
    }

    double step = 0.01;
    double clock = 0.0;
    SceneWorld world(&models, &shaders, &device, &log, &step, &clock);
    if (!world.IsValid()) {
        std::fprintf(stderr, "objscript: out of memory\n");
        return 1;
    }
    M3DOMScripter& scripter = *world.GetScripter();
    bool quit = false;
    scripter.SetQuitHook(&RecordQuit, &quit);
    const KeySetting key = LabKeySetting();
    const uint32_t length =
        scripter.LoadMOs(nullptr, options.input, options.labKey ? key.text : nullptr,
                         options.labKey ? key.length : 0);
    if (length == 0) {
        std::fprintf(stderr, "objscript: cannot read %s\n", options.input);
        return 1;
    }
    int status = quit ? 1 : 0;
    if (quit) {
        std::fprintf(stderr, "objscript: %s stops at a token outside any block\n", options.input);
    }
    if (CheckNames(scripter.GetText(), scripter.GetText() + length,
                   options.gfx != nullptr ? &models : nullptr,
                   options.shaders != nullptr ? &shaders : nullptr) > 0) {
        status = 1;
    }
    if (options.output != nullptr && !WriteScene(world, options.output, scripter)) {
        std::fprintf(stderr, "objscript: cannot write %s\n", options.output);
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return Usage();
    }
    return Run(options);
}
