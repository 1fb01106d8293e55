#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/gl_device_internal.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace gldev {

void GlDevice::BindWhiteTexture() {
    if (whiteTexture_ == 0) {
        glGenTextures(1, &whiteTexture_);
        glBindTexture(GL_TEXTURE_2D, whiteTexture_);
        const uint32_t white = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     &white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
}

void GlDevice::UploadTexture(MemoryTexture* texture) {
    MemoryTexture::BackendCopy& copy = texture->Backend();
    if (copy.owner != this) {
        GLuint name = 0;
        glGenTextures(1, &name);
        copy = MemoryTexture::BackendCopy{this, name, ~0ull, &ForgetTexture};
        textures_.push_back(texture);
    }
    glBindTexture(GL_TEXTURE_2D, copy.handle);
    if (copy.version == texture->Version()) {
        return;
    }
    copy.version = texture->Version();
    const uint32_t levels = texture->GetLevelCount();
    const uint32_t first = std::min(texture->GetLOD(), levels - 1);
    std::vector<uint32_t> argb;
    for (uint32_t level = first; level < levels; ++level) {
        const MemoryTexture::Level& l = texture->GetLevel(level);
        const GLint target = static_cast<GLint>(level - first);
        const D3DFORMAT format = texture->Format();
        if (format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5 ||
            format == D3DFMT_DXT2 || format == D3DFMT_DXT4) {
            if (!ext_.s3tc) {
                continue;
            }
            const GLenum internal = format == D3DFMT_DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                                    : format == D3DFMT_DXT5 || format == D3DFMT_DXT4
                                        ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                        : GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
            ext_.compressedTexImage2D(GL_TEXTURE_2D, target, internal,
                                      static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height),
                                      0, static_cast<GLsizei>(l.size), l.bytes.get());
            continue;
        }
        // Every other format goes up as 0xAARRGGBB words.
        argb.resize(static_cast<size_t>(l.width) * l.height);
        for (uint32_t y = 0; y < l.height; ++y) {
            const uint8_t* row = l.bytes.get() + static_cast<size_t>(y) * l.pitch;
            for (uint32_t x = 0; x < l.width; ++x) {
                uint32_t c = 0xFFFFFFFFu;
                switch (format) {
                    case D3DFMT_A8R8G8B8:
                    case D3DFMT_X8R8G8B8: {
                        std::memcpy(&c, row + x * 4, 4);
                        if (format == D3DFMT_X8R8G8B8) {
                            c |= 0xFF000000u;
                        }
                        break;
                    }
                    case D3DFMT_R8G8B8:
                        c = 0xFF000000u | (uint32_t{row[x * 3 + 2]} << 16) |
                            (uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
                        break;
                    case D3DFMT_R5G6B5:
                    case D3DFMT_X1R5G5B5:
                    case D3DFMT_A1R5G5B5:
                    case D3DFMT_A4R4G4B4:
                    case D3DFMT_X4R4G4B4: {
                        const uint32_t p = uint32_t{row[x * 2]} | (uint32_t{row[x * 2 + 1]} << 8);
                        auto expand = [](uint32_t v, uint32_t bits) {
                            return (v * 255u + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
                        };
                        uint32_t a = 255, r = 0, g = 0, b = 0;
                        if (format == D3DFMT_R5G6B5) {
                            r = expand(p >> 11, 5);
                            g = expand((p >> 5) & 63, 6);
                            b = expand(p & 31, 5);
                        } else if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_X4R4G4B4) {
                            a = format == D3DFMT_A4R4G4B4 ? expand(p >> 12, 4) : 255;
                            r = expand((p >> 8) & 15, 4);
                            g = expand((p >> 4) & 15, 4);
                            b = expand(p & 15, 4);
                        } else {
                            a = format == D3DFMT_A1R5G5B5 ? ((p >> 15) ? 255 : 0) : 255;
                            r = expand((p >> 10) & 31, 5);
                            g = expand((p >> 5) & 31, 5);
                            b = expand(p & 31, 5);
                        }
                        c = (a << 24) | (r << 16) | (g << 8) | b;
                        break;
                    }
                    case D3DFMT_A8:
                        c = uint32_t{row[x]} << 24 | 0xFFFFFFu;
                        break;
                    case D3DFMT_L8:
                        c = 0xFF000000u | row[x] * 0x010101u;
                        break;
                    case D3DFMT_A8L8:
                        c = (uint32_t{row[x * 2 + 1]} << 24) | row[x * 2] * 0x010101u;
                        break;
                    default:
                        break;
                }
                argb[static_cast<size_t>(y) * l.width + x] = c;
            }
        }
        glTexImage2D(GL_TEXTURE_2D, target, GL_RGBA8, static_cast<GLsizei>(l.width),
                     static_cast<GLsizei>(l.height), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     argb.data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1 - first));
}

namespace {

// One stage's colour or alpha operation as a texture-environment combiner.
void SetCombine(bool alpha, uint32_t op, const uint32_t args[3]) {
    const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
    const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
    const GLenum sources[3] = {alpha ? GLenum{GL_SOURCE0_ALPHA} : GLenum{GL_SOURCE0_RGB},
                               alpha ? GLenum{GL_SOURCE1_ALPHA} : GLenum{GL_SOURCE1_RGB},
                               alpha ? GLenum{GL_SOURCE2_ALPHA} : GLenum{GL_SOURCE2_RGB}};
    const GLenum operands[3] = {alpha ? GLenum{GL_OPERAND0_ALPHA} : GLenum{GL_OPERAND0_RGB},
                                alpha ? GLenum{GL_OPERAND1_ALPHA} : GLenum{GL_OPERAND1_RGB},
                                alpha ? GLenum{GL_OPERAND2_ALPHA} : GLenum{GL_OPERAND2_RGB}};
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
    auto multiplyAdd = [&](uint32_t product0, uint32_t product1, uint32_t addend) {
        mode = GL_MODULATE_ADD_ATI;
        a = product0;
        c = product1;
        b = addend;
    };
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
            static bool reported = false;
            if (!reported) {
                reported = true;
                SDL_Log("texture stage operation %u has no fixed-function form: SELECTARG1", op);
            }
            mode = GL_REPLACE;
            break;
        }
        case D3DTOP_ADDSMOOTH:
            multiplyAdd(args[1], args[0] | kComplement, args[0]);
            break;
        case D3DTOP_BLENDTEXTUREALPHAPM:
            multiplyAdd(args[1], D3DTA_TEXTURE | kReplicate | kComplement, args[0]);
            break;
        case D3DTOP_MODULATEALPHA_ADDCOLOR:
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
            mode = GL_INTERPOLATE;
            c = op == D3DTOP_BLENDDIFFUSEALPHA   ? D3DTA_DIFFUSE
                : op == D3DTOP_BLENDTEXTUREALPHA ? D3DTA_TEXTURE
                : op == D3DTOP_BLENDFACTORALPHA  ? D3DTA_TFACTOR
                                                 : D3DTA_CURRENT;
            c |= D3DTA_ALPHAREPLICATE;
            break;
        case D3DTOP_LERP:
            mode = GL_INTERPOLATE;
            a = args[0];
            b = args[1];
            c = args[2];
            break;
        case D3DTOP_DOTPRODUCT3:
            mode = alpha ? GL_MODULATE : GL_DOT3_RGB;
            break;
        default:
            break;
    }
    glTexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
    const uint32_t chosen[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        glTexEnvi(GL_TEXTURE_ENV, sources[i], static_cast<GLint>(source(chosen[i])));
        glTexEnvi(GL_TEXTURE_ENV, operands[i], static_cast<GLint>(operand(chosen[i])));
    }
    glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

}  // namespace

