/*
 * Checks a library that reads named sounds from a value script and plays them through a
 * SoundManager. Fixture tests write audio files and a script to a temporary folder, load it, look
 * sounds up by name and inspect the objects, their buffers or the mixed samples. The manager must
 * be initialised before the library is given it, and the library must be enabled before its sounds
 * play. Fixture tests pull frames from the mixer themselves; the last test runs an SDL device in
 * real time and measures the file it writes.
 */
#include "engine/sound/sound_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/sound/mixer.h"
#include "tests/engine/sound/sound_test_util.h"

namespace {

// A value script with CR LF line ends; each section is "name" and its "key = value" lines.
std::string Script(const std::vector<std::pair<std::string, std::vector<std::string>>>& sections) {
    std::string s = std::string(kValueScriptHeader) + "\r\n\r\n";
    // Section order is kept, which matters where a load stops midway: the sections before the
    // failing one survive.
    for (const auto& [name, lines] : sections) {
        s += "[" + name + "]\r\n";
        for (const std::string& line : lines) {
            s += line + "\r\n";
        }
        s += "\r\n";
    }
    return s;
}

// The value is not escaped, so it must not hold a double quote itself.
std::string Quoted(const std::string& key, const std::string& value) {
    return key + " = \"" + value + "\"";
}

// Member order matters, as destruction runs in reverse: the log needs the folder, the library goes
// before the manager it was given, and the manager goes before the log it writes to.
class SoundLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Ok());
        wav = folder.Path("fx.wav");
        // A constant 10000 has no zero crossings, so a single mixed sample tells sound from
        // silence.
        WriteBytes(wav, Wav16(ConstantData16(200, 1, 10000)));
        ogg = WriteOggSine(folder, "theme.ogg", 4410, 1, 22050, 441.0, 8000.0);
        // Success is 1 from the manager but 0 from the library. A failed ASSERT in SetUp makes
        // gtest skip the test body.
        ASSERT_EQ(manager.Init(1, nullptr, 0, 2, 22050, 16, &log.log), 1);
        ASSERT_EQ(library.Init(&manager), 0);
        library.SetEnabled(1);
    }
    HRESULT LoadScript(const std::string& text) {
        const std::string path = folder.Path("soundfx" + std::to_string(++scripts) + ".vsc");
        WriteBytes(path, text);
        return library.Load(path.c_str());
    }
    std::vector<int16_t> Mix(uint32_t frames) {
        return manager.GetDevice().GetDevice()->Mixer().Mix(frames);
    }

    const ManualBackend manual;
    TempFolder folder;
    TestLog log{folder};
    SoundManager manager;
    SoundLibrary library;
    std::string wav, ogg;
    int scripts = 0;
};

