/*
 * Turns Direct3D 8 style render, light, material, viewport and matrix states into fixed-function
 * OpenGL calls, mostly sending only what differs from what OpenGL already holds. Wanted values sit
 * in state_ and the last sent ones in sent_; the Apply methods compare the two, or ask Changed,
 * then bring the record up to date. An OpenGL call that bypasses sent_ therefore leaves the record
 * stale. The matrix code expects GL_MODELVIEW to be current on entry and restores it. The free
 * functions map enumerants and colours, with a fixed default for unlisted enumerants.
 */
#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/gl_device_internal.h"

namespace gldev {

// Values without a case, D3DCMP_ALWAYS and zero among them, give GL_ALWAYS, so the test passes.
// The depth, alpha and stencil tests share this mapping.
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

// D3DBLEND_BOTHSRCALPHA and D3DBLEND_BOTHINVSRCALPHA choose two factors at once, which a single
// return value can't carry. They fall to GL_ONE here, and ApplyRenderStates replaces the pair when
// one of them is the source factor.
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

// GL_INCR and GL_DECR stop at the ends of the range, so they serve the SAT operations, while
// D3DSTENCILOP_INCR and D3DSTENCILOP_DECR wrap and need the WRAP forms. With 8 stencil bits, 255
// stays 255 under INCRSAT and becomes 0 under INCR.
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

// Both subtractions keep their direction: SUBTRACT is source minus destination, REVSUBTRACT
// destination minus source. OpenGL ignores the blend factors for GL_MIN and GL_MAX.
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
// The packed word is 0xAARRGGBB, but OpenGL takes red first and alpha last, hence the shifts 16,
// 8, 0, 24. For example 0x80FF4000 gives red 1.0, green 64/255 = 0.251, blue 0.0 and alpha 128/255
// = 0.502.
void ColorToFloats(D3DCOLOR c, GLfloat out[4]) {
    out[0] = static_cast<GLfloat>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<GLfloat>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<GLfloat>(c & 0xFF) / 255.0f;
    out[3] = static_cast<GLfloat>((c >> 24) & 0xFF) / 255.0f;
}

// Copies without clamping, so light and material colours above 1 or below 0 reach OpenGL as they
// are.
void ValueToFloats(const D3DCOLORVALUE& c, GLfloat out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// The clockwise faces are OpenGL's front faces (see the culling below); without two-sided mode
// both faces take the clockwise states.
void GlDevice::ApplyStencilStates() {
    const uint32_t* rs = state_.renderStates;
    const bool twoSided = ext_.stencilOpSeparate != nullptr && rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    // Each Changed marks its states sent: the mode's change is asked once, for both calls.
    const bool modeChanged = Changed({D3DRS_TWOSIDEDSTENCILMODE});
    // Stored before the test below rather than called inside it: a short-circuited || would skip
    // the call when the mode changed, leave these states marked as unsent and repeat the work on
    // the next draw.
    const bool funcChanged =
        Changed({D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK, D3DRS_CCW_STENCILFUNC});
    const bool opChanged =
        Changed({D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_CCW_STENCILFAIL,
                 D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS});
    if (modeChanged || funcChanged) {
        // Both faces share one reference value and one read mask; only the comparison and the
        // operations have separate counter-clockwise states.
        const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF]);
        if (twoSided) {
            ext_.stencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref,
                                     rs[D3DRS_STENCILMASK]);
            ext_.stencilFuncSeparate(GL_BACK, CompareFunc(rs[D3DRS_CCW_STENCILFUNC]), ref,
                                     rs[D3DRS_STENCILMASK]);
        } else {
            glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
        }
    }
    // One write mask covers both faces, as glStencilMask sets front and back together, so the
    // two-sided mode plays no part here.
    if (Changed({D3DRS_STENCILWRITEMASK})) {
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    if (modeChanged || opChanged) {
        if (twoSided) {
            ext_.stencilOpSeparate(GL_FRONT, StencilOp(rs[D3DRS_STENCILFAIL]),
                                   StencilOp(rs[D3DRS_STENCILZFAIL]),
                                   StencilOp(rs[D3DRS_STENCILPASS]));
            ext_.stencilOpSeparate(GL_BACK, StencilOp(rs[D3DRS_CCW_STENCILFAIL]),
                                   StencilOp(rs[D3DRS_CCW_STENCILZFAIL]),
                                   StencilOp(rs[D3DRS_CCW_STENCILPASS]));
        } else {
            glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                        StencilOp(rs[D3DRS_STENCILPASS]));
        }
    }
}

