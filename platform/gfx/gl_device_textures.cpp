/*
 * Keeps OpenGL textures in step with in-memory ones and turns Direct3D texture stages into texture
 * units with combiners, coordinate generation and matrices. For a draw, ApplyTextures walks the
 * active stages; each selects its unit, binds and if necessary uploads its texture, then applies
 * its sampler and environment. A texture's BackendCopy records which device holds it and what was
 * uploaded, and sent_.stages records each unit's state to avoid repeated calls. Most calls here
 * act on the active unit or the bound texture, so selecting and binding must come first. Uploaded
 * levels may be dropped from memory and are read back on demand.
 */
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/gl_device_internal.h"
#include "platform/gfx/gl_texels.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace gldev {

// The bind lands on the active unit, while the record is indexed by stage, so SelectUnit(stage)
// must have run first or the record describes the wrong unit.
void GlDevice::BindName(uint32_t stage, GLuint name) {
    GlSentState::Stage& sent = sent_.stages[stage];
    if (sent.bound != name) {
        glBindTexture(GL_TEXTURE_2D, name);
        sent.bound = name;
    }
}

void GlDevice::BindWhiteTexture(uint32_t stage) {
    // Created on first use and then shared by the stages. One texel is enough, as every coordinate
    // reads the same colour.
    if (whiteTexture_ == 0) {
        glGenTextures(1, &whiteTexture_);
        BindName(stage, whiteTexture_);
        const uint32_t white = 0xFFFFFFFFu;
        // GL_BGRA with the reversed packed type reads each 32-bit word as 0xAARRGGBB on either
        // byte order. The texture uploads and read-backs use the same pair.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        return;
    }
    BindName(stage, whiteTexture_);
}

void GlDevice::UploadTexture(uint32_t stage, MemoryTexture* texture) {
    MemoryTexture::BackendCopy& copy = texture->Backend();
    // The texture has no copy on this device yet. After any other owner has let go, it gets a new
    // name and an all-ones version meaning that nothing is uploaded, so the version test below
    // falls through to the upload.
    if (copy.owner != this) {
        TakeOver(texture);
        GLuint name = 0;
        glGenTextures(1, &name);
        copy = MemoryTexture::BackendCopy{this, name, ~0ull, &ForgetTexture};
        copy.restore = &RestoreTextureCopy;
        textures_.push_back(texture);
    }
    // Bound before the version test, since the draw needs the binding even when no upload follows,
    // and the read-back and upload below both work on the bound texture.
    BindName(stage, copy.handle);
    if (copy.version == texture->Version()) {
        return;
    }
    // A new level of detail goes up from the memory copy: the levels dropped for the old one
    // come back first.
    ReadBackLevels(texture);
    copy.version = texture->Version();
    const uint32_t levels = texture->GetLevelCount();
    // The level of detail becomes OpenGL's level 0 and the larger levels aren't uploaded. With 5
    // levels and a LOD of 2, levels 2, 3 and 4 go to 0, 1 and 2; a LOD of 9 is limited to 4,
    // leaving just the smallest level.
    const uint32_t first = std::min(texture->GetLOD(), levels - 1);
    const D3DFORMAT format = texture->Format();
    const uint32_t bytesPerTexel = D3DFormatBytesPerPixel(format);
    std::vector<uint32_t> argb;
    for (uint32_t level = first; level < levels; ++level) {
        const MemoryTexture::Level& l = texture->GetLevel(level);
        const GLint target = static_cast<GLint>(level - first);
        if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5 ||
            format == D3DFMT_DXT2 || format == D3DFMT_DXT4) {
            if (!ext_.s3tc) {
                continue;
            }
            // DXT2 shares its block layout with DXT3, and DXT4 with DXT5; they differ only in
            // whether the colours are premultiplied by alpha, so each pair can use one internal
            // format.
            const GLenum internal = format == D3DFMT_DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                    : format == D3DFMT_DXT5 || format == D3DFMT_DXT4
                                        ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                        : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
            ext_.compressedTexImage2D(GL_TEXTURE_2D, target, internal,
                                      static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height),
                                      0, static_cast<GLsizei>(l.size), l.bytes.get());
            continue;
        }
        // Every other format goes up as 0xAARRGGBB words, which A8R8G8B8 rows already are.
        const void* words = l.bytes.get();
        // A8R8G8B8 memory is passed straight to OpenGL with no row length, so its rows must be
        // packed without padding. Other formats are read row by row by their pitch and written out
        // tightly into argb, which is reused from level to level.
        if (format != D3DFMT_A8R8G8B8) {
            argb.resize(static_cast<size_t>(l.width) * l.height);
            for (uint32_t y = 0; y < l.height; ++y) {
                const uint8_t* row = l.bytes.get() + static_cast<size_t>(y) * l.pitch;
                for (uint32_t x = 0; x < l.width; ++x) {
                    argb[static_cast<size_t>(y) * l.width + x] =
                        TexelToArgb(format, row + static_cast<size_t>(x) * bytesPerTexel);
                }
            }
            words = argb.data();
        }
        glTexImage2D(GL_TEXTURE_2D, target, GL_RGBA8, static_cast<GLsizei>(l.width),
                     static_cast<GLsizei>(l.height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     words);
    }
    // Limits the chain to the levels sent, 5 - 1 - 2 = 2 in the example above. Without it a
    // mipmapping filter would expect smaller levels down to 1 x 1 and treat a shorter chain as
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1 - first));
    // Stored only now because the read-back above needed the old value to find the old levels.
    // From here on it describes the chain just uploaded, and DropUploadedLevels starts from it.
    copy.first = first;
    // A failed upload (too large, no memory) keeps the memory copy.
    if (glGetError() == GL_NO_ERROR) {
        DropUploadedLevels(texture);
    }
}