// Each row gives one script, its result code and the sounds that must remain. An unknown type or a
// missing WAV still leaves an unloaded entry and the load succeeds. A missing Type, a 2D sound
// without File or music that does not open ends the load with E_FAIL, and the failing section
// leaves no entry.
TEST_F(SoundLibraryTest, ScriptFixtureTable) {
    struct Expect {
        const char* name;
        int32_t type;
        bool loaded;
        bool multi;
    };
    struct Row {
        const char* what;
        std::vector<std::pair<std::string, std::vector<std::string>>> sections;
        HRESULT result;
        std::vector<Expect> sounds;
    };
    const std::string missing = folder.Path("missing.wav");
    const std::vector<Row> rows = {
        {"2D single",
         {{"SOUND_FX_A", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav)}}},
         0,
         {{"SOUND_FX_A", 1, true, false}}},
        {"2D multi",
         {{"SOUND_FX_B",
           {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav), "MultiStatic = 1",
            "MultiStaticCount = 3"}}},
         0,
         {{"SOUND_FX_B", 1, true, true}}},
        {"3D",
         {{"SOUND_FX_C",
           {Quoted("Type", "MIRNSOUND_SOUND_3D"), Quoted("File", wav), "PositionX = 5"}}},
         0,
         {{"SOUND_FX_C", 2, true, false}}},
        {"music",
         {{"THEME", {Quoted("Type", "MIRNSOUND_MUSIC"), Quoted("File", ogg)}}},
         0,
         {{"THEME", 3, true, false}}},
        {"unknown type",
         {{"ODD", {Quoted("Type", "MIRNSOUND_SOUND_4D"), Quoted("File", wav)}}},
         0,
         {{"ODD", 0, false, false}}},
        {"missing WAV",
         {{"GONE", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", missing)}}},
         0,
         {{"GONE", 1, false, false}}},
        {"missing Type stops the load",
         {{"FIRST", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav)}},
          {"NOTYPE", {Quoted("File", wav)}},
          {"AFTER", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav)}}},
         E_FAIL,
         {{"FIRST", 1, true, false}}},
        {"2D without File", {{"NOFILE", {Quoted("Type", "MIRNSOUND_SOUND_2D")}}}, E_FAIL, {}},
        {"music that does not open",
         {{"BADMUSIC", {Quoted("Type", "MIRNSOUND_MUSIC"), Quoted("File", wav)}}},
         E_FAIL,
         {}},
    };
    for (const Row& row : rows) {
        // Sounds of the previous row would otherwise be included in the count below.
        library.Clear();
        EXPECT_EQ(LoadScript(Script(row.sections)), row.result) << row.what;
        EXPECT_EQ(library.GetCount(), row.sounds.size()) << row.what;
        for (const Expect& e : row.sounds) {
            SoundObject* s = library.Find(e.name);
            ASSERT_NE(s, nullptr) << row.what;
            EXPECT_EQ(s->GetType(), e.type) << row.what;
            EXPECT_EQ(s->IsLoaded(), e.loaded) << row.what;
            EXPECT_EQ(s->IsMultiStatic(), e.multi) << row.what;
            if (!e.loaded) {
                EXPECT_EQ(s->Play(-1), -1) << row.what << ": an unloaded sound is silent";
            }
        }
        EXPECT_EQ(library.Find("AFTER"), nullptr);
    }
    EXPECT_EQ(library.Load(folder.Path("nofolder/none.vsc").c_str()), E_FAIL);
}

// 3D values are stored as pending and take effect only at a commit, so the position is 5 in
// pending while committed is still zero.
TEST_F(SoundLibraryTest, ThreeDValuesArriveDeferred) {
    ASSERT_EQ(LoadScript(Script(
                  {{"SOUND_FX_C",
                    {Quoted("Type", "MIRNSOUND_SOUND_3D"), Quoted("File", wav), "PositionX = 5",
                     "DistanceMin = 2.5", "ConeAngleInside = 90.7", "Frequency = 11025"}}})),
              0);
    SoundObject* s = library.Find("SOUND_FX_C");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetSingle(), nullptr);
    const DS3DBUFFER_STATE st = s->GetSingle()->Get3DBuffer()->GetState();
    EXPECT_EQ(st.position.pending, (DSVECTOR{5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(st.position.committed, (DSVECTOR{}));
    EXPECT_EQ(st.minDistance.pending, 2.5f);
    // The script does not set this one; 1000000000 is DirectSound's default maximum distance.
    EXPECT_EQ(st.maxDistance.pending, 1000000000.0f);
    // Cone angles are whole degrees: 90.7 loses its fraction and is not rounded up to 91.
    EXPECT_EQ(st.coneInside.pending, 90u);
    uint32_t hz = 0;
    ASSERT_EQ(s->GetSingle()->GetBuffer()->GetFrequency(&hz), DS_OK);
    EXPECT_EQ(hz, 11025u);
}

// Volumes are hundredths of a decibel, from -10000 (silence) to 0 (full). The scale acts on the
// distance from silence: -2000 with 0.5 gives (-2000 + 10000) * 0.5 - 10000 = -6000. Results stay
// in range: -1000 with 1.5 would be 3500 and becomes 0.
TEST_F(SoundLibraryTest, VolumeRule) {
    ASSERT_EQ(LoadScript(Script({{"A", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav)}},
                                 {"M",
                                  {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav),
                                   "MultiStatic = 1", "MultiStaticCount = 2"}}})),
              0);
    struct Row {
        int32_t library;
        float scale;
        int32_t volume;
    };
    const Row rows[] = {{-2000, 0.5f, -6000},  {-10000, 0.7f, -10000},  {0, 1.0f, 0},
                        {0, 0.0f, -10000},     {-3333, 0.3333f, -7778}, {-1000, 1.5f, 0},
                        {-20000, 1.0f, -10000}};
    for (const Row& row : rows) {
        // The script is loaded just once, so both the library volume and the scale must reach
        // buffers that already exist.
        library.SetVolume(row.library);
        for (const char* name : {"A", "M"}) {
            SoundObject* s = library.Find(name);
            s->SetVolumeScale(row.scale);
            EXPECT_EQ(s->ComputeVolume(), row.volume) << row.library << " " << row.scale;
            // A multi-static sound has a set in place of a single buffer. Reading buffer 1 shows
            // that the volume goes beyond the first one.
            CStaticSoundbuffer* b =
                s->GetSingle() != nullptr ? s->GetSingle() : s->GetSet()->GetBuffer(1);
            int32_t v = 1;
            ASSERT_EQ(b->GetBuffer()->GetVolume(&v), DS_OK);
            EXPECT_EQ(v, row.volume) << name << " " << row.library << " " << row.scale;
        }
    }
}

