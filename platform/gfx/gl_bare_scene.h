#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d8.h"

// The baseline of the device benchmark: a scene of textured lit meshes with stencil shadow
// volumes, a darkening screen quad and particles, drawn with OpenGL calls directly, each state
// set once where it changes. The benchmark draws the same arrays through the device with the
// same states, so the two frame rates compare the device's own cost.
struct BareGlScene {
    // As the device takes them (row vectors, depth 0..1).
    D3DMATRIX view;
    D3DMATRIX projection;
    D3DVECTOR lightDirection;  // one white directional light
    D3DCOLORVALUE materialDiffuse;
    // The mesh: PNT1 vertices (8 floats each) and a triangle list of 16-bit indices.
    std::vector<float> meshVertices;
    std::vector<uint16_t> meshIndices;
    // Its shadow volume: a triangle list of XYZ + diffuse vertices (16 bytes each).
    std::vector<uint8_t> volumeVertices;
    // One mesh, and its volume, per world matrix; mesh i takes texture i % textures.size().
    std::vector<D3DMATRIX> worlds;
    uint32_t textureSize = 0;                     // texels a side
    std::vector<std::vector<uint32_t>> textures;  // 0xAARRGGBB, top row first
    uint32_t particleTexture = 0;                 // which texture the particles take
    // Particle quads as PCT2 triangle lists (32 bytes a vertex), drawn batchVertices at a time.
    std::vector<uint8_t> particleVertices;
    uint32_t batchVertices = 0;
    D3DCOLOR shadowColour = 0;  // the darkening quad's colour (alpha blended)
};

// Draws the scene on the OpenGL device's context, which nothing else may draw on afterwards:
// the device's record of the context's state no longer holds. The textures are uploaded by the
// first frame and deleted with the object.
class BareGlSceneDrawer {
public:
    BareGlSceneDrawer() = default;
    ~BareGlSceneDrawer();
    BareGlSceneDrawer(const BareGlSceneDrawer&) = delete;
    BareGlSceneDrawer& operator=(const BareGlSceneDrawer&) = delete;

    // E_FAIL for a device that is not the OpenGL one. width and height are the back buffer's.
    HRESULT Bind(IDirect3DDevice8* device, uint32_t width, uint32_t height);
    // One frame: clear, meshes, shadow volumes, darkening quad, particles, then present (unless
    // present is false: the picture then stays in the back buffer to be read).
    HRESULT DrawFrame(const BareGlScene& scene, bool present = true);

private:
    void Upload(const BareGlScene& scene);

    IDirect3DDevice8* device_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint32_t> textureNames_;
};
