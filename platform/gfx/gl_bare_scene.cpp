/*
 * Draws one frame of a benchmark scene with fixed-function OpenGL calls in the context of the
 * device given to Bind, which must succeed first. The first DrawFrame uploads the textures, and
 * later frames reuse their names. The passes must keep their order: the meshes fill the depth
 * buffer, the volumes count against that depth into the stencil, the quad darkens where a count is
 * left, and the particles test the same depth. State carries over too, such as the depth mask the
 * volume pass turns off.
 */
#include "platform/gfx/gl_bare_scene.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>

#include "platform/gfx/gl_device.h"

namespace {

constexpr GLsizei kPnt1Stride = 32;
constexpr GLsizei kVolumeStride = 16;
// Position takes bytes 0-11, colour 12-15 and the texture coordinates 16-23; the last 8 bytes of a
// vertex are skipped.
constexpr GLsizei kPct2Stride = 32;

void ColourFloats(D3DCOLOR c, GLfloat out[4]) {
    out[0] = static_cast<GLfloat>((c >> 16) & 0xFF) / 255.0f;
    out[1] = static_cast<GLfloat>((c >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<GLfloat>(c & 0xFF) / 255.0f;
    out[3] = static_cast<GLfloat>((c >> 24) & 0xFF) / 255.0f;
}

// The device's projection: its 0..1 depth mapped onto OpenGL's -1..1 first.
void LoadProjection(const D3DMATRIX& projection) {
    // For row vectors this makes z' = 2z - w, so depth 0 goes to -w and depth w to +w.
    // glMultMatrixf puts the projection on the vertex's side: it is applied first, this remap
    // second.
    static const D3DMATRIX kDepthFix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&kDepthFix.m[0][0]);
    glMultMatrixf(&projection.m[0][0]);
    glMatrixMode(GL_MODELVIEW);
}

// The stage-0 combiner as the device sets it: colour texture x diffuse, alpha the texture's.
void ModulateTexture() {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
    // Vertex alpha never reaches the blend: for the particles the texture's alpha alone weighs
    // what is added.
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
}

}  // namespace

BareGlSceneDrawer::~BareGlSceneDrawer() {
    // Texture names belong to the context, so it is made current first. The device must still be
    // alive, as no reference to it is held.
    if (device_ != nullptr && !textureNames_.empty() && SUCCEEDED(GfxMakeCurrent(device_))) {
        glDeleteTextures(static_cast<GLsizei>(textureNames_.size()), textureNames_.data());
    }
}

HRESULT BareGlSceneDrawer::Bind(IDirect3DDevice8* device, uint32_t width, uint32_t height) {
    if (FAILED(GfxMakeCurrent(device))) {
        return E_FAIL;
    }
    device_ = device;
    width_ = width;
    height_ = height;
    return S_OK;
}

void BareGlSceneDrawer::Upload(const BareGlScene& scene) {
    textureNames_.resize(scene.textures.size());
    glGenTextures(static_cast<GLsizei>(textureNames_.size()), textureNames_.data());
    const GLsizei size = static_cast<GLsizei>(scene.textureSize);
    for (size_t i = 0; i < textureNames_.size(); ++i) {
        glBindTexture(GL_TEXTURE_2D, textureNames_[i]);
        // Each texture must hold textureSize x textureSize words. BGRA with the REV type reads a
        // word as 0xAARRGGBB on either byte order.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, scene.textures[i].data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
}

HRESULT BareGlSceneDrawer::DrawFrame(const BareGlScene& scene, bool present) {
    // An empty texture list is refused because the mesh and particle passes take an index modulo
    // its size.
    if (device_ == nullptr || scene.textures.empty() || FAILED(GfxMakeCurrent(device_))) {
        return E_FAIL;
    }
    // Uploaded once, so later frames must bring the same textures as the first.
    if (textureNames_.empty()) {
        Upload(scene);
    }
    glViewport(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_));
    // glClear obeys the write masks, so they are opened whatever was drawn before.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Meshes: lit, textured, depth tested, back faces culled (clockwise faces are the front).
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    LoadProjection(scene.projection);
    // OpenGL transforms a light's position by the model-view matrix current at the call, so the
    // view alone must be loaded here, before any world matrix.
    glLoadMatrixf(&scene.view.m[0][0]);
    // OpenGL wants the direction to the light: one shining down (0, -1, 0) becomes (0, 1, 0), and
    // w = 0 makes it directional.
    const GLfloat towards[4] = {-scene.lightDirection.x, -scene.lightDirection.y,
                                -scene.lightDirection.z, 0.0f};
    const GLfloat white[4] = {1, 1, 1, 1};
    const GLfloat black[4] = {0, 0, 0, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, towards);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    glEnable(GL_LIGHT0);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    const GLfloat diffuse[4] = {scene.materialDiffuse.r, scene.materialDiffuse.g,
                                scene.materialDiffuse.b, scene.materialDiffuse.a};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
    glEnable(GL_TEXTURE_2D);
    ModulateTexture();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
    const float* mesh = scene.meshVertices.data();
    glVertexPointer(3, GL_FLOAT, kPnt1Stride, mesh);
    glNormalPointer(GL_FLOAT, kPnt1Stride, mesh + 3);
    glTexCoordPointer(2, GL_FLOAT, kPnt1Stride, mesh + 6);
    const GLsizei indices = static_cast<GLsizei>(scene.meshIndices.size());
    // No mesh has this index, so the first one always binds. With 3 textures the meshes take 0, 1,
    // 2, 0 and so on; with one, only the first mesh binds.
    size_t bound = scene.textures.size();
    for (size_t i = 0; i < scene.worlds.size(); ++i) {
        const size_t texture = i % scene.textures.size();
        if (texture != bound) {
            glBindTexture(GL_TEXTURE_2D, textureNames_[texture]);
            bound = texture;
        }
        glLoadMatrixf(&scene.view.m[0][0]);
        glMultMatrixf(&scene.worlds[i].m[0][0]);
        glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, scene.meshIndices.data());
    }

