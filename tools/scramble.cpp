// scramble: scrambles or unscrambles a whole file with one of the program's keys, to make data
// files and to look inside them.
//
//   scramble encode|decode script|lab|env:NAME INPUT OUTPUT
//
// "script" and "lab" are the shared key settings (built-in defaults, or the environment
// overrides the program reads too); "env:NAME" takes the key from the environment variable NAME.
// Keys never go on the command line, where every user of the machine could read them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/core/file_io.h"
#include "engine/core/keys.h"
#include "engine/core/scrambler.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: scramble encode|decode script|lab|env:NAME INPUT OUTPUT\n"
                 "  script  the script key (%s overrides the built-in one)\n"
                 "  lab     the laboratory key (%s overrides the built-in one)\n"
                 "  env:NAME  the key held by the environment variable NAME\n",
                 kScriptKeyVariable, kLabKeyVariable);
    return 2;
}

// The key the argument names, or null (with a message) when there is none.
const char* ChooseKey(const char* name) {
    KeySetting setting{};
    if (std::strcmp(name, "script") == 0) {
        setting = ScriptKeySetting();
    } else if (std::strcmp(name, "lab") == 0) {
        setting = LabKeySetting();
    } else if (std::strncmp(name, "env:", 4) == 0) {
        const char* key = std::getenv(name + 4);
        if (key == nullptr) {
            std::fprintf(stderr, "scramble: environment variable %s is not set\n", name + 4);
        }
        return key;
    } else {
        return nullptr;
    }
    if (setting.overrideRefused) {
        std::fprintf(stderr, "scramble: %s holds no usable key; using the built-in key\n",
                     setting.variable);
    }
    return setting.text;
}

int Run(bool encode, const char* key, const char* input, const char* output) {
    FileBytes in;
    if (FAILED(ReadWholeFile(input, in))) {
        std::fprintf(stderr, "scramble: cannot read %s\n", input);
        return 1;
    }
    const uint32_t keyLength = static_cast<uint32_t>(std::strlen(key));
    const size_t capacity = static_cast<size_t>(in.size) + keyLength + 1;
    std::unique_ptr<char[]> out(new (std::nothrow) char[capacity]);
    if (!out) {
        std::fprintf(stderr, "scramble: out of memory\n");
        return 1;
    }
    const int32_t n = Scrambler().Transform(encode ? Scrambler::kScramble : Scrambler::kUnscramble,
                                            in.data.get(), in.size, out.get(), key, keyLength);
    if (n < 0) {
        std::fprintf(stderr, "scramble: %s does not unscramble with this key\n", input);
        return 1;
    }
    if (FAILED(WriteFileReplacing(output, out.get(), static_cast<size_t>(n)))) {
        std::fprintf(stderr, "scramble: cannot write %s\n", output);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        return Usage();
    }
    const bool encode = std::strcmp(argv[1], "encode") == 0;
    if (!encode && std::strcmp(argv[1], "decode") != 0) {
        return Usage();
    }
    const char* key = ChooseKey(argv[2]);
    if (key == nullptr) {
        return Usage();
    }
    return Run(encode, key, argv[3], argv[4]);
}