void GlDevice::TakeOver(MemoryTexture* texture) {
    MemoryTexture::BackendCopy& copy = texture->Backend();
    if (copy.owner == nullptr) {
        return;
    }
    // Another device's copy: it gives the dropped levels back, then lets the texture go.
    if (copy.restore != nullptr) {
        // Restoring has to come before forgetting: dropped levels exist only in the other device's
        // OpenGL texture, and the link to it ends with forget.
        copy.restore(copy.owner, texture);
    }
    if (copy.forget != nullptr) {
        copy.forget(copy.owner, texture);
    }
    copy = MemoryTexture::BackendCopy{};
    // Restoring on another device makes that device's context current, so this one is selected
    // again before the caller goes on to create names and upload.
    MakeCurrent();
}

void GlDevice::DropUploadedLevels(MemoryTexture* texture) {
    // Once dropped, a level can be rebuilt only from OpenGL's 8-bit ARGB copy, so the format has
    // to survive the trip there and back bit for bit.
    if (!texture->MayDrop() || !ArgbKeepsEveryBit(texture->Format())) {
        return;
    }
    // Starts at the first uploaded level. Larger levels skipped by the LOD have no OpenGL copy, so
    // their memory is the only one and must stay.
    for (uint32_t level = texture->Backend().first; level < texture->GetLevelCount(); ++level) {
        texture->DropLevel(level);
    }
}

