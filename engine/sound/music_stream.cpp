/*
 * Streams an Ogg Vorbis file through a looping sound buffer. Open prepares the decoder, the buffer
 * and its notification positions; Play fills the whole buffer and starts a thread that overwrites
 * each segment once it has been played. The decoder and the write offset belong to that thread
 * while it runs, so the other methods join it before they touch them. Playback ends through Stop
 * or Close, or from the thread itself, for example when a file played once has run out.
 */
#include "engine/sound/music_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/win/file_system.h"

namespace {
// Flags of the stream buffer: in software, volume, position notifications, precise position.
constexpr uint32_t kStreamFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLVOLUME |
                                  DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_GETCURRENTPOSITION2;
static_assert(kStreamFlags == 0x10188);

// Holes (lost pages) are read past; this many in a row means the file is damaged throughout.
constexpr int kMaxHolesInARow = 64;
}  // namespace

// Closes the file in one of two ways: until ov_open succeeds the FILE is closed directly,
// afterwards vorbisfile does it. The flag also keeps ov_clear away from a vf that was never
// initialised.
struct MusicStream::Decoder {
    FILE* file = nullptr;
    OggVorbis_File vf;
    bool open = false;  // vf owns the file
    int channels = 0;
    long rate = 0;
    int link = 0;
    ~Decoder() {
        if (open) {
            ov_clear(&vf);  // closes the file too
        } else if (file != nullptr) {
            std::fclose(file);
        }
    }
};

MusicStream::MusicStream() = default;

MusicStream::~MusicStream() {
    Close();
}

