/*
 * Keeps the contents of vertex buffers, index buffers and textures in ordinary zeroed memory and
 * hands out pointers into it through lock calls. Each Create builds an object and runs Init, and
 * gives null if either step fails. Buffers count their locks and may be locked repeatedly, while a
 * texture level takes one lock at a time. A texture can also lose the bytes of a level through
 * DropLevel; the next LockRect then asks the backend callback to bring them back. No locking
 * between threads is done here.
 */
#include "platform/gfx/memory_resources.h"

#include <new>

namespace {

// Gives null for size 0, for sizes above 2^31 - 1 and when memory runs out, so callers have one
// failure to test. It also means that a buffer of length 0 cannot be created. The empty
// parentheses after the array are what zero the bytes.
std::unique_ptr<uint8_t[]> AllocateZeroed(uint64_t size) {
    if (size == 0 || size > 0x7FFFFFFFu) {
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]());
    return bytes;
}

// Checks offset and size against the length; size 0 means "to the end".
bool LockRange(uint32_t length, uint32_t offset, uint32_t size) {
    if (offset > length) {
        return false;
    }
    // The sum can wrap around in 32 bits, which the test against offset catches: offset 16 with
    // size 0xFFFFFFF8 gives end 8, below 16, and is refused. With length 100, offset 40 and size
    // 0, end is 100.
    const uint32_t end = size == 0 ? length : offset + size;
    return end >= offset && end <= length;
}

bool IsCompressed(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 ||
           format == D3DFMT_DXT4 || format == D3DFMT_DXT5;
}

}  // namespace

// ---- vertex buffer ----

MemoryVertexBuffer* MemoryVertexBuffer::Create(uint32_t length, uint32_t usage, uint32_t fvf,
                                               D3DPOOL pool) {
    MemoryVertexBuffer* buffer = new (std::nothrow) MemoryVertexBuffer();
    if (buffer != nullptr && !buffer->Init(length, usage, fvf, pool)) {
        // A buffer whose Init failed is given up through Release, like any other reference, and
        // never reaches the caller.
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

bool MemoryVertexBuffer::Init(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool) {
    bytes_ = AllocateZeroed(length);
    if (!bytes_) {
        return false;
    }
    length_ = length;
    desc_ = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    return true;
}

// The last parameter, the lock flags, is ignored. The pointer leads straight into bytes_, so
// writes take effect at once and Unlock has nothing to copy.
HRESULT MemoryVertexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) {
    if (data == nullptr || !LockRange(length_, offset, size)) {
        return D3DERR_INVALIDCALL;
    }
    *data = bytes_.get() + offset;
    ++locks_;
    return D3D_OK;
}

HRESULT MemoryVertexBuffer::Unlock() {
    // An Unlock without a matching Lock is refused, which also keeps the count from wrapping below
    // zero.
    if (locks_ == 0) {
        return D3DERR_INVALIDCALL;
    }
    --locks_;
    return D3D_OK;
}

HRESULT MemoryVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = desc_;
    return D3D_OK;
}

// ---- index buffer ----

MemoryIndexBuffer* MemoryIndexBuffer::Create(uint32_t length, uint32_t usage, D3DFORMAT format,
                                             D3DPOOL pool) {
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) {
        return nullptr;
    }
    MemoryIndexBuffer* buffer = new (std::nothrow) MemoryIndexBuffer();
    if (buffer != nullptr && !buffer->Init(length, usage, format, pool)) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

bool MemoryIndexBuffer::Init(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool) {
    bytes_ = AllocateZeroed(length);
    if (!bytes_) {
        return false;
    }
    length_ = length;
    desc_ = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    return true;
}

HRESULT MemoryIndexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) {
    if (data == nullptr || !LockRange(length_, offset, size)) {
        return D3DERR_INVALIDCALL;
    }
    *data = bytes_.get() + offset;
    ++locks_;
    ++version_;
    return D3D_OK;
}

HRESULT MemoryIndexBuffer::Unlock() {
    if (locks_ == 0) {
        return D3DERR_INVALIDCALL;
    }
    --locks_;
    return D3D_OK;
}

HRESULT MemoryIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (desc == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *desc = desc_;
    return D3D_OK;
}

// ---- texture ----

MemoryTexture::~MemoryTexture() {
    // The callback runs while the members still exist, as they are destroyed only after this body.
    // It receives the pointer so that the owner can find what it holds for this texture.
    if (backend_.forget != nullptr) {
        backend_.forget(backend_.owner, this);
    }
}

bool MemoryTexture::FormatSupported(D3DFORMAT format) {
    return D3DFormatBytesPerPixel(format) != 0 || IsCompressed(format);
}

MemoryTexture* MemoryTexture::Create(uint32_t width, uint32_t height, uint32_t levels,
                                     uint32_t usage, D3DFORMAT format, D3DPOOL pool) {
    // The size limit keeps the level arithmetic within 32 bits: 16384 x 16384 at 4 bytes per pixel
    // is 2^30 bytes, which AllocateZeroed still accepts.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || !FormatSupported(format)) {
        return nullptr;
    }
    MemoryTexture* texture = new (std::nothrow) MemoryTexture();
    if (texture != nullptr && !texture->Init(width, height, levels, usage, format, pool)) {
        texture->Release();
        return nullptr;
    }
    return texture;
}

