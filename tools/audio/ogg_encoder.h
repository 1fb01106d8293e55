#pragma once

#include <cstdint>
#include <vector>

#include "platform/result.h"

// Encodes interleaved signed 16-bit samples as an Ogg Vorbis stream (variable bit rate at the
// given quality, -0.1 to 1.0). The data tools make the music and speech files with it, and the
// tests their fixtures. S_OK, E_INVALIDARG for a format the encoder refuses, E_FAIL.
HRESULT EncodeOggVorbis(const int16_t* samples, uint32_t frames, uint16_t channels, uint32_t rate,
                        float quality, std::vector<uint8_t>& out);
