#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/d3d8.h"

// Buffers and textures kept in CPU memory, shared by both devices. Each lock is checked against
// the resource's size; a failed allocation is reported by the creator, never thrown.

class MemoryVertexBuffer : public IDirect3DVertexBuffer8 {
public:
    // Null when the memory cannot be had.
    static MemoryVertexBuffer* Create(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool);

    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    const uint8_t* Bytes() const { return bytes_.get(); }
    uint32_t Length() const { return length_; }
    uint32_t LockCount() const { return locks_; }

protected:
    MemoryVertexBuffer() = default;
    bool Init(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool);

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t length_ = 0;
    D3DVERTEXBUFFER_DESC desc_{};
    uint32_t locks_ = 0;
};

class MemoryIndexBuffer : public IDirect3DIndexBuffer8 {
public:
    static MemoryIndexBuffer* Create(uint32_t length, uint32_t usage, D3DFORMAT format,
                                     D3DPOOL pool);

    HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    const uint8_t* Bytes() const { return bytes_.get(); }
    uint32_t Length() const { return length_; }
    D3DFORMAT Format() const { return desc_.Format; }
    uint32_t IndexSize() const { return desc_.Format == D3DFMT_INDEX32 ? 4 : 2; }
    // Grows with every lock, so that what a device derived from the indices can be kept.
    uint64_t Version() const { return version_; }

protected:
    MemoryIndexBuffer() = default;
    bool Init(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool);

private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t length_ = 0;
    D3DINDEXBUFFER_DESC desc_{};
    uint32_t locks_ = 0;
    uint64_t version_ = 0;
};

// A mip chain of uncompressed or block-compressed levels. The version grows with every unlock,
// so a device can tell when its own copy is stale.
//
// A device whose own copy holds a level's texels exactly may drop the level's memory (a texture
// is otherwise held twice, here and by the driver). A lock of a dropped level first has the
// device give every dropped level back (BackendCopy::restore), and from then on the texture
// stays in memory: what is locked after its upload is likely to be locked again.
class MemoryTexture : public IDirect3DTexture8 {
public:
    // levels 0 makes the full chain down to 1 by 1.
    static MemoryTexture* Create(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 D3DFORMAT format, D3DPOOL pool);
    // Whether the format can be held (an unknown format gives D3DERR_INVALIDCALL on creation).
    static bool FormatSupported(D3DFORMAT format);

    uint32_t SetLOD(uint32_t lod) override;
    uint32_t GetLOD() override { return lod_; }
    uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels_.size()); }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const D3DRECT* rect,
                     uint32_t flags) override;
    HRESULT UnlockRect(uint32_t level) override;

    struct Level {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t pitch = 0;  // bytes per row (per row of 4x4 blocks when compressed)
        uint32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes;
    };
    // A dropped level has no bytes.
    const Level& GetLevel(uint32_t level) const { return levels_[level]; }
    D3DFORMAT Format() const { return format_; }
    uint64_t Version() const { return version_; }

    // The device's side of a dropped level (see the class comment).
    bool IsDropped(uint32_t level) const { return !levels_[level].bytes; }
    bool HasDroppedLevels() const;
    // Whether the device may drop levels: not once a lock has found one dropped.
    bool MayDrop() const { return !relocked_; }
    // Frees the level's bytes; nothing while it is locked.
    void DropLevel(uint32_t level);
    // Memory again for a dropped level, for the device to fill: its bytes, or null when the
    // memory cannot be had (the level stays dropped). A level that is not dropped gives its own.
    uint8_t* RestoreLevel(uint32_t level);

    // A device's own copy of the texture (an OpenGL texture name). When the texture goes first,
    // its destructor tells the owner through forget; when the owner goes first it gives the
    // dropped levels back and clears this.
    struct BackendCopy {
        void* owner = nullptr;
        uint32_t handle = 0;
        uint64_t version = ~0ull;
        void (*forget)(void* owner, MemoryTexture* texture) = nullptr;
        uint64_t sampler = ~0ull;  // the filters and wrap modes last set on the copy
        // Fills every dropped level from the copy (RestoreLevel); null when nothing is dropped.
        void (*restore)(void* owner, MemoryTexture* texture) = nullptr;
        uint32_t first = 0;  // the level that is the copy's level 0 (the level of detail)
    };
    BackendCopy& Backend() { return backend_; }

protected:
    MemoryTexture() = default;
    ~MemoryTexture() override;
    bool Init(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
              D3DPOOL pool);

private:
    std::vector<Level> levels_;
    D3DFORMAT format_ = D3DFMT_UNKNOWN;
    uint32_t usage_ = 0;
    D3DPOOL pool_ = D3DPOOL_MANAGED;
    uint32_t lod_ = 0;
    uint64_t version_ = 0;
    std::vector<uint8_t> locked_;  // per level: 1 while locked
    bool relocked_ = false;        // a lock found a dropped level
    BackendCopy backend_;
};
