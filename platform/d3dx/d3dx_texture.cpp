/*
 * Turns an image file into a managed texture with a full mip chain. The file is read whole, its
 * declared size is checked against the device limit, and it is decoded to RGBA levels; missing
 * smaller levels are computed before the texture is created and filled. Each failing step after
 * the argument check records a reason in a per-thread pointer that the caller can fetch
 * afterwards.
 */
#include "platform/d3dx/d3dx_texture.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/d3dx/decoded_image.h"
#include "platform/gfx/recording_device.h"
#include "platform/win/paths.h"

namespace {

constexpr size_t kMaxImageFile = size_t{1} << 30;

bool ReadFile(const std::string& path, std::unique_ptr<uint8_t[]>* bytes, size_t* size) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && static_cast<size_t>(length) <= kMaxImageFile &&
         std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        // The extra byte is neither filled nor counted in size. A short read counts as failure.
        bytes->reset(new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1]);
        ok = *bytes != nullptr && std::fread(bytes->get(), 1, static_cast<size_t>(length), file) ==
                                      static_cast<size_t>(length);
        *size = static_cast<size_t>(length);
    }
    std::fclose(file);
    return ok;
}

// Halves each side, rounding down but not below 1, until both are 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1
// makes 4 levels.
uint32_t ChainLength(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    while (width > 1 || height > 1) {
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
        ++levels;
    }
    return levels;
}

// Copies one RGBA level into a locked A8R8G8B8 level (bytes B, G, R, A).
HRESULT Upload(IDirect3DTexture8* texture, uint32_t index, const DecodedImageLevel& level) {
    D3DLOCKED_RECT locked{};
    const HRESULT hr = texture->LockRect(index, &locked, nullptr, 0);
    if (FAILED(hr)) {
        return hr;
    }
    for (uint32_t y = 0; y < level.height; ++y) {
        // Rows are stepped by Pitch because a locked row may be longer than width * 4 bytes. The
        // source rows are tightly packed.
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
        const uint8_t* src = &level.rgba[static_cast<size_t>(y) * level.width * 4];
        for (uint32_t x = 0; x < level.width; ++x) {
            row[4 * x + 0] = src[4 * x + 2];
            row[4 * x + 1] = src[4 * x + 1];
            row[4 * x + 2] = src[4 * x + 0];
            row[4 * x + 3] = src[4 * x + 3];
        }
    }
    return texture->UnlockRect(index);
}

// Only the pointer is kept, so a reason must be a string that outlives the call, such as a
// literal.
thread_local const char* t_lastFailure = "";

HRESULT Fail(HRESULT hr, const char* why) {
    t_lastFailure = why;
    return hr;
}

// The largest side the device takes, and never above kMaxTextureSide.
uint32_t LargestSide(IDirect3DDevice8* device) {
    D3DCAPS8 caps{};
    if (FAILED(device->GetDeviceCaps(&caps))) {
        return kMaxTextureSide;
    }
    uint32_t side = kMaxTextureSide;
    // A reported limit of 0 is ignored, as it would otherwise reject every image.
    if (caps.MaxTextureWidth > 0 && caps.MaxTextureWidth < side) {
        side = caps.MaxTextureWidth;
    }
    if (caps.MaxTextureHeight > 0 && caps.MaxTextureHeight < side) {
        side = caps.MaxTextureHeight;
    }
    return side;
}

// The declared size is checked before any decoding, so that a small file cannot ask for
// gigabytes of texels.
bool Decode(const uint8_t* data, size_t size, uint32_t maxSide, DecodedImage* image,
            const char** why) {
    const ImageFileKind kind = SniffImageFile(data, size);
    uint32_t width = 0, height = 0;
    if (!DeclaredImageSize(data, size, kind, &width, &height, why)) {
        return false;
    }
    if (width == 0 || height == 0 || width > maxSide || height > maxSide) {
        *why = "image larger than the device's largest texture";
        return false;
    }
    if (kind == ImageFileKind::kDds) {
        // DecodeDdsImage is not given maxSide, so for DDS files the check above is what applies
        // the limit here.
        return DecodeDdsImage(data, size, image, why);
    }
    return DecodeImageFile(data, size, maxSide, image, why);
}

// Fills the levels the file did not bring from the last one it did.
bool CompleteChain(DecodedImage* image, uint32_t chain) {
    // Each pass shrinks the last level into the next slot, so every new level builds on the one
    // before it. The second bound keeps the index inside the levels array.
    while (image->levelCount < chain && image->levelCount < kDecodedImageMaxLevels) {
        if (!ShrinkImageLevel(image->levels[image->levelCount - 1],
                              &image->levels[image->levelCount])) {
            return false;
        }
        ++image->levelCount;
    }
    return true;
}

}  // namespace

HRESULT D3DXCreateTextureFromFile(IDirect3DDevice8* device, const char* file,
                                  IDirect3DTexture8** texture) {
    if (device == nullptr || file == nullptr || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *texture = nullptr;
    t_lastFailure = "";
    const std::string path = PlatformResolvePath(file);
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    if (!ReadFile(path, &bytes, &size)) {
        return Fail(E_FAIL, "the file cannot be read");
    }
    std::unique_ptr<DecodedImage> image(new (std::nothrow) DecodedImage());
    if (!image) {
        return Fail(E_OUTOFMEMORY, "out of memory");
    }
    const char* why = "";
    // The levelCount test protects the read of levels[0] below, should a decoder succeed without
    // producing a level.
    if (!Decode(bytes.get(), size, LargestSide(device), image.get(), &why) ||
        image->levelCount == 0) {
        return Fail(D3DXERR_INVALIDDATA, why != nullptr && why[0] != '\0' ? why : "no image");
    }
    const uint32_t width = image->levels[0].width, height = image->levels[0].height;
    const uint32_t chain = ChainLength(width, height);
    if (!CompleteChain(image.get(), chain)) {
        return Fail(E_OUTOFMEMORY, "out of memory");
    }
    IDirect3DTexture8* made = nullptr;
    HRESULT hr =
        device->CreateTexture(width, height, chain, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made);
    if (FAILED(hr)) {
        return Fail(hr, "the device cannot make the texture");
    }
    // Stops at the first level that fails, keeping its result in hr for the caller.
    for (uint32_t i = 0; i < chain && SUCCEEDED(hr); ++i) {
        hr = Upload(made, i, image->levels[i]);
    }
    if (FAILED(hr)) {
        // The texture has not been handed out yet, so it is released here and *texture stays null.
        made->Release();
        return Fail(hr, "the texture cannot be filled");
    }
    // The cast gives null for any other kind of device, and nothing is recorded then. The
    // recording gets the name the caller passed, not the resolved path.
    if (RecordingDevice* recording = dynamic_cast<RecordingDevice*>(device)) {
        recording->RecordTextureLoad(file, width, height, made);
    }
    *texture = made;
    return S_OK;
}

const char* D3DXLastTextureFailure() {
    return t_lastFailure;
}
