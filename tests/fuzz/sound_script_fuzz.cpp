#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/proto.h"
#include "engine/sound/sound_library.h"
#include "engine/sound/sound_manager.h"
#include "platform/sound/sound_backend.h"
#include "tests/fuzz/fuzz_support.h"

// Any sound script must load its sounds or refuse them with a result, and the library must
// clear again. Scripts that name a folder are passed over: their file names would reach device
// files that block (a fifo, a terminal), which says nothing of the reader. (The sound files
// themselves have targets of their own: wave_file_fuzz, ogg_stream_fuzz.)
namespace {

using fuzz::WriteInput;

SoundManager& Manager() {
    static CProto* log = new CProto();  // never opened: silent
    static SoundManager* manager = [] {
        SetSoundBackend(SoundBackend::Manual);
        SoundManager* made = new SoundManager();
        made->Init(1, nullptr, 0, 2, 22050, 16, log);
        return made;
    }();
    return *manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16) || std::memchr(data, '/', size) != nullptr ||
        std::memchr(data, '\\', size) != nullptr) {
        return 0;
    }
    const std::string path = "/tmp/zor_sound_fuzz_" + std::to_string(getpid()) + ".vsc";
    if (!WriteInput(path, data, size)) {
        return 0;
    }
    SoundLibrary library;
    if (library.Init(&Manager()) == 0) {
        library.SetEnabled(1);
        library.Load(path.c_str());
        library.SetVolume(-500);
        library.StopAll();
        library.Clear();
    }
    std::remove(path.c_str());
    return 0;
}
