/*
 * Encodes interleaved 16-bit samples as an Ogg Vorbis stream in memory, at variable bit rate.
 * Samples pass in chunks through the analysis state, come out as packets and are gathered into
 * pages, which are appended to the caller's vector. Headers must come first and the end mark after
 * the last chunk.
 */
#include "tools/audio/ogg_encoder.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <cstring>

namespace {

// The encoder's state, cleared in reverse order of its set-up whatever step failed.
struct Encoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    // Until its flag is set, the destructor leaves a state alone, as it may be uninitialised
    // memory.
    bool dspReady = false;
    bool streamReady = false;
    Encoder() {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Encoder() {
        if (streamReady) {
            ogg_stream_clear(&stream);
        }
        if (dspReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
};

// The page points into the stream's own memory, so its bytes are copied before the next page is
// asked for.
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Hands finished blocks to the stream and writes every full page.
void Drain(Encoder& e, std::vector<uint8_t>& out) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
        vorbis_analysis(&e.block, nullptr);
        vorbis_bitrate_addblock(&e.block);
        while (vorbis_bitrate_flushpacket(&e.dsp, &packet) != 0) {
            ogg_stream_packetin(&e.stream, &packet);
            // Before the end of the stream, a part-filled page stays behind for later packets.
            while (ogg_stream_pageout(&e.stream, &page) != 0) {
                Append(out, page);
            }
        }
    }
}

}  // namespace

HRESULT EncodeOggVorbis(const int16_t* samples, uint32_t frames, uint16_t channels, uint32_t rate,
                        float quality, std::vector<uint8_t>& out) {
    out.clear();
    if ((samples == nullptr && frames > 0) || channels == 0 || channels > 8) {
        return E_INVALIDARG;
    }
    Encoder e;
    if (vorbis_encode_init_vbr(&e.info, channels, static_cast<long>(rate), quality) != 0) {
        return E_INVALIDARG;
    }
    if (vorbis_analysis_init(&e.dsp, &e.info) != 0 || vorbis_block_init(&e.dsp, &e.block) != 0) {
        return E_FAIL;
    }
    e.dspReady = true;
    // A fixed serial number: the same samples always give the same bytes.
    if (ogg_stream_init(&e.stream, 0x5A4F52) != 0) {
        return E_FAIL;
    }
    e.streamReady = true;
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&e.dsp, &e.comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&e.stream, &header);
    ogg_stream_packetin(&e.stream, &commentHeader);
    ogg_stream_packetin(&e.stream, &codeHeader);
    ogg_page page;
    // Flushing closes the page after the headers, since Vorbis audio must begin on a fresh one.
    while (ogg_stream_flush(&e.stream, &page) != 0) {
        Append(out, page);
    }
    constexpr uint32_t kChunk = 1024;
    for (uint32_t done = 0; done < frames;) {
        // 2500 frames go in as 1024, 1024 and 452; comparing the remainder avoids an overflow in
        // done + kChunk.
        const uint32_t n = frames - done < kChunk ? frames - done : kChunk;
        float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
        for (uint32_t i = 0; i < n; ++i) {
            for (uint16_t c = 0; c < channels; ++c) {
                // Splits the samples by channel and scales them to -1.0 up to just under 1.0. In
                // stereo, done 1024, i 1 and c 1 read sample 1025 * 2 + 1 = 2051.
                buffer[c][i] = samples[(static_cast<size_t>(done) + i) * channels + c] / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
        Drain(e, out);
        done += n;
    }
    // A count of zero marks the end of input; the Drain after it fetches the blocks still held
    // back.
    vorbis_analysis_wrote(&e.dsp, 0);
    Drain(e, out);
    while (ogg_stream_flush(&e.stream, &page) != 0) {
        Append(out, page);
    }
    return S_OK;
}
