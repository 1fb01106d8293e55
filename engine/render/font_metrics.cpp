#include "engine/render/font_metrics.h"

#include "engine/core/file_io.h"
#include "engine/core/proto.h"

namespace {

uint16_t U16At(const char* p) {
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}

}  // namespace

HRESULT FontMetrics::Read(const char* file) {
    if (file == nullptr) {
        return E_FAIL;
    }
    FileBytes bytes;
    if (FAILED(ReadWholeFile(file, bytes))) {
        return E_FAIL;
    }
    if (bytes.size < kFileSize) {
        EngineLog().Log(kLogError, "font %s: %u bytes, a font metrics file has %u", file,
                        bytes.size, kFileSize);
        return E_FAIL;
    }
    const char* p = bytes.data.get();
    const uint16_t lineHeight = U16At(p);
    for (uint32_t c = 0; c < 256; ++c) {
        const char* record = p + 2 + 6 * c;
        m_glyphs[c] = {U16At(record), U16At(record + 2), U16At(record + 4), lineHeight};
    }
    return S_OK;
}