// In a set, Play(-1) takes the slots in turn and returns the one used, so with three slots the
// fourth play returns to 0. IsPlaying reports a busy flag per slot, not whether the buffer is
// sounding.
TEST_F(SoundLibraryTest, SlotsAndBusyFlags) {
    ASSERT_EQ(LoadScript(Script({{"M",
                                  {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav),
                                   "MultiStatic = 1", "MultiStaticCount = 3"}},
                                 {"S", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav)}},
                                 {"BIG",
                                  {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav),
                                   "MultiStatic = 1", "MultiStaticCount = 300"}},
                                 {"NONE",
                                  {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav),
                                   "MultiStatic = 1", "MultiStaticCount = 0"}}})),
              0);
    SoundObject* m = library.Find("M");
    std::vector<int32_t> slots;
    for (int i = 0; i < 4; ++i) {
        slots.push_back(m->Play(-1));
        if (i == 1) {
            EXPECT_EQ(m->IsPlaying(1), 1);
        }
    }
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 0}));
    m->Stop(1);
    EXPECT_EQ(m->IsPlaying(1), 0);
    EXPECT_EQ(m->IsPlaying(2), 1);
    library.StopAll();
    EXPECT_EQ(m->IsPlaying(0), 1) << "stopping all slots leaves the busy flags";
    EXPECT_EQ(m->IsPlaying(2), 1);
    // The flags of slots 0 and 2 still say busy, yet the output is silent.
    const std::vector<int16_t> quiet = Mix(10);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(m->IsPlaying(-1), 0);
    EXPECT_EQ(m->IsPlaying(3), 0);
    EXPECT_EQ(m->Play(3), -1) << "a slot outside the set does nothing";
    m->Stop(7);
    EXPECT_EQ(m->Play(2), 2);

    SoundObject* s = library.Find("S");
    // A single sound hands back its argument, so Play(-1) gives -1 even when it starts. Only a
    // slot of 0 or more tells a start from a refusal.
    EXPECT_EQ(s->Play(-1), -1);
    EXPECT_EQ(s->Play(5), 5) << "a single sound returns the slot it was given";
    EXPECT_EQ(s->IsPlaying(5), 0);

    SoundObject* big = library.Find("BIG");
    EXPECT_EQ(big->GetSlotCount(), 255u);
    EXPECT_EQ(big->GetSet()->GetCount(), 255);
    EXPECT_TRUE(log.Has("Sound BIG: MultiStaticCount 300 is more than 255, 255 are made"));
    // A count of 0 makes no buffers: the entry exists but stays unloaded.
    EXPECT_FALSE(library.Find("NONE")->IsLoaded());
}

