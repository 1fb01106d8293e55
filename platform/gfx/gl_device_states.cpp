#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>

#include "platform/gfx/gl_device_internal.h"

namespace gldev {

GLenum CompareFunc(uint32_t f) {
    switch (f) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

GLenum BlendFactor(uint32_t b) {
    switch (b) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

GLenum StencilOp(uint32_t op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

GLenum BlendEquation(uint32_t op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}
void ColorToFloats(D3DCOLOR c, GLfloat out[4]) {
    out[0] = static_cast<GLfloat>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<GLfloat>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<GLfloat>(c & 0xFF) / 255.0f;
    out[3] = static_cast<GLfloat>((c >> 24) & 0xFF) / 255.0f;
}

void ValueToFloats(const D3DCOLORVALUE& c, GLfloat out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void GlDevice::ApplyRenderStates() {
    const uint32_t* rs = state_.renderStates;
    const bool depth = params_.EnableAutoDepthStencil != 0 && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));

    static const GLenum kFill[4] = {GL_FILL, GL_POINT, GL_LINE, GL_FILL};
    glPolygonMode(GL_FRONT_AND_BACK, kFill[rs[D3DRS_FILLMODE] <= 3 ? rs[D3DRS_FILLMODE] : 0]);
    glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);

    if (rs[D3DRS_ALPHATESTENABLE]) {
        glEnable(GL_ALPHA_TEST);
    } else {
        glDisable(GL_ALPHA_TEST);
    }
    glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]),
                static_cast<GLfloat>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);

    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
    } else {
        glDisable(GL_BLEND);
    }
    GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]);
    GLenum dst = BlendFactor(rs[D3DRS_DESTBLEND]);
    if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
        src = GL_SRC_ALPHA;
        dst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
        src = GL_ONE_MINUS_SRC_ALPHA;
        dst = GL_SRC_ALPHA;
    }
    glBlendFunc(src, dst);
    if (ext_.blendEquation != nullptr) {
        ext_.blendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    }

    // Both cull by the winding seen on screen; the front faces are the clockwise ones (set once
    // with glFrontFace), so CCW culling culls OpenGL's back faces.
    switch (rs[D3DRS_CULLMODE]) {
        case D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            break;
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        default:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
    }

    if (rs[D3DRS_STENCILENABLE] && stencilBits_ > 0) {
        glEnable(GL_STENCIL_TEST);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                  rs[D3DRS_STENCILMASK]);
    glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                StencilOp(rs[D3DRS_STENCILPASS]));

    const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                (mask & D3DCOLORWRITEENABLE_BLUE) != 0, (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);

    GLfloat ambient[4];
    ColorToFloats(rs[D3DRS_AMBIENT], ambient);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_NORMALIZENORMALS]) {
        glEnable(GL_NORMALIZE);
    } else {
        glDisable(GL_NORMALIZE);
    }
    if (rs[D3DRS_DITHERENABLE]) {
        glEnable(GL_DITHER);
    } else {
        glDisable(GL_DITHER);
    }

    const uint32_t fogMode =
        rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    if (rs[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, fogMode == D3DFOG_EXP    ? GL_EXP
                            : fogMode == D3DFOG_EXP2 ? GL_EXP2
                                                     : GL_LINEAR);
        GLfloat fog[4];
        ColorToFloats(rs[D3DRS_FOGCOLOR], fog);
        glFogfv(GL_FOG_COLOR, fog);
        glFogf(GL_FOG_START, DwordToFloat(rs[D3DRS_FOGSTART]));
        glFogf(GL_FOG_END, DwordToFloat(rs[D3DRS_FOGEND]));
        glFogf(GL_FOG_DENSITY, DwordToFloat(rs[D3DRS_FOGDENSITY]));
    } else {
        glDisable(GL_FOG);
    }

    const float pointSize = DwordToFloat(rs[D3DRS_POINTSIZE]);
    glPointSize(pointSize > 0.0f && pointSize < 1024.0f ? pointSize : 1.0f);
    if (rs[D3DRS_ZBIAS] != 0) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, -static_cast<GLfloat>(std::min<uint32_t>(rs[D3DRS_ZBIAS], 16)));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
}