HRESULT MusicStream::Open(const DirectSoundPtr& device, uint32_t reserved, const char* path,
                          uint32_t seconds, uint16_t segments) {
    (void)reserved;
    Close();
    m_fileName = path != nullptr ? path : "";
    m_decoder.reset(new (std::nothrow) Decoder);
    if (!m_decoder || !device) {
        Close();
        return E_FAIL;
    }
    m_decoder->file = PlatformOpenFile(m_fileName, "rb");
    if (m_decoder->file == nullptr) {
        Close();
        return E_FAIL;
    }
    const int opened = ov_open(m_decoder->file, &m_decoder->vf, nullptr, 0);
    // The errors of vorbisfile are negative, so FAILED recognises them when they are returned as
    // they are.
    if (opened < 0) {
        Close();
        return opened;
    }
    m_decoder->open = true;
    // On a chained file the decoder is left past the first link after the open; reading starts
    // from byte 0 so the first link is heard and the format below is the one decoded first.
    const int rewound = ov_raw_seek(&m_decoder->vf, 0);
    if (rewound < 0) {
        Close();
        return rewound;
    }
    const vorbis_info* info = ov_info(&m_decoder->vf, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 2) {
        Close();
        return DSERR_BADFORMAT;
    }
    if (seconds == 0 || segments == 0) {
        Close();
        return DSERR_INVALIDPARAM;
    }
    m_decoder->channels = info->channels;
    m_decoder->rate = info->rate;
    m_decoder->link = 0;

    WAVEFORMATEX format;
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<uint16_t>(info->channels);
    format.nSamplesPerSec = static_cast<uint32_t>(info->rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<uint16_t>(info->channels * 2);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;

    // Computed in 64 bits, as the product can exceed 32. For 44100 Hz stereo, 2 seconds and 32
    // segments: 352800 / 32 = 11025 bytes.
    uint64_t segment =
        static_cast<uint64_t>(format.nBlockAlign) * format.nSamplesPerSec * seconds / segments;
    // Rounded up to whole sample frames. At 4 bytes a frame 11025 leaves 1 over, so the segment
    // becomes 11028 bytes and the buffer 352896.
    if (segment % format.nBlockAlign != 0) {
        segment += format.nBlockAlign - segment % format.nBlockAlign;
    }
    if (segment * segments > DSBSIZE_MAX) {
        Close();
        return DSERR_INVALIDPARAM;
    }
    m_segmentBytes = static_cast<uint32_t>(segment);
    m_bufferBytes = m_segmentBytes * segments;
    m_segments = segments;

    DSBUFFERDESC desc;
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = kStreamFlags;
    desc.dwBufferBytes = m_bufferBytes;
    desc.lpwfxFormat = &format;
    HRESULT hr = device->CreateSoundBuffer(&desc, &m_buffer, nullptr);
    if (hr != DS_OK) {
        Close();
        return hr;
    }
    hr = m_buffer->QueryInterfaceNotify(&m_notify);
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    m_segmentEvent.reset(new (std::nothrow) AutoResetEvent);
    m_stopEvent.reset(new (std::nothrow) AutoResetEvent);
    if (!m_segmentEvent || !m_stopEvent) {
        Close();
        return E_OUTOFMEMORY;
    }
    std::unique_ptr<DSBPOSITIONNOTIFY[]> positions(new (std::nothrow)
                                                       DSBPOSITIONNOTIFY[segments + 1u]);
    if (!positions) {
        Close();
        return E_OUTOFMEMORY;
    }
    // With 30 segments of 11760 bytes the positions run 11760, 23520 and so on to 341040. Offset
    // 352800 would lie past the buffer, so the last segment reports at its final byte, 352799.
    for (uint32_t k = 1; k < segments; ++k) {
        positions[k - 1] = DSBPOSITIONNOTIFY{k * m_segmentBytes, m_segmentEvent};
    }
    positions[segments - 1u] = DSBPOSITIONNOTIFY{m_bufferBytes - 1, m_segmentEvent};
    positions[segments] = DSBPOSITIONNOTIFY{DSBPN_OFFSETSTOP, m_stopEvent};
    hr = m_notify->SetNotificationPositions(segments + 1u, positions.get());
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    m_countdown = segments;
    return 0;
}

void MusicStream::Rewind() {
    if (m_decoder && m_decoder->open) {
        ov_raw_seek(&m_decoder->vf, 0);
    }
}

uint32_t MusicStream::ReadSome(uint8_t* dst, uint32_t bytes) {
    const int want = static_cast<int>(std::min<uint32_t>(bytes, INT_MAX));
    for (int holes = 0; holes < kMaxHolesInARow; ++holes) {
        int link = 0;
        // Asks for little-endian signed 16-bit samples. The decoder often gives fewer bytes than
        // wanted, which is why Decode loops; an error other than a hole counts as the end.
        const long got =
            ov_read(&m_decoder->vf, reinterpret_cast<char*>(dst), want, 0, 2, 1, &link);
        if (got == OV_HOLE) {
            continue;
        }
        if (got <= 0) {
            return 0;
        }
        if (link != m_decoder->link) {
            // A chained file may change its format; the buffer cannot, so that link ends it.
            const vorbis_info* info = ov_info(&m_decoder->vf, link);
            if (info == nullptr || info->channels != m_decoder->channels ||
                info->rate != m_decoder->rate) {
                // The samples of that link are already in dst, but the 0 makes Decode write over
                // them.
                return 0;
            }
            m_decoder->link = link;
        }
        return static_cast<uint32_t>(got);
    }
    return 0;
}

// Bytes still missing at the end of the file: a looping play rewinds and reads on; a play once
// (or a file that gives nothing right after a rewind, so the thread never spins on it) fills
// silence, and a refill then marks the end reached.
void MusicStream::Decode(uint8_t* dst, uint32_t bytes, bool refill) {
    bool justRewound = false;
    while (bytes > 0) {
        const uint32_t got = ReadSome(dst, bytes);
        if (got > 0) {
            dst += got;
            bytes -= got;
            justRewound = false;
            continue;
        }
        // With 11760 bytes wanted and 5000 left in the file, the rewind supplies the other 6760
        // from the start.
        if (m_loop && !justRewound) {
            Rewind();
            justRewound = true;
            continue;
        }
        // Zero is silence for signed 16-bit samples.
        std::memset(dst, 0, bytes);
        if (refill) {
            m_endReached = true;
        }
        return;
    }
}

HRESULT MusicStream::Play(int32_t loop) {
    if (!m_buffer || !m_decoder || !m_decoder->open) {
        return DSERR_INVALIDCALL;
    }
    // Also joins the thread of an earlier play, so nothing else uses the decoder from here on.
    HRESULT hr = Stop();
    if (FAILED(hr)) {
        return hr;
    }
    hr = m_buffer->SetCurrentPosition(0);
    if (FAILED(hr)) {
        return hr;
    }
    void* part1 = nullptr;
    uint32_t bytes1 = 0;
    hr = m_buffer->Lock(0, m_bufferBytes, &part1, &bytes1, nullptr, nullptr, DSBLOCK_ENTIREBUFFER);
    if (FAILED(hr)) {
        return hr;
    }
    m_loop = loop != 0;
    // The whole buffer is filled before it plays; the thread then only replaces segments already
    // heard.
    Decode(static_cast<uint8_t*>(part1), bytes1, false);
    m_buffer->Unlock(part1, bytes1, nullptr, 0);

    // An earlier play may have left these signalled, and a stale stop event would end the new
    // thread at once.
    m_segmentEvent->Reset();
    m_stopEvent->Reset();
    m_writeOffset = 0;
    m_endReached = false;
    m_countdown = m_segments;
    m_refills = 0;
    // Set before the thread starts, because RefillLoop leaves when it wakes and finds this false.
    m_playing = true;
    if (!m_thread.Start(&MusicStream::ThreadEntry, this)) {
        m_playing = false;
        return E_FAIL;
    }
    hr = m_buffer->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(hr)) {
        // The thread is already waiting at this point; the event wakes it and the cleared flag
        // makes it leave.
        m_playing = false;
        m_stopEvent->Set();
        m_thread.Join();
        return hr;
    }
    return 0;
}