bool MemoryTexture::Init(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                         D3DFORMAT format, D3DPOOL pool) {
    // Counts the full chain down to 1x1, with each side halved and held at 1. An 8x2 texture has
    // 8x2, 4x1, 2x1 and 1x1, so 4 levels; asking for 0 or for more than 4 gives those 4.
    uint32_t chain = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1;
         w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
        ++chain;
    }
    const uint32_t count = (levels == 0 || levels > chain) ? chain : levels;
    levels_.resize(count);
    locked_.assign(count, 0);
    uint32_t w = width;
    uint32_t h = height;
    for (Level& level : levels_) {
        level.width = w;
        level.height = h;
        if (IsCompressed(format)) {
            // Compressed levels are stored in 4x4 blocks, and a partly covered block takes its
            // full space. A DXT1 level 10 wide has 3 blocks per row and a pitch of 24; a 1x1 level
            // still takes one block.
            const uint32_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
            level.pitch = ((w + 3) / 4) * blockBytes;
            level.size = level.pitch * ((h + 3) / 4);
        } else {
            level.pitch = w * D3DFormatBytesPerPixel(format);
            level.size = level.pitch * h;
        }
        level.bytes = AllocateZeroed(level.size);
        if (!level.bytes) {
            return false;
        }
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    format_ = format;
    usage_ = usage;
    pool_ = pool;
    return true;
}

// Clamps to the last level, so 9 on a 4-level texture is stored as 3, and returns the value held
// before. The version advances even if the value stays the same. Init leaves at least one level,
// so the subtraction cannot wrap.
uint32_t MemoryTexture::SetLOD(uint32_t lod) {
    const uint32_t previous = lod_;
    const uint32_t last = static_cast<uint32_t>(levels_.size()) - 1;
    lod_ = lod > last ? last : lod;
    ++version_;
    return previous;
}

HRESULT MemoryTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
    if (desc == nullptr || level >= levels_.size()) {
        return D3DERR_INVALIDCALL;
    }
    const Level& l = levels_[level];
    *desc = {format_, D3DRTYPE_SURFACE,    usage_,  pool_,
             l.size,  D3DMULTISAMPLE_NONE, l.width, l.height};
    return D3D_OK;
}

HRESULT MemoryTexture::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const D3DRECT* rect,
                                uint32_t) {
    if (locked == nullptr || level >= levels_.size() || locked_[level] != 0) {
        return D3DERR_INVALIDCALL;
    }
    Level& l = levels_[level];
    uint32_t offset = 0;
    if (rect != nullptr) {
        // The signs are tested first, because the casts below would turn a negative coordinate
        // into a huge one. An empty rectangle is refused too.
        if (rect->x1 < 0 || rect->y1 < 0 || rect->x2 <= rect->x1 || rect->y2 <= rect->y1 ||
            static_cast<uint32_t>(rect->x2) > l.width ||
            static_cast<uint32_t>(rect->y2) > l.height) {
            return D3DERR_INVALIDCALL;
        }
        if (IsCompressed(format_)) {
            // The corner must lie on a block boundary, as a pointer cannot start inside a block.
            // The or tests both coordinates at once: 4 and 6 give 6, whose low bits are not 0. The
            // far edges are free, since small levels end inside a block.
            if ((rect->x1 | rect->y1) & 3) {
                return D3DERR_INVALIDCALL;
            }
            const uint32_t blockBytes = format_ == D3DFMT_DXT1 ? 8 : 16;
            // In a DXT1 level 64 wide the pitch is 128, so a corner at x 8, y 4 gives 1 * 128 + 2
            // * 8 = 144.
            offset = static_cast<uint32_t>(rect->y1 / 4) * l.pitch +
                     static_cast<uint32_t>(rect->x1 / 4) * blockBytes;
        } else {
            offset = static_cast<uint32_t>(rect->y1) * l.pitch +
                     static_cast<uint32_t>(rect->x1) * D3DFormatBytesPerPixel(format_);
        }
    }
    // A level the device dropped comes back from its copy.
    if (!l.bytes) {
        relocked_ = true;
        if (backend_.restore != nullptr) {
            backend_.restore(backend_.owner, this);
        }
        // Tested again because there may be no callback, or it may have left the level empty. The
        // level is then not marked as locked.
        if (!l.bytes) {
            return E_OUTOFMEMORY;
        }
    }
    locked->Pitch = static_cast<int32_t>(l.pitch);
    locked->pBits = l.bytes.get() + offset;
    locked_[level] = 1;
    return D3D_OK;
}

HRESULT MemoryTexture::UnlockRect(uint32_t level) {
    if (level >= levels_.size() || locked_[level] == 0) {
        return D3DERR_INVALIDCALL;
    }
    locked_[level] = 0;
    // The version advances here, once the caller has finished writing, so the new number stands
    // for the complete contents.
    ++version_;
    return D3D_OK;
}

bool MemoryTexture::HasDroppedLevels() const {
    for (const Level& level : levels_) {
        if (!level.bytes) {
            return true;
        }
    }
    return false;
}

void MemoryTexture::DropLevel(uint32_t level) {
    // A locked level keeps its bytes, since the caller still holds a pointer into them; the
    // request is then ignored without notice. Size and pitch survive a drop, which lets
    // RestoreLevel allocate the same amount again.
    if (level < levels_.size() && locked_[level] == 0) {
        levels_[level].bytes.reset();
    }
}

// Bytes that are still present are returned unchanged. A dropped level comes back zeroed, so the
// caller has to fill in its contents. Null means a level out of range or no memory.
uint8_t* MemoryTexture::RestoreLevel(uint32_t level) {
    if (level >= levels_.size()) {
        return nullptr;
    }
    Level& l = levels_[level];
    if (!l.bytes) {
        l.bytes = AllocateZeroed(l.size);
    }
    return l.bytes.get();
}
