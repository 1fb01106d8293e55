#pragma once

#include <cstdint>

#include "platform/gfx/d3d8.h"

// The largest texture side the loader makes, whatever the device could take: enough for any
// texture of the game, and a bound on what a small file may make it allocate.
inline constexpr uint32_t kMaxTextureSide = 4096;

// The file could not be decoded as an image.
inline constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

// Texture creation from an image file as the extension library does it with its defaults: BMP,
// TGA, PNG, JPEG, binary PPM and DDS (DXT1/3/5 decoded, the usual uncompressed masks, stored mip
// levels). The texture is A8R8G8B8 in the managed pool, its top level the file's size (alpha 255
// where the file has none), with the full mip chain; levels the file does not bring are made
// with a box filter. The path goes through the platform's path resolution ("\" and letter case).
// S_OK; D3DERR_INVALIDCALL for missing arguments; E_FAIL when the file cannot be read;
// D3DXERR_INVALIDDATA when it is no image of those kinds, or declares a side larger than the
// device's largest texture (at most kMaxTextureSide; checked before decoding); the device's
// result when the texture cannot be made.
HRESULT D3DXCreateTextureFromFile(IDirect3DDevice8* device, const char* file,
                                  IDirect3DTexture8** texture);

// Why this thread's last D3DXCreateTextureFromFile failed, for the caller's log line ("" after a
// success).
const char* D3DXLastTextureFailure();