void GlDevice::ApplyViewport(bool rhw) {
    if (rhw) {
        glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
        glDepthRange(0.0, 1.0);
        return;
    }
    const D3DVIEWPORT8& vp = state_.viewport;
    // The original's viewport counts rows from the top; OpenGL's from the bottom.
    const GLint y =
        static_cast<GLint>(height_) - static_cast<GLint>(vp.Y) - static_cast<GLint>(vp.Height);
    glViewport(static_cast<GLint>(vp.X), y, static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
}

void GlDevice::ApplyTransformsAndLights(bool rhw) {
    glMatrixMode(GL_PROJECTION);
    if (rhw) {
        // Pixels (y down) and depth 0..1 to clip space; positions come as (x w, y w, z w, w).
        const float w = static_cast<float>(width_);
        const float h = static_cast<float>(height_);
        const D3DMATRIX pixels(2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 2.0f, 0, -1.0f, 1.0f,
                               -1.0f, 1.0f);
        glLoadMatrixf(&pixels.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return;
    }
    // Row-vector matrices are the column-major transpose of OpenGL's, so they load as they are.
    // The depth fix z' = 2z - w maps the original's 0..1 depth onto OpenGL's -1..1.
    static const D3DMATRIX kDepthFix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1);
    glLoadMatrixf(&kDepthFix.m[0][0]);
    glMultMatrixf(&state_.projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&state_.view.m[0][0]);
    if (dirty_ & (kDirtyLights | kDirtyTransforms)) {
        ApplyLights();  // light positions go in with the view alone
    }
    glMultMatrixf(&state_.world[0].m[0][0]);
}

void GlDevice::ApplyLights() {
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    GLint slot = 0;
    for (const auto& [index, entry] : state_.lights) {
        if (!entry.enabled || slot >= maxLights) {
            continue;
        }
        const GLenum gl = static_cast<GLenum>(GL_LIGHT0 + slot);
        const D3DLIGHT8& l = entry.light;
        GLfloat color[4];
        ValueToFloats(l.Ambient, color);
        glLightfv(gl, GL_AMBIENT, color);
        ValueToFloats(l.Diffuse, color);
        glLightfv(gl, GL_DIFFUSE, color);
        ValueToFloats(l.Specular, color);
        glLightfv(gl, GL_SPECULAR, color);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            const GLfloat towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(gl, GL_POSITION, towards);
            glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
            glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const GLfloat position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(gl, GL_POSITION, position);
            const bool none =
                l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
            glLightf(gl, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.Attenuation0);
            glLightf(gl, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                const GLfloat direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                glLightfv(gl, GL_SPOT_DIRECTION, direction);
                const float cutoff = l.Phi * 0.5f * 57.29578f;
                glLightf(gl, GL_SPOT_CUTOFF, std::clamp(cutoff, 0.0f, 90.0f));
                glLightf(gl, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        glEnable(gl);
        ++slot;
    }
    for (; slot < maxLights; ++slot) {
        glDisable(static_cast<GLenum>(GL_LIGHT0 + slot));
    }
}

void GlDevice::ApplyMaterial(const VertexLayout& layout, bool lit) {
    const uint32_t* rs = state_.renderStates;
    if (lit) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }
    // Vertex colours stand in for material colours where the sources say so.
    GLenum tracked = 0;
    if (lit && rs[D3DRS_COLORVERTEX] && layout.diffuse >= 0) {
        const bool diffuse = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const bool ambient = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
        if (diffuse && ambient) {
            tracked = GL_AMBIENT_AND_DIFFUSE;
        } else if (diffuse) {
            tracked = GL_DIFFUSE;
        } else if (ambient) {
            tracked = GL_AMBIENT;
        } else if (rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1) {
            tracked = GL_EMISSION;
        }
    }
    if (lit && (dirty_ & (kDirtyMaterial | kDirtyRenderStates))) {
        glDisable(GL_COLOR_MATERIAL);
        const D3DMATERIAL8& m = state_.material;
        GLfloat color[4];
        ValueToFloats(m.Diffuse, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
        ValueToFloats(m.Ambient, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
        if (rs[D3DRS_SPECULARENABLE]) {
            ValueToFloats(m.Specular, color);
        } else {
            color[0] = color[1] = color[2] = color[3] = 0.0f;
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
        ValueToFloats(m.Emissive, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
    }
    if (lit) {
        dirty_ &= ~static_cast<uint32_t>(kDirtyMaterial);
    }
    if (tracked != 0) {
        glColorMaterial(GL_FRONT_AND_BACK, tracked);
        glEnable(GL_COLOR_MATERIAL);
        dirty_ |= kDirtyMaterial;  // the tracked colour overwrote the material
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
    // Unlit vertices add their specular colour when asked to.
    if (!lit && rs[D3DRS_SPECULARENABLE] && layout.specular >= 0) {
        glEnable(GL_COLOR_SUM);
    } else {
        glDisable(GL_COLOR_SUM);
    }
}
}  // namespace gldev
