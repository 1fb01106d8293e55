// speechgen: speaks the professor's lines with espeak-ng and writes them as Ogg Vorbis clips.
//
//   speechgen LINES TREE_FOLDER
//
// LINES holds "FOLDER NUMBER TEXT" lines (lines starting with "#" are comments); each becomes
// TREE_FOLDER/data/sounds/FOLDER/NN.ogg. espeak-ng runs as a program of its own with the text as
// one argument (no shell), in a friendly, slightly low British voice, and writes a WAV file
// that is read back and encoded at quality 0.3. Folder names are letters, digits and "_" only.
//
// Exit status: 0 when every clip was written, 1 otherwise (also when espeak-ng is missing:
// setup.sh installs it), 2 for a wrong command line.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "engine/sound/wave_file.h"
#include "tools/audio/synth.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The voice: British English, male variant 3, a little lower and slower than the default.
const char* const kVoice[] = {"-v", "en-gb+m3", "-p", "38", "-s", "150", "-a", "150", "-g", "4"};

bool SafeFolder(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Runs espeak-ng on the text into wav; false when it cannot run or fails.
bool Speak(const std::string& text, const std::string& wav) {
    std::vector<std::string> words = {"espeak-ng"};
    words.insert(words.end(), std::begin(kVoice), std::end(kVoice));
    words.insert(words.end(), {"-w", wav, "--", text});
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The WAV's samples as mono floats, and its rate; false when it is no 16-bit PCM file.
bool ReadWav(const std::string& path, std::vector<float>* samples, uint32_t* rate) {
    FileBytes bytes;
    WaveChunks chunks;
    if (FAILED(ReadWholeFile(path.c_str(), bytes)) ||
        !FindWaveChunks(reinterpret_cast<const uint8_t*>(bytes.data.get()), bytes.size, &chunks) ||
        chunks.format.wBitsPerSample != 16 || chunks.format.nChannels == 0) {
        return false;
    }
    const uint32_t channels = chunks.format.nChannels;
    const uint32_t frames = chunks.dataBytes / (2 * channels);
    samples->resize(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint8_t* at = chunks.data + static_cast<size_t>(i) * 2 * channels;
        (*samples)[i] = static_cast<int16_t>(at[0] | (at[1] << 8)) / 32768.0f;
    }
    *rate = chunks.format.nSamplesPerSec;
    return frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: speechgen LINES TREE_FOLDER\n");
        return 2;
    }
    FileBytes lines;
    if (FAILED(ReadWholeFile(argv[1], lines))) {
        std::fprintf(stderr, "speechgen: cannot read %s\n", argv[1]);
        return 1;
    }
    const fs::path tree = argv[2];
    std::error_code ec;
    const fs::path scratch = tree / "data_tree_speech";
    fs::create_directories(scratch, ec);
    std::istringstream in(std::string(lines.data.get(), lines.size));
    bool ok = true;
    std::string line;
    for (int number = 1; ok && std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string folder, clip;
        words >> folder >> clip;
        std::string text;
        std::getline(words, text);
        text.erase(0, text.find_first_not_of(' '));
        if (folder.empty() || folder[0] == '#') {
            continue;
        }
        const int index = std::atoi(clip.c_str());
        if (!SafeFolder(folder) || clip.size() != 2 || index < 0 || index > 99 || text.empty()) {
            std::fprintf(stderr, "speechgen: %s:%d: needs FOLDER NN TEXT\n", argv[1], number);
            ok = false;
            continue;
        }
        const std::string wav = (scratch / "line.wav").string();
        std::vector<float> samples;
        uint32_t rate = 0;
        if (!Speak(text, wav) || !ReadWav(wav, &samples, &rate)) {
            std::fprintf(stderr,
                         "speechgen: espeak-ng could not speak line %d (is it "
                         "installed? setup.sh installs it)\n",
                         number);
            ok = false;
            continue;
        }
        FadeEnds(samples, 0.005f);
        const fs::path out = tree / "data/sounds" / folder / (clip + ".ogg");
        if (!WriteOgg(out.string(), samples, rate, 0.3f)) {
            std::fprintf(stderr, "speechgen: cannot write %s\n", out.string().c_str());
            ok = false;
        }
    }
    fs::remove_all(scratch, ec);
    return ok ? 0 : 1;
}