// Needs this device's context current and the texture bound on the active unit, because
// glGetTexImage reads from whatever is bound there.
void GlDevice::ReadBackLevels(MemoryTexture* texture) {
    const uint32_t first = texture->Backend().first;
    const D3DFORMAT format = texture->Format();
    const uint32_t bytesPerTexel = D3DFormatBytesPerPixel(format);
    std::vector<uint32_t> argb;
    for (uint32_t level = first; level < texture->GetLevelCount(); ++level) {
        // A level still in memory is left alone: it may hold newer texels than the uploaded copy,
        // and reading back would overwrite them.
        if (!texture->IsDropped(level)) {
            continue;
        }
        uint8_t* bytes = texture->RestoreLevel(level);
        if (bytes == nullptr) {
            continue;  // no memory: the level stays dropped, and a lock of it fails
        }
        const MemoryTexture::Level& l = texture->GetLevel(level);
        // Undoes the shift made at upload: with first 2, level 3 of the texture is OpenGL's level
        // 1.
        const GLint source = static_cast<GLint>(level - first);
        if (format == D3DFMT_A8R8G8B8) {
            glGetTexImage(GL_TEXTURE_2D, source, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, bytes);
            continue;
        }
        // The words come back tightly packed, so they go through a buffer and are converted into
        // rows spaced by the level's own pitch, the reverse of the upload.
        argb.resize(static_cast<size_t>(l.width) * l.height);
        glGetTexImage(GL_TEXTURE_2D, source, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
        for (uint32_t y = 0; y < l.height; ++y) {
            uint8_t* row = bytes + static_cast<size_t>(y) * l.pitch;
            for (uint32_t x = 0; x < l.width; ++x) {
                ArgbToTexel(format, argb[static_cast<size_t>(y) * l.width + x],
                            row + static_cast<size_t>(x) * bytesPerTexel);
            }
        }
    }
}

void GlDevice::Restore(MemoryTexture* texture) {
    // Nothing to do unless this device holds the copy and some level is absent from memory, so the
    // context and binding aren't disturbed needlessly.
    if (texture->Backend().owner != this || !texture->HasDroppedLevels()) {
        return;
    }
    // The order is fixed: the context first, then unit 0, then the bind, as each step acts on what
    // the one before it selected.
    MakeCurrent();
    SelectUnit(0);
    BindName(0, texture->Backend().handle);
    ReadBackLevels(texture);
    // Stage 0's binding moved under the draws' record.
    dirty_ |= kDirtyTextures;
}

namespace {

// One stage's colour or alpha operation as a texture-environment combiner.
void SetCombine(bool alpha, uint32_t op, const uint32_t args[3]) {
    // Colour and alpha have separate combiners with parallel enumerants. The switch below only
    // picks a mode, a scale and the arguments a, b and c for sources 0, 1 and 2; the OpenGL calls
    // all follow at the end.
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLenum sources[3] = {alpha ? GLenum{GL_SOURCE0_ALPHA} : GLenum{GL_SOURCE0_RGB},
                               alpha ? GLenum{GL_SOURCE1_ALPHA} : GLenum{GL_SOURCE1_RGB},
                               alpha ? GLenum{GL_SOURCE2_ALPHA} : GLenum{GL_SOURCE2_RGB}};
    const GLenum operands[3] = {alpha ? GLenum{GL_OPERAND0_ALPHA} : GLenum{GL_OPERAND0_RGB},
                                alpha ? GLenum{GL_OPERAND1_ALPHA} : GLenum{GL_OPERAND1_RGB},
                                alpha ? GLenum{GL_OPERAND2_ALPHA} : GLenum{GL_OPERAND2_RGB}};
    // D3DTA_CURRENT takes the default, GL_PREVIOUS. On unit 0 OpenGL defines that as the primary
    // colour, which matches Direct3D, where the first stage's current colour is the diffuse one.
    auto source = [](uint32_t arg) -> GLenum {
        switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE:
                return GL_PRIMARY_COLOR;
            case D3DTA_TEXTURE:
                return GL_TEXTURE;
            case D3DTA_TFACTOR:
                return GL_CONSTANT;
            default:
                return GL_PREVIOUS;
        }
    };
    // The alpha combiner accepts only alpha operands, so it gets one in either case. The colour
    // combiner reads alpha only when the argument asks for replication; D3DTA_TEXTURE with
    // D3DTA_COMPLEMENT, for instance, gives one minus the texture colour.
    auto operand = [alpha](uint32_t arg) -> GLenum {
        const bool complement = (arg & D3DTA_COMPLEMENT) != 0;
        if (alpha || (arg & D3DTA_ALPHAREPLICATE)) {
            return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
        }
        return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
    };
    // args[0] is ARG1, args[1] ARG2, args[2] ARG0.
    GLenum mode = GL_MODULATE;
    GLfloat factor = 1.0f;
    uint32_t a = args[0];
    uint32_t b = args[1];
    uint32_t c = args[2];
    // The multiply-add combiner computes source0 x source2 + source1.
    const uint32_t kReplicate = D3DTA_ALPHAREPLICATE, kComplement = D3DTA_COMPLEMENT;
    // Puts the second factor in c and the addend in b, because this mode multiplies sources 0 and
    // 2. Swapping them would multiply by the addend.
    auto multiplyAdd = [&](uint32_t product0, uint32_t product1, uint32_t addend) {
        mode = GL_MODULATE_ADD_ATI;
        a = product0;
        c = product1;
        b = addend;
    };
    // The operations exempted inside the range use interpolation or a dot product rather than the
    // multiply-add mode, so they keep their own cases.
    if (!g_bCombine3 && op >= D3DTOP_ADDSMOOTH && op <= D3DTOP_MULTIPLYADD &&
        op != D3DTOP_BLENDDIFFUSEALPHA && op != D3DTOP_BLENDTEXTUREALPHA &&
        op != D3DTOP_BLENDFACTORALPHA && op != D3DTOP_BLENDCURRENTALPHA &&
        op != D3DTOP_DOTPRODUCT3) {
        op = D3DTOP_MODULATE;  // no multiply-add combiner: the nearest plain operation
    }
    switch (op) {
        case D3DTOP_PREMODULATE:
        case D3DTOP_BUMPENVMAP:
        case D3DTOP_BUMPENVMAPLUMINANCE: {
            // Shared by all stages and by the three operations: only the first one met is logged,
            // as this code can run for every draw.
            static bool reported = false;
            if (!reported) {
                reported = true;
                SDL_Log("texture stage operation %u has no fixed-function form: SELECTARG1", op);
            }
            mode = GL_REPLACE;
            break;
        }
        case D3DTOP_ADDSMOOTH:
            // A smooth add is ARG1 + ARG2 - ARG1 x ARG2, rewritten as ARG2 x (1 - ARG1) + ARG1 to
            // fit one multiply-add. Two inputs of 0.5 give 0.25 + 0.5 = 0.75.
            multiplyAdd(args[1], args[0] | kComplement, args[0]);
            break;
        case D3DTOP_BLENDTEXTUREALPHAPM:
            // ARG1 is already multiplied by its alpha, so only ARG2 is weighted, by one minus the
            // texture's alpha. With ARG1 0.3, ARG2 0.8 and alpha 0.75, the result is 0.8 x 0.25 +
            // 0.3 = 0.5.
            multiplyAdd(args[1], D3DTA_TEXTURE | kReplicate | kComplement, args[0]);
            break;
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
            // ARG1 serves twice, its alpha as a factor and its colour as the addend. The next
            // three cases vary which of the two is replicated or complemented.
            multiplyAdd(args[0] | kReplicate, args[1], args[0]);
            break;
        case D3DTOP_MODULATECOLOR_ADDALPHA:
            multiplyAdd(args[0], args[1], args[0] | kReplicate);
            break;
        case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
            multiplyAdd(args[0] | kReplicate | kComplement, args[1], args[0]);
            break;
        case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
            multiplyAdd(args[0] | kComplement, args[1], args[0] | kReplicate);
            break;
        case D3DTOP_MULTIPLYADD:
            // ARG0, held in args[2], is the addend: 0.5 x 0.4 + 0.1 gives 0.3 for ARG1 0.5, ARG2
            // 0.4 and ARG0 0.1.
            multiplyAdd(args[0], args[1], args[2]);
            break;
        case D3DTOP_SELECTARG1:
            mode = GL_REPLACE;
            break;
        case D3DTOP_SELECTARG2:
            mode = GL_REPLACE;
            a = args[1];
            break;
        case D3DTOP_MODULATE2X:
            factor = 2.0f;
            break;
        case D3DTOP_MODULATE4X:
            factor = 4.0f;
            break;
        case D3DTOP_ADD:
            mode = GL_ADD;
            break;
        case D3DTOP_ADDSIGNED:
            mode = GL_ADD_SIGNED;
            break;
        case D3DTOP_ADDSIGNED2X:
            // The scale is applied after the signed add: 0.5 and 0.5 give 0.5 + 0.5 - 0.5 = 0.5,
            // doubled to 1.0.
            mode = GL_ADD_SIGNED;
            factor = 2.0f;
            break;
        case D3DTOP_SUBTRACT:
            mode = GL_SUBTRACT;
            break;
        case D3DTOP_BLENDDIFFUSEALPHA:
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDFACTORALPHA:
        case D3DTOP_BLENDCURRENTALPHA:
            // Interpolation computes source0 x source2 + source1 x (1 - source2), so ARG1 and ARG2
            // stay in place and only the weight is chosen. With ARG1 1.0, ARG2 0.2 and a weight of
            // 0.25 the result is 0.25 + 0.15 = 0.4.
            mode = GL_INTERPOLATE;
            c = op == D3DTOP_BLENDDIFFUSEALPHA   ? D3DTA_DIFFUSE
                : op == D3DTOP_BLENDTEXTUREALPHA ? D3DTA_TEXTURE
                : op == D3DTOP_BLENDFACTORALPHA  ? D3DTA_TFACTOR
                                                 : D3DTA_CURRENT;
            // Makes the colour combiner weight by the chosen source's alpha; without it each
            // channel would be weighted by its own colour.
            c |= D3DTA_ALPHAREPLICATE;
            break;
        case D3DTOP_LERP:
            // The weight is ARG0, which already sits in the third place, so the result is ARG1 x
            // ARG0 + ARG2 x (1 - ARG0).
            mode = GL_INTERPOLATE;
            a = args[0];
            b = args[1];
            c = args[2];
            break;
        case D3DTOP_DOTPRODUCT3:
            // The dot product is a mode of the colour combiner only, so the alpha side multiplies
            // its arguments instead.
            mode = alpha ? GL_MODULATE : GL_DOT3_RGB;
            break;
        default:
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    const uint32_t chosen[3] = {a, b, c};
    // All three sources are set even for modes that read one or two; OpenGL ignores the extra
    // ones.
    for (int i = 0; i < 3; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, sources[i], static_cast<GLint>(source(chosen[i])));
        glTexEnvi(GL_TEXTURE_ENV, operands[i], static_cast<GLint>(operand(chosen[i])));
    }
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

}  // namespace

void GlDevice::SelectUnit(uint32_t stage) {
    // Without the multitexture entry point there is only the first unit, so the call does nothing
    // and the record stays as it was.
    if (ext_.activeTexture != nullptr && sent_.activeUnit != stage) {
        ext_.activeTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
        sent_.activeUnit = stage;
    }
}

// The client unit, which texture coordinate arrays refer to, is separate from the active unit in
// OpenGL and has its own record; selecting one doesn't move the other.
void GlDevice::SelectClientUnit(uint32_t stage) {
    if (ext_.clientActiveTexture != nullptr && sent_.clientUnit != stage) {
        ext_.clientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
        sent_.clientUnit = stage;
    }
}

// The filters and wrap modes belong to the texture object, so they are kept with its copy.
void GlDevice::SetSampler(MemoryTexture* texture, const uint32_t* ts) {
    // Mipmapping needs both a filter and more than one level; a texture with a single level takes
    // the plain filter whatever D3DTSS_MIPFILTER says.
    const bool mip = ts[D3DTSS_MIPFILTER] != D3DTEXF_NONE && texture->GetLevelCount() > 1;
    // Filters ranked above linear, such as anisotropic, are treated as linear by the >= tests.
    const bool linearMin = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
    const bool linearMip = ts[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR;
    GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    if (mip) {
        // The first part of each name is the filter within a level and the second the one between
        // levels: linear MINFILTER with point MIPFILTER gives GL_LINEAR_MIPMAP_NEAREST.
        minFilter = linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                              : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    }
    const GLint magFilter = ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    auto wrap = [](uint32_t address) -> GLint {
        switch (address) {
            case D3DTADDRESS_MIRROR:
                return GL_MIRRORED_REPEAT;
            case D3DTADDRESS_CLAMP:
                return GL_CLAMP_TO_EDGE;
            case D3DTADDRESS_BORDER:
                return GL_CLAMP_TO_BORDER;
            default:
                return GL_REPEAT;
        }
    };
    const GLint wrapS = wrap(ts[D3DTSS_ADDRESSU]);
    const GLint wrapT = wrap(ts[D3DTSS_ADDRESSV]);
    // Packs the four choices, each fitting 16 bits, into one comparable value. Linear filters
    // (0x2601) with repeat (0x2901) on both axes give 0x2901290126012601.
    const uint64_t key = static_cast<uint64_t>(minFilter & 0xFFFF) |
                         static_cast<uint64_t>(magFilter & 0xFFFF) << 16 |
                         static_cast<uint64_t>(wrapS & 0xFFFF) << 32 |
                         static_cast<uint64_t>(wrapT & 0xFFFF) << 48;
    MemoryTexture::BackendCopy& copy = texture->Backend();
    if (copy.sampler == key) {
        return;
    }
    copy.sampler = key;
    // These calls change the bound texture, so UploadTexture must have bound this one on the
    // active unit beforehand.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
}

void GlDevice::ApplyCombine(uint32_t stage) {
    const uint32_t* ts = state_.stageStates[stage];
    // A combiner has no off switch for alpha alone, so a disabled alpha operation passes ALPHAARG2
    // through. With D3DTA_CURRENT there, the previous stage's alpha carries on unchanged.
    const uint32_t alphaOp =
        ts[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ? D3DTOP_SELECTARG2 : ts[D3DTSS_ALPHAOP];
    // args[0] is ARG1, args[1] ARG2, args[2] ARG0.
    const uint32_t key[9] = {ts[D3DTSS_COLOROP],
                             ts[D3DTSS_COLORARG1],
                             ts[D3DTSS_COLORARG2],
                             ts[D3DTSS_COLORARG0],
                             alphaOp,
                             ts[D3DTSS_ALPHAARG1],
                             ts[D3DTSS_ALPHAARG2],
                             ts[D3DTSS_ALPHAARG0],
                             state_.renderStates[D3DRS_TEXTUREFACTOR]};
    // The texture factor is one render state in Direct3D but a constant of each unit in OpenGL.
    // Keeping it in every stage's key makes a changed factor reach each stage as it is next
    // applied.
    GlSentState::Stage& sent = sent_.stages[stage];
    if (sent.combineKnown && std::memcmp(sent.combine, key, sizeof key) == 0) {
        return;
    }
    sent.combineKnown = true;
    std::memcpy(sent.combine, key, sizeof key);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    GLfloat factor[4];
    ColorToFloats(key[8], factor);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
    // The key is laid out so that each operation is followed by its ARG1, ARG2 and ARG0; key + 1
    // and key + 5 therefore serve directly as the argument arrays.
    SetCombine(false, key[0], key + 1);
    SetCombine(true, key[4], key + 5);
}

// Texture coordinates: a set of the vertex, or generated in camera space.
void GlDevice::ApplyTexGen(uint32_t stage) {
    // The upper half of the word names the generation mode and the lower half a coordinate set, so
    // only the upper half decides here.
    const uint32_t generate = state_.stageStates[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
    GlSentState::Stage& sent = sent_.stages[stage];
    // Generation is switched off when it isn't wanted or the mode changes, and the second test
    // returns when nothing is left to set up. An unchanged mode skips this block and returns
    // below; a new one is switched off here and on again at the end.
    if (generate == 0 || sent.texGen != generate) {
        sent.genS.Set(GL_TEXTURE_GEN_S, false);
        sent.genT.Set(GL_TEXTURE_GEN_T, false);
        sent.genR.Set(GL_TEXTURE_GEN_R, false);
    }
    if (generate == 0 || sent.texGen == generate) {
        sent.texGen = generate;
        return;
    }
    sent.texGen = generate;
    const GLint mode = generate == D3DTSS_TCI_CAMERASPACENORMAL     ? GL_NORMAL_MAP
                       : generate == D3DTSS_TCI_CAMERASPACEPOSITION ? GL_EYE_LINEAR
                                                                    : GL_REFLECTION_MAP;
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
    if (mode == GL_EYE_LINEAR) {
        static const GLfloat kS[4] = {1, 0, 0, 0};
        static const GLfloat kT[4] = {0, 1, 0, 0};
        static const GLfloat kR[4] = {0, 0, 1, 0};
        // OpenGL multiplies eye planes by the inverse of the current modelview when they are set.
        // Under an identity matrix they stay plain axes, so s, t and r become the camera-space x,
        // y and z. The pop brings back the matrix that ApplyTransformsAndLights has on record.
        glPushMatrix();
        glLoadIdentity();
        glTexGenfv(GL_S, GL_EYE_PLANE, kS);
        glTexGenfv(GL_T, GL_EYE_PLANE, kT);
        glTexGenfv(GL_R, GL_EYE_PLANE, kR);
        glPopMatrix();
    }
    sent.genS.Set(GL_TEXTURE_GEN_S, true);
    sent.genT.Set(GL_TEXTURE_GEN_T, true);
    sent.genR.Set(GL_TEXTURE_GEN_R, true);
}

void GlDevice::ApplyTextureMatrix(uint32_t stage, const VertexLayout& layout) {
    const uint32_t* ts = state_.stageStates[stage];
    // The low byte holds the coordinate count; D3DTTFF_PROJECTED lies above it and is tested
    // separately. The projected flag by itself therefore counts as disabled and leaves the
    // identity matrix.
    const uint32_t flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
    D3DMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    if (flags != D3DTTFF_DISABLE) {
        m = state_.texture[stage];
        const uint32_t index = ts[D3DTSS_TEXCOORDINDEX];
        const uint32_t set = index & 0xFFFFu;
        const bool generated = (index & 0xFFFF0000u) != 0;
        // Generated coordinates have three components. A set the vertex doesn't carry is taken as
        // having two.
        const int size = generated ? 3 : (set < layout.texSets ? layout.texSize[set] : 2);
        if (size == 2) {
            // Two coordinates enter the original as (u, v, 1, 0), OpenGL's as (s, t, 0, 1):
            // the third row carries the translation.
            for (int c = 0; c < 4; ++c) {
                // A matrix that scrolls u by 0.25 holds it in m[2][0]; moved to m[3][0] it is
                // added once to s. The third row is then cleared, as OpenGL feeds it a zero.
                m.m[3][c] = m.m[2][c];
                m.m[2][c] = 0.0f;
            }
        }
        if ((ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) == 0) {
            // Without projection the original ignores the fourth output; OpenGL always divides
            // by it, so it must stay 1.
            for (int r = 0; r < 4; ++r) {
                m.m[r][3] = r == 3 ? 1.0f : 0.0f;
            }
        }
    }
    GlSentState::Stage& sent = sent_.stages[stage];
    if (sent.matrixKnown && std::memcmp(&sent.matrix, &m, sizeof m) == 0) {
        return;
    }
    sent.matrixKnown = true;
    sent.matrix = m;
    // The texture matrix belongs to the active unit. The mode goes back to GL_MODELVIEW at once,
    // because ApplyTransformsAndLights loads its matrices without setting it.
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(&m.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
}

void GlDevice::ApplyStage(uint32_t stage, const VertexLayout& layout) {
    const uint32_t* ts = state_.stageStates[stage];
    // Comes first because the bindings, combiner, generation and texture matrix set below all go
    // to the active unit.
    SelectUnit(stage);
    GlSentState::Stage& sent = sent_.stages[stage];
    sent.texture2d.Set(GL_TEXTURE_2D, true);
    // The cast gives null both when nothing is bound and when the bound object isn't a
    // MemoryTexture; the two cases draw with the white texture.
    MemoryTexture* texture = dynamic_cast<MemoryTexture*>(BoundTexture(stage));
    if (texture != nullptr) {
        UploadTexture(stage, texture);
        SetSampler(texture, ts);
    } else {
        // A stage without a texture reads its texture argument as opaque white.
        BindWhiteTexture(stage);
    }
    ApplyCombine(stage);
    ApplyTexGen(stage);
    ApplyTextureMatrix(stage, layout);
}

void GlDevice::DisableStage(uint32_t stage) {
    SelectUnit(stage);
    GlSentState::Stage& sent = sent_.stages[stage];
    sent.texture2d.Set(GL_TEXTURE_2D, false);
    sent.genS.Set(GL_TEXTURE_GEN_S, false);
    sent.genT.Set(GL_TEXTURE_GEN_T, false);
    sent.genR.Set(GL_TEXTURE_GEN_R, false);
    // Cleared along with the switches so that ApplyTexGen sees a change and enables generation
    // again when the stage returns. The binding, combiner and matrix records stay valid, since
    // OpenGL keeps those while the unit is off.
    sent.texGen = 0;
}

void GlDevice::ApplyTextures(const VertexLayout& layout) {
    uint32_t used = 0;
    // The first stage whose colour operation is D3DTOP_DISABLE ends the chain, even if later ones
    // are set up, and stages beyond the available units are left out.
    while (used < textureUnits_ && state_.stageStates[used][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        ApplyStage(used, layout);
        ++used;
    }
    // Only stages the previous draw used can still be on. Going from three stages to one turns off
    // 1 and 2; going from one to three turns off none.
    for (uint32_t stage = used; stage < static_cast<uint32_t>(stagesInUse_); ++stage) {
        DisableStage(stage);
    }
    stagesInUse_ = static_cast<int>(used);
}

}  // namespace gldev