void MusicStream::ThreadEntry(void* self) {
    static_cast<MusicStream*>(self)->RefillLoop();
}

void MusicStream::RefillLoop() {
    for (;;) {
        // Index 0 is a played segment, 1 the stop. The flag is tested after each wake, since Stop
        // clears it before it signals.
        const int which = WaitForAnyEvent({m_segmentEvent.get(), m_stopEvent.get()}, kWaitInfinite);
        if (which < 0 || !m_playing) {
            return;
        }
        if (which == 1) {
            m_playing = false;
            return;
        }
        void* part1 = nullptr;
        uint32_t bytes1 = 0;
        if (FAILED(m_buffer->Lock(m_writeOffset, m_segmentBytes, &part1, &bytes1, nullptr, nullptr,
                                  0))) {
            StopFromThread();
            return;
        }
        Decode(static_cast<uint8_t*>(part1), bytes1, true);
        m_buffer->Unlock(part1, bytes1, nullptr, 0);
        m_writeOffset += m_segmentBytes;
        if (m_writeOffset >= m_bufferBytes) {
            m_writeOffset = 0;
        }
        // The countdown moves only from the refill that meets the end of the file, as && skips the
        // decrement before that.
        const bool ended = m_endReached && --m_countdown == 0;
        if (ended) {
            StopFromThread();
        }
        // Counted last, so a test that sees the count also sees the stop.
        ++m_refills;
        if (ended) {
            return;
        }
    }
}

// Stop cannot be called on this thread, because it would wait for itself to finish. The join is
// left to the next Stop, which Play and Close call too.
void MusicStream::StopFromThread() {
    m_playing = false;
    m_buffer->Stop();
    m_buffer->SetCurrentPosition(0);
    Rewind();
}

HRESULT MusicStream::Stop() {
    HRESULT hr = 0;
    // False after StopFromThread, which has already reset the buffer and the decoder; then only
    // the join remains to be done.
    const bool wasPlaying = m_playing.exchange(false);
    if (wasPlaying && m_buffer) {
        hr = m_buffer->Stop();
        if (SUCCEEDED(hr)) {
            hr = m_buffer->SetCurrentPosition(0);
        }
    }
    if (m_thread.Joinable()) {
        m_stopEvent->Set();
        m_thread.Join();
    }
    if (wasPlaying) {
        // Done after the join, since the thread may still have been decoding.
        Rewind();
    }
    return hr;
}

// The thread uses the buffer, the events and the decoder, so Stop has to end it before they go.
// Open calls this on its failure paths as well, so it must cope with a stream that is only partly
// set up.
void MusicStream::Close() {
    Stop();
    m_loop = false;
    m_endReached = false;
    m_bufferBytes = 0;
    m_writeOffset = 0;
    m_segmentBytes = 0;
    m_segments = 0;
    m_countdown = 0;
    // The buffer goes before the events it signals.
    m_notify.reset();
    m_buffer.reset();
    m_segmentEvent.reset();
    m_stopEvent.reset();
    m_decoder.reset();
    m_fileName.clear();
}

void MusicStream::SetVolume(int32_t volume) {
    if (m_buffer) {
        m_buffer->SetVolume(volume);
    }
}