    // Shadow volumes: counted into the stencil by both windings, nothing else written.
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const uint8_t* volume = scene.volumeVertices.data();
    glVertexPointer(3, GL_FLOAT, kVolumeStride, volume);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, kVolumeStride, volume + 12);
    const GLsizei volumeCount = static_cast<GLsizei>(scene.volumeVertices.size() / kVolumeStride);
    for (const D3DMATRIX& world : scene.worlds) {
        glLoadMatrixf(&scene.view.m[0][0]);
        glMultMatrixf(&world.m[0][0]);
        glCullFace(GL_BACK);
        // The third operation acts where the depth test passes. Front faces add one and the back
        // faces below take one off: a point inside the volume has the back face hidden behind it
        // and keeps 1, one behind the whole volume gets 1 - 1 = 0. Wrapping keeps the sum right
        // when a count leaves its range on the way.
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR_WRAP);
        glDrawArrays(GL_TRIANGLES, 0, volumeCount);
        glCullFace(GL_FRONT);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR_WRAP);
        glDrawArrays(GL_TRIANGLES, 0, volumeCount);
    }

    // The darkening quad over the whole screen where the count is not zero.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    // The volume loop ends with front faces culled, which would drop this quad, as it is clockwise
    // on the screen.
    glDisable(GL_CULL_FACE);
    glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width_, height_, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A draw with a colour array leaves the current colour undefined, so the shade is set after
    // the array is off.
    glDisableClientState(GL_COLOR_ARRAY);
    GLfloat shade[4];
    ColourFloats(scene.shadowColour, shade);
    glColor4fv(shade);
    const GLfloat w = static_cast<GLfloat>(width_);
    const GLfloat h = static_cast<GLfloat>(height_);
    const GLfloat quad[8] = {0, 0, w, 0, 0, h, w, h};
    glVertexPointer(2, GL_FLOAT, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Particles: textured, added onto the picture, depth tested without writing.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureNames_[scene.particleTexture % textureNames_.size()]);
    LoadProjection(scene.projection);
    glLoadMatrixf(&scene.view.m[0][0]);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const size_t total = scene.particleVertices.size() / kPct2Stride;
    // A batch size of 0 draws nothing instead of looping forever. It should be a multiple of 3 to
    // keep triangles whole: 900 vertices at 384 a batch go as 384, 384 and 132.
    for (size_t first = 0; first < total && scene.batchVertices != 0;
         first += scene.batchVertices) {
        const uint8_t* batch = scene.particleVertices.data() + first * kPct2Stride;
        const size_t count = std::min<size_t>(scene.batchVertices, total - first);
        glVertexPointer(3, GL_FLOAT, kPct2Stride, batch);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, kPct2Stride, batch + 12);
        glTexCoordPointer(2, GL_FLOAT, kPct2Stride, batch + 16);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    return present ? device_->Present(nullptr, nullptr, nullptr, nullptr) : S_OK;
}