void GlDevice::ApplyTextures(const VertexLayout& layout) {
    int used = 0;
    for (uint32_t stage = 0; stage < textureUnits_; ++stage) {
        const uint32_t* ts = state_.stageStates[stage];
        IDirect3DBaseTexture8* bound = BoundTexture(stage);
        MemoryTexture* texture = dynamic_cast<MemoryTexture*>(bound);
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
            break;
        }
        if (ext_.activeTexture != nullptr) {
            ext_.activeTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
            ext_.clientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
        }
        used = static_cast<int>(stage) + 1;
        if (texture != nullptr) {
            glEnable(GL_TEXTURE_2D);
            UploadTexture(texture);
            const bool mip = ts[D3DTSS_MIPFILTER] != D3DTEXF_NONE && texture->GetLevelCount() > 1;
            const bool linearMin = ts[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
            const bool linearMip = ts[D3DTSS_MIPFILTER] >= D3DTEXF_LINEAR;
            GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
            if (mip) {
                minFilter =
                    linearMin ? (linearMip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                              : (linearMip ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                            ts[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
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
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap(ts[D3DTSS_ADDRESSU]));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap(ts[D3DTSS_ADDRESSV]));
        } else {
            // A stage without a texture reads its texture argument as opaque white.
            glEnable(GL_TEXTURE_2D);
            BindWhiteTexture();
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        GLfloat factor[4];
        ColorToFloats(state_.renderStates[D3DRS_TEXTUREFACTOR], factor);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, factor);
        const uint32_t colorArgs[3] = {ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                                       ts[D3DTSS_COLORARG0]};
        const uint32_t alphaArgs[3] = {ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2],
                                       ts[D3DTSS_ALPHAARG0]};
        const uint32_t colorOp = ts[D3DTSS_COLOROP];
        const uint32_t alphaOp =
            ts[D3DTSS_ALPHAOP] == D3DTOP_DISABLE ? D3DTOP_SELECTARG2 : ts[D3DTSS_ALPHAOP];
        const uint32_t colorArgsUsed[3] = {colorArgs[0], colorArgs[1], colorArgs[2]};
        const uint32_t alphaArgsUsed[3] = {alphaArgs[0], alphaArgs[1], alphaArgs[2]};
        SetCombine(false, colorOp, colorArgsUsed);
        SetCombine(true, alphaOp, alphaArgsUsed);

        // Texture coordinates: a set of the vertex, or generated in camera space.
        const uint32_t index = ts[D3DTSS_TEXCOORDINDEX];
        const uint32_t generate = index & 0xFFFF0000u;
        const uint32_t set = index & 0xFFFFu;
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        bool generated = false;
        if (generate != 0) {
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
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glLoadIdentity();
                glTexGenfv(GL_S, GL_EYE_PLANE, kS);
                glTexGenfv(GL_T, GL_EYE_PLANE, kT);
                glTexGenfv(GL_R, GL_EYE_PLANE, kR);
                glPopMatrix();
            }
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
            glEnable(GL_TEXTURE_GEN_R);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            generated = true;
        }
        glMatrixMode(GL_TEXTURE);
        const uint32_t flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
        if (flags == D3DTTFF_DISABLE) {
            glLoadIdentity();
        } else {
            D3DMATRIX m = state_.texture[stage];
            const int size = generated ? 3 : (set < layout.texSets ? layout.texSize[set] : 2);
            if (size == 2) {
                // Two coordinates enter the original as (u, v, 1, 0), OpenGL's as (s, t, 0, 1):
                // the third row carries the translation.
                for (int c = 0; c < 4; ++c) {
                    m.m[3][c] = m.m[2][c];
                    m.m[2][c] = 0.0f;
                }
            }
            if ((ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) == 0) {
                // Without projection the original ignores the fourth output; OpenGL always
                // divides by it, so it must stay 1.
                for (int r = 0; r < 4; ++r) {
                    m.m[r][3] = r == 3 ? 1.0f : 0.0f;
                }
            }
            glLoadMatrixf(&m.m[0][0]);
        }
        glMatrixMode(GL_MODELVIEW);
    }
    for (int stage = used; stage < stagesInUse_; ++stage) {
        if (ext_.activeTexture != nullptr) {
            ext_.activeTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
            ext_.clientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + stage));
        }
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    stagesInUse_ = used;
}
}  // namespace gldev
