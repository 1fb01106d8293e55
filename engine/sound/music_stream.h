#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/event.h"
#include "platform/sound/dsound.h"
#include "platform/thread.h"

// Plays an Ogg Vorbis file of any length through one looping buffer cut into segments: each
// played segment wakes a refill thread, which decodes the next piece of the file into it. At the
// end of the file the stream rewinds (looping) or fills silence and stops itself one buffer
// length later.
class MusicStream {
public:
    MusicStream();
    virtual ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    // Opens the file on a new streaming buffer without playing. 0; E_FAIL when the file cannot
    // be opened; the decoder's negative result for no Ogg Vorbis stream; DSERR_BADFORMAT for more
    // than two channels; DSERR_INVALIDPARAM for zero seconds or segments; or the device's result.
    HRESULT Open(const DirectSoundPtr& device, uint32_t reserved, const char* path,
                 uint32_t seconds, uint16_t segments);
    // Plays from the start of the file, looping or once. DSERR_INVALIDCALL when not open.
    HRESULT Play(int32_t loop);
    HRESULT Stop();
    void Close();
    int32_t IsPlaying() const { return m_playing.load() ? 1 : 0; }
    void SetVolume(int32_t volume);

    uint32_t GetSegmentBytes() const { return m_segmentBytes; }
    uint32_t GetBufferBytes() const { return m_bufferBytes; }
    const DirectSoundBufferPtr& GetBuffer() const { return m_buffer; }
    // Refills done since the last Play, for tests that wait on the refill thread.
    uint32_t GetRefillCount() const { return m_refills.load(); }

private:
    struct Decoder;
    static void ThreadEntry(void* self);
    void RefillLoop();
    void StopFromThread();
    // Writes `bytes` decoded bytes at `dst`; see the .cpp for the end-of-stream rules.
    void Decode(uint8_t* dst, uint32_t bytes, bool refill);
    // Reads some bytes; 0 at the end of the stream (or of a link this buffer cannot play).
    uint32_t ReadSome(uint8_t* dst, uint32_t bytes);
    void Rewind();

    std::string m_fileName;
    DirectSoundBufferPtr m_buffer;
    DirectSoundNotifyPtr m_notify;
    std::unique_ptr<Decoder> m_decoder;
    std::shared_ptr<AutoResetEvent> m_segmentEvent;
    std::shared_ptr<AutoResetEvent> m_stopEvent;
    PlatformThread m_thread;
    std::atomic<bool> m_playing{false};
    bool m_loop = false;
    bool m_endReached = false;
    uint32_t m_bufferBytes = 0;
    uint32_t m_writeOffset = 0;
    uint32_t m_segmentBytes = 0;
    uint16_t m_segments = 0;
    uint16_t m_countdown = 0;
    std::atomic<uint32_t> m_refills{0};
};