// The enabled state matters when a sound starts, not while it runs, and StopAll works on a
// disabled library too.
TEST_F(SoundLibraryTest, DisabledLibraryPlaysNothingButStops) {
    ASSERT_EQ(
        LoadScript(Script(
            {{"S", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", wav), "Loop = 1"}}})),
        0);
    SoundObject* s = library.Find("S");
    EXPECT_EQ(s->Play(-1), -1);
    ASSERT_EQ(s->Play(0), 0);
    Mix(50);
    library.SetEnabled(0);
    EXPECT_EQ(s->Play(0), -1);
    EXPECT_NE(Mix(10)[0], 0) << "disabling stops nothing by itself";
    library.StopAll();
    EXPECT_EQ(Mix(10)[0], 0);
    uint32_t pos = 1;
    s->GetSingle()->GetBuffer()->GetCurrentPosition(&pos, nullptr);
    EXPECT_EQ(pos, 0u) << "a single sound stops and rewinds";
}

// Two named effects and a looping theme at the library volume, through SDL's disk driver.
TEST(SoundLibraryDiskAudio, EffectsAndThemeAreInTheOutputFile) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    const std::string raw = folder.Path("out.raw");
    // SDL reads these variables when it opens the audio device, so they must be set before Init.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    SetSoundBackend(SoundBackend::Sdl);
    const std::string a = folder.Path("a.wav"), b = folder.Path("b.wav");
    // 6615 frames at 22050 are 0.3 s, and the theme's 8820 are 0.4 s.
    WriteBytes(a, Wav16(SineData(6615, 1, 22050, 882.0, 16000.0)));
    WriteBytes(b, Wav16(SineData(6615, 1, 22050, 1323.0, 16000.0)));
    const std::string theme = WriteOggSine(folder, "theme.ogg", 8820, 1, 22050, 220.5, 8000.0);
    const std::string script = folder.Path("soundfx.vsc");
    WriteBytes(script,
               Script({{"FX_A", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", a)}},
                       {"FX_B", {Quoted("Type", "MIRNSOUND_SOUND_2D"), Quoted("File", b)}},
                       {"THEME",
                        {Quoted("Type", "MIRNSOUND_MUSIC"), Quoted("File", theme), "Loop = 1"}}}));
    TestLog log(folder);
    uint32_t rate = 0;
    uint16_t channels = 0;
    {
        // Leaving this block destroys the library and then the manager, so the output file is read
        // only after both are gone.
        SoundManager manager;
        ASSERT_EQ(manager.Init(1, nullptr, 0, 2, 22050, 16, &log.log), 1);
        rate = manager.GetDevice().GetDevice()->Mixer().Rate();
        channels = manager.GetDevice().GetDevice()->Mixer().Channels();
        SoundLibrary library;
        library.Init(&manager);
        ASSERT_EQ(library.Load(script.c_str()), 0);
        library.SetEnabled(1);
        // -6 dB is about half the amplitude, so the peaks are near 4000 for the theme alone and up
        // to about 12000 with an effect.
        library.SetVolume(-600);
        ASSERT_EQ(library.Find("THEME")->Play(-1), -1);
        // Rough timeline: theme from 0, FX_A from 0.4 to 0.7 s, FX_B from 1.0 to 1.3 s, end at 1.7
        // s. The gap between the effects spans about six windows, which keeps the bursts apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        library.Find("FX_A")->Play(-1);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        library.Find("FX_B")->Play(-1);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        library.Clear();
    }
    const std::string bytes = ReadBytes(raw);
    const size_t frames = bytes.size() / 2 / channels;
    const auto left = [&](size_t f) {
        // Samples are interleaved, low byte first. The casts to uint8_t keep a negative char from
        // filling the high bits.
        const size_t i = f * channels * 2;
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                    (static_cast<uint8_t>(bytes[i + 1]) << 8));
    };
    // Peak level of every 50 ms window.
    const size_t window = rate / 20;
    std::vector<int> peaks;
    for (size_t f = 0; f + window <= frames; f += window) {
        int peak = 0;
        for (size_t i = f; i < f + window; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(left(i))));
        }
        peaks.push_back(peak);
    }
    ASSERT_GT(peaks.size(), 30u);
    // The theme alone: 8000 at -6 dB; an effect on top: 16000 at -6 dB plus the theme.
    const auto themeOnly = [](int p) { return p > 3200 && p < 4800; };
    const auto withEffect = [](int p) { return p > 9000; };
    size_t bursts = 0, themeWindows = 0, lastTheme = 0;
    bool inBurst = false;
    for (size_t w = 0; w < peaks.size(); ++w) {
        // Only the step into a loud window counts, so an effect that covers several windows is one
        // burst. Peaks between the two ranges count as neither.
        if (withEffect(peaks[w]) && !inBurst) {
            ++bursts;
        }
        inBurst = withEffect(peaks[w]);
        if (themeOnly(peaks[w])) {
            ++themeWindows;
            lastTheme = w;
        }
    }
    EXPECT_EQ(bursts, 2u) << "two effects";
    EXPECT_GT(themeWindows, 10u) << "the theme at the library volume";
    // The product is a frame number; past one second the 0.4 s theme has started again at least
    // twice.
    EXPECT_GT(lastTheme * window, static_cast<size_t>(rate)) << "the theme loops past its 0.4 s";
}

}  // namespace
