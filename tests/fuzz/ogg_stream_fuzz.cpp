#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/proto.h"
#include "engine/sound/mirn_sound.h"
#include "engine/sound/music_stream.h"
#include "platform/sound/dsound.h"
#include "platform/sound/mixer.h"
#include "platform/sound/sound_backend.h"
#include "tests/fuzz/fuzz_support.h"

// Any file opened as a music stream must play, loop and close, or be refused, without reading
// outside what the decoder hands out; the mixer pulls a few segments through the refill thread.
namespace {

using fuzz::WriteInput;

CMirnSound& Sound() {
    static CProto* log = new CProto();  // never opened: silent
    static CMirnSound* sound = [] {
        SetSoundBackend(SoundBackend::Manual);
        CMirnSound* made = new CMirnSound();
        made->Create(nullptr, 0, 2, 22050, 16, log);
        return made;
    }();
    return *sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = "/tmp/zor_ogg_fuzz_" + std::to_string(getpid()) + ".ogg";
    if (!WriteInput(path, data, size) || !Sound().GetDevice()) {
        return 0;
    }
    MusicStream stream;
    if (stream.Open(Sound().GetDevice(), 0, path.c_str(), 1, 8) == 0 && stream.Play(1) == 0) {
        for (int i = 0; i < 4; ++i) {
            Sound().GetDevice()->Mixer().Mix(stream.GetSegmentBytes() / 4);
        }
        stream.Stop();
    }
    stream.Close();
    std::remove(path.c_str());
    return 0;
}