void GlDevice::ApplyRenderStates() {
    const uint32_t* rs = state_.renderStates;
    if (Changed({D3DRS_ZENABLE})) {
        // The test needs a depth buffer as well as the state: without EnableAutoDepthStencil it
        // stays off whatever D3DRS_ZENABLE says. Any value other than D3DZB_FALSE counts as on.
        sent_.depthTest.Set(
            GL_DEPTH_TEST, params_.EnableAutoDepthStencil != 0 && rs[D3DRS_ZENABLE] != D3DZB_FALSE);
    }
    if (Changed({D3DRS_ZWRITEENABLE})) {
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    }
    if (Changed({D3DRS_ZFUNC})) {
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    }
    if (Changed({D3DRS_FILLMODE})) {
        // Indexed by the fill mode: point is 1, wireframe 2 and solid 3. Zero gives GL_FILL, and
        // the bounds test below sends values above 3 to entry 0, so they fill too instead of
        // reading past the table.
        static const GLenum kFill[4] = {GL_FILL, GL_POINT, GL_LINE, GL_FILL};
        glPolygonMode(GL_FRONT_AND_BACK, kFill[rs[D3DRS_FILLMODE] <= 3 ? rs[D3DRS_FILLMODE] : 0]);
    }
    if (Changed({D3DRS_SHADEMODE})) {
        glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
    }

    sent_.alphaTest.Set(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
    if (Changed({D3DRS_ALPHAFUNC, D3DRS_ALPHAREF})) {
        // Only the low byte of the reference counts, scaled to OpenGL's 0..1 range: 0x80 becomes
        // 128/255 = 0.502, and 0x180 gives the same result.
        glAlphaFunc(CompareFunc(rs[D3DRS_ALPHAFUNC]),
                    static_cast<GLfloat>(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
    }

    sent_.blend.Set(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    if (Changed({D3DRS_SRCBLEND, D3DRS_DESTBLEND})) {
        GLenum src = BlendFactor(rs[D3DRS_SRCBLEND]);
        GLenum dst = BlendFactor(rs[D3DRS_DESTBLEND]);
        // These two source values set both factors and override D3DRS_DESTBLEND, whatever it
        // holds. This has to follow the two lookups above, which return GL_ONE for such a source.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
            src = GL_SRC_ALPHA;
            dst = GL_ONE_MINUS_SRC_ALPHA;
        } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
            src = GL_ONE_MINUS_SRC_ALPHA;
            dst = GL_SRC_ALPHA;
        }
        glBlendFunc(src, dst);
    }
    // The pointer is tested first because Changed marks the state sent: without the entry point
    // nothing is sent, so nothing may be marked.
    if (ext_.blendEquation != nullptr && Changed({D3DRS_BLENDOP})) {
        ext_.blendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    }

    // Both cull by the winding seen on screen; the front faces are the clockwise ones (set once
    // with glFrontFace), so CCW culling culls OpenGL's back faces.
    sent_.cullFace.Set(GL_CULL_FACE, rs[D3DRS_CULLMODE] != D3DCULL_NONE);
    // Changed is asked only while culling is on. With D3DCULL_NONE no glCullFace call follows, so
    // the mode must not be recorded as sent.
    if (rs[D3DRS_CULLMODE] != D3DCULL_NONE && Changed({D3DRS_CULLMODE})) {
        glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
    }

    // With no stencil bits in the framebuffer the test stays off even when enabled by the state.
    // The functions and operations still go out below, so their records stay in step.
    sent_.stencilTest.Set(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] != 0 && stencilBits_ > 0);
    ApplyStencilStates();

    if (Changed({D3DRS_COLORWRITEENABLE})) {
        const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
        glColorMask((mask & D3DCOLORWRITEENABLE_RED) != 0, (mask & D3DCOLORWRITEENABLE_GREEN) != 0,
                    (mask & D3DCOLORWRITEENABLE_BLUE) != 0,
                    (mask & D3DCOLORWRITEENABLE_ALPHA) != 0);
    }

    if (Changed({D3DRS_AMBIENT})) {
        GLfloat ambient[4];
        ColorToFloats(rs[D3DRS_AMBIENT], ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    }
    if (Changed({D3DRS_LOCALVIEWER})) {
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] ? GL_TRUE : GL_FALSE);
    }
    sent_.normalize.Set(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);
    sent_.dither.Set(GL_DITHER, rs[D3DRS_DITHERENABLE] != 0);
    // The fog states are treated as one group: a change to one of them makes ApplyFog send the
    // whole set again. ApplyFog depends on this when fog is switched back on.
    if (Changed({D3DRS_FOGENABLE, D3DRS_FOGTABLEMODE, D3DRS_FOGVERTEXMODE, D3DRS_FOGCOLOR,
                 D3DRS_FOGSTART, D3DRS_FOGEND, D3DRS_FOGDENSITY})) {
        ApplyFog();
    }
    if (Changed({D3DRS_POINTSIZE})) {
        // The state word holds the bits of a float, not an integer. Sizes of zero or less, of 1024
        // or more, and NaN, which fails both comparisons, fall back to 1.0.
        const float pointSize = DwordToFloat(rs[D3DRS_POINTSIZE]);
        glPointSize(pointSize > 0.0f && pointSize < 1024.0f ? pointSize : 1.0f);
    }
    sent_.polygonOffset.Set(GL_POLYGON_OFFSET_FILL, rs[D3DRS_ZBIAS] != 0);
    // The offset is in depth units and negative, which pulls the surface towards the viewer: a
    // bias of 3 gives -3, and 20 is limited to -16. At zero the offset is disabled above, so its
    // value needn't be sent.
    if (rs[D3DRS_ZBIAS] != 0 && Changed({D3DRS_ZBIAS})) {
        glPolygonOffset(0.0f, -static_cast<GLfloat>(std::min<uint32_t>(rs[D3DRS_ZBIAS], 16)));
    }
}

void GlDevice::ApplyFog() {
    const uint32_t* rs = state_.renderStates;
    // The table mode wins when it is set; the vertex mode counts only when the table mode is
    // D3DFOG_NONE. With table NONE and vertex EXP the result is exponential fog, and with both
    // NONE fog is off even if D3DRS_FOGENABLE is set.
    const uint32_t fogMode =
        rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    const bool on = rs[D3DRS_FOGENABLE] && fogMode != D3DFOG_NONE;
    sent_.fog.Set(GL_FOG, on);
    // Colours and distances changed while fog is off aren't sent, though the caller has already
    // marked them. Nothing is lost: turning fog on changes the enable or a mode, and that brings
    // the whole set through here again.
    if (!on) {
        return;
    }
    glFogi(GL_FOG_MODE, fogMode == D3DFOG_EXP    ? GL_EXP
                        : fogMode == D3DFOG_EXP2 ? GL_EXP2
                                                 : GL_LINEAR);
    GLfloat fog[4];
    ColorToFloats(rs[D3DRS_FOGCOLOR], fog);
    glFogfv(GL_FOG_COLOR, fog);
    glFogf(GL_FOG_START, DwordToFloat(rs[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, DwordToFloat(rs[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, DwordToFloat(rs[D3DRS_FOGDENSITY]));
}

void GlDevice::ApplyViewport(bool rhw) {
    // Pre-transformed vertices are placed in pixels of the whole surface, so they take the full
    // width and height and the full depth range instead of the viewport state. The matrix in
    // ApplyTransformsAndLights divides by the same width_ and height_, and the two must agree.
    D3DVIEWPORT8 vp{0, 0, width_, height_, 0.0f, 1.0f};
    if (!rhw) {
        vp = state_.viewport;
    }
    if (sent_.viewportKnown && std::memcmp(&vp, &sent_.viewport, sizeof vp) == 0) {
        return;
    }
    sent_.viewportKnown = true;
    sent_.viewport = vp;
    // The original's viewport counts rows from the top; OpenGL's from the bottom.
    const GLint y =
        static_cast<GLint>(height_) - static_cast<GLint>(vp.Y) - static_cast<GLint>(vp.Height);
    // With height_ 600, a viewport at Y 100 and 200 high ends at row 300 from the top, so y is 600
    // - 100 - 200 = 300 from the bottom.
    glViewport(static_cast<GLint>(vp.X), y, static_cast<GLsizei>(vp.Width),
               static_cast<GLsizei>(vp.Height));
    glDepthRange(vp.MinZ, vp.MaxZ);
}

namespace {

// Compares bits, not numbers: 0.0 and -0.0 count as different, which costs only an extra upload,
// and a NaN with unchanged bits counts as equal, so it doesn't force one each time.
bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

void GlDevice::ApplyTransformsAndLights(bool rhw) {
    if (rhw) {
        // The early return relies on sent_.rhw being 1 only while the pixel matrices below are
        // still loaded and the surface size is unchanged.
        if (sent_.rhw == 1) {
            return;
        }
        // Pixels (y down) and depth 0..1 to clip space; positions come as (x w, y w, z w, w).
        const float w = static_cast<float>(width_);
        const float h = static_cast<float>(height_);
        // On an 800 x 600 surface with w 1, pixel (400, 150) at depth 0.5 gives x = 400 * 2/800 -
        // 1 = 0, y = -150 * 2/600 + 1 = 0.5 and z = 2 * 0.5 - 1 = 0. The last row is scaled by the
        // vertex's w, so the divide by w yields the same point for other w values.
        const D3DMATRIX pixels(2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 2.0f, 0, -1.0f, 1.0f,
                               -1.0f, 1.0f);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(&pixels.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Both matrices have been overwritten, so the next draw with untransformed vertices must
        // load its own again even if state_ hasn't changed.
        sent_.projectionKnown = false;
        sent_.modelviewKnown = false;
        return;
    }
    if (!sent_.projectionKnown || !SameMatrix(sent_.projection, state_.projection)) {
        // Row-vector matrices are the column-major transpose of OpenGL's, so they load as they
        // are. The depth fix z' = 2z - w maps the original's 0..1 depth onto OpenGL's -1..1.
        static const D3DMATRIX kDepthFix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1);
        glMatrixMode(GL_PROJECTION);
        // The fix is loaded first and the projection multiplied in after it, so a vertex passes
        // through the projection first. A clip-space z of 0.25 with w 1 then becomes 2 * 0.25 - 1
        // = -0.5.
        glLoadMatrixf(&kDepthFix.m[0][0]);
        glMultMatrixf(&state_.projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        sent_.projectionKnown = true;
        sent_.projection = state_.projection;
    }
    const bool viewChanged = !sent_.modelviewKnown || !SameMatrix(sent_.view, state_.view);
    // The view used for the lights is recorded apart from the modelview's. A pre-transformed draw
    // spoils the modelview but not the lights, which OpenGL keeps in eye space, so they needn't be
    // sent again afterwards.
    const bool lightsChanged = (dirty_ & kDirtyLights) != 0 || !sent_.lightsKnown ||
                               !SameMatrix(sent_.lightView, state_.view);
    if (!viewChanged && !lightsChanged && SameMatrix(sent_.world, state_.world[0])) {
        return;
    }
    // The order matters: OpenGL transforms a light position by the modelview current at the moment
    // of the call. The view goes in alone, then the lights, then the world; with the world loaded
    // earlier, the lights would move with the object.
    glLoadMatrixf(&state_.view.m[0][0]);
    if (lightsChanged) {
        ApplyLights(!sent_.lightsKnown || !SameMatrix(sent_.lightView, state_.view));
    }
    glMultMatrixf(&state_.world[0].m[0][0]);
    sent_.modelviewKnown = true;
    sent_.view = state_.view;
    sent_.world = state_.world[0];
}

// Light positions go in with the view alone loaded: a changed view sends every enabled light
// again, otherwise only the slots whose light changed.
void GlDevice::ApplyLights(bool viewChanged) {
    // Enabled lights are packed into consecutive OpenGL slots in the order of state_.lights, and
    // those past maxLights_ are left out. With lights 0, 5 and 7 on, slots 0 to 2 are used;
    // turning 5 off moves 7 to slot 1, where it differs from the record and is sent, and slot 2 is
    // switched off below.
    GLint slot = 0;
    for (const auto& [index, entry] : state_.lights) {
        if (!entry.enabled || slot >= maxLights_) {
            continue;
        }
        GlSentState::Light& sent = sent_.lights[slot];
        const GLenum gl = static_cast<GLenum>(GL_LIGHT0 + slot);
        ++slot;
        const D3DLIGHT8& l = entry.light;
        // The slot must also be on: a record left from a switched-off slot can match the light
        // exactly while OpenGL's light is disabled.
        const bool same = sent.enabled && std::memcmp(&sent.light, &l, sizeof l) == 0;
        if (same && !viewChanged) {
            continue;
        }
        sent.enabled = true;
        sent.light = l;
        GLfloat color[4];
        ValueToFloats(l.Ambient, color);
        glLightfv(gl, GL_AMBIENT, color);
        ValueToFloats(l.Diffuse, color);
        glLightfv(gl, GL_DIFFUSE, color);
        ValueToFloats(l.Specular, color);
        glLightfv(gl, GL_SPECULAR, color);
        if (l.Type == D3DLIGHT_DIRECTIONAL) {
            // Direct3D gives the direction the light travels, while OpenGL wants the direction
            // towards it, with w 0 for a light at infinity. Light falling along (0, -1, 0) is sent
            // as (0, 1, 0, 0). The cutoff and attenuation are reset as well, since the slot may
            // have held a spot or point light.
            const GLfloat towards[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0.0f};
            glLightfv(gl, GL_POSITION, towards);
            glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
            glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            const GLfloat position[4] = {l.Position.x, l.Position.y, l.Position.z, 1.0f};
            glLightfv(gl, GL_POSITION, position);
            // OpenGL divides by the sum of the attenuation terms. Three zeros would divide by
            // zero, so the constant becomes 1 and the light doesn't fade.
            const bool none =
                l.Attenuation0 == 0.0f && l.Attenuation1 == 0.0f && l.Attenuation2 == 0.0f;
            glLightf(gl, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.Attenuation0);
            glLightf(gl, GL_LINEAR_ATTENUATION, l.Attenuation1);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
            if (l.Type == D3DLIGHT_SPOT) {
                const GLfloat direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
                glLightfv(gl, GL_SPOT_DIRECTION, direction);
                // Phi is the whole cone in radians, the cutoff half of it in degrees: a Phi of
                // 1.0472 gives 30. Apart from 180, which means no cone, OpenGL accepts only 0 to
                // 90, hence the clamp.
                const float cutoff = l.Phi * 0.5f * 57.29578f;
                glLightf(gl, GL_SPOT_CUTOFF, std::clamp(cutoff, 0.0f, 90.0f));
                glLightf(gl, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
            } else {
                glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
            }
        }
        glEnable(gl);
    }
    for (; slot < maxLights_; ++slot) {
        GlSentState::Light& sent = sent_.lights[slot];
        // Slots no longer needed are switched off once. While lightsKnown is false the enabled
        // flags can't be relied on, so the remaining slots are all disabled.
        if (sent.enabled || !sent_.lightsKnown) {
            glDisable(static_cast<GLenum>(GL_LIGHT0 + slot));
            sent.enabled = false;
        }
    }
    sent_.lightsKnown = true;
    sent_.lightView = state_.view;
    dirty_ &= ~static_cast<uint32_t>(kDirtyLights);
}

void GlDevice::ApplyMaterial(const VertexLayout& layout, bool lit) {
    const uint32_t* rs = state_.renderStates;
    sent_.lighting.Set(GL_LIGHTING, lit);
    // Vertex colours stand in for material colours where the sources say so.
    GLenum tracked = 0;
    // Vertex colours can replace material colours only with lighting on, the state set and a
    // diffuse colour in the vertex. OpenGL follows one choice at a time, so emission is considered
    // only when neither diffuse nor ambient asks for the vertex colour.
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
    const D3DMATERIAL8& m = state_.material;
    const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
    if (lit && (!sent_.materialKnown || sent_.specular != specular ||
                std::memcmp(&sent_.material, &m, sizeof m) != 0)) {
        // Tracking goes off first, because OpenGL ignores glMaterial for a colour that is
        // following the vertex colour.
        sent_.colorMaterial.Set(GL_COLOR_MATERIAL, false);
        GLfloat color[4];
        ValueToFloats(m.Diffuse, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
        ValueToFloats(m.Ambient, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
        if (specular) {
            ValueToFloats(m.Specular, color);
        } else {
            // Black material specular removes the highlights from every light, so the lights' own
            // specular colours can stay as sent when D3DRS_SPECULARENABLE is off.
            color[0] = color[1] = color[2] = color[3] = 0.0f;
        }
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
        ValueToFloats(m.Emissive, color);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
        sent_.materialKnown = true;
        sent_.material = m;
        sent_.specular = specular;
    }
    if (tracked != 0) {
        // The mode is chosen before tracking is enabled. Enabling it first would at once copy the
        // current colour into whichever material colour the previous mode named.
        if (tracked != sent_.colorMaterialMode) {
            glColorMaterial(GL_FRONT_AND_BACK, tracked);
            sent_.colorMaterialMode = tracked;
        }
        sent_.colorMaterial.Set(GL_COLOR_MATERIAL, true);
        sent_.materialKnown = false;  // the vertex colours overwrite the tracked colour
    } else {
        sent_.colorMaterial.Set(GL_COLOR_MATERIAL, false);
    }
    // Unlit vertices add their specular colour when asked to.
    sent_.colorSum.Set(GL_COLOR_SUM, !lit && rs[D3DRS_SPECULARENABLE] && layout.specular >= 0);
}

}  // namespace gldev
