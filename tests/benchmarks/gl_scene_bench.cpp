// The OpenGL device against a bare OpenGL loop on the same scene: 200 textured lit spheres with
// stencil shadow volumes (two render states change between each volume's draws), a darkening
// screen quad and 2,000 particles in batches through the dynamic buffer. Both paths draw the
// same triangles with the same states, each on its own window and context, frames alternating;
// "ratio" is the device's frame rate over the bare loop's, "cpu_ratio" the same for the process
// CPU time per frame (software GL renders on the CPU, in threads of its own).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/render/mirn3d.h"
#include "engine/render/model.h"
#include "engine/render/shadow_volume.h"
#include "engine/render/vertex_formats.h"
#include "platform/d3dx/d3dx_math.h"
#include "platform/gfx/gl_bare_scene.h"
#include "platform/gfx/gl_device.h"
#include "platform/win/backend.h"
#include "platform/win/window.h"
#include "tests/engine/core/temp_folder.h"
#include "tools/model_writer.h"

namespace {

// The models stand in 10 rows of 20, and Build derives each place from the index alone.
constexpr uint32_t kModels = 200;
constexpr uint32_t kParticles = 2000;
constexpr uint32_t kTextureSize = 64;
constexpr uint32_t kTextures = 4;
constexpr uint32_t kSegments = 16;  // around the sphere
constexpr uint32_t kRings = 8;      // pole to pole

// A closed sphere of radius 0.5: two poles and kRings - 1 rings of kSegments vertices, each
// triangle clockwise seen from outside.
ModelSource Sphere() {
    // The result has 2 + 7 * 16 = 114 vertices and 16 * (1 + 6 * 2 + 1) = 224 triangles, so each
    // index fits the 16 bits that Build narrows it to for the bare loop.
    ModelSource m;
    m.version = 1;
    m.frames.emplace_back();
    std::vector<ModelSourceVertex>& v = m.frames[0];
    const float pi = 3.14159265f;
    // The north pole has to be vertex 0, because the ring index formula below starts the first
    // ring at 1.
    v.push_back({0, 0.5f, 0, 0, 1, 0, 0.5f, 0});
    for (uint32_t r = 1; r < kRings; ++r) {
        const float theta = pi * static_cast<float>(r) / kRings;
        for (uint32_t s = 0; s < kSegments; ++s) {
            const float phi = 2 * pi * static_cast<float>(s) / kSegments;
            const float nx = std::sin(theta) * std::cos(phi);
            const float ny = std::cos(theta);
            const float nz = std::sin(theta) * std::sin(phi);
            v.push_back({0.5f * nx, 0.5f * ny, 0.5f * nz, nx, ny, nz,
                         static_cast<float>(s) / kSegments, static_cast<float>(r) / kRings});
        }
    }
    v.push_back({0, -0.5f, 0, 0, -1, 0, 0.5f, 1});
    const uint32_t south = static_cast<uint32_t>(v.size() - 1);
    // Rings count from 1. The modulo joins the last segment to the first without a second seam
    // vertex: ring(2, 17) is 1 + 16 + 1 = 18, the same as ring(2, 1).
    auto ring = [](uint32_t r, uint32_t s) { return 1 + (r - 1) * kSegments + s % kSegments; };
    for (uint32_t s = 0; s < kSegments; ++s) {
        m.triangles.insert(m.triangles.end(), {0, ring(1, s + 1), ring(1, s)});
        // Only the six bands between neighbouring rings are made of quads, two triangles each; the
        // caps at the poles are the single triangles before and after this loop.
        for (uint32_t r = 1; r + 1 < kRings; ++r) {
            m.triangles.insert(m.triangles.end(), {ring(r, s), ring(r, s + 1), ring(r + 1, s + 1)});
            m.triangles.insert(m.triangles.end(), {ring(r, s), ring(r + 1, s + 1), ring(r + 1, s)});
        }
        m.triangles.insert(m.triangles.end(),
                           {ring(kRings - 1, s), ring(kRings - 1, s + 1), south});
    }
    return m;
}

// Squares of 8 by 8 texels, opaque white in turn with a colour of alpha 0xC0 that depends on the
// seed. The mask holds the product to 24 bits, so a larger seed can't spill into the alpha: seed 3
// gives 0xFDFCBC, while seed 4 would give 0x13D7BEB and be cut to 0x3D7BEB.
std::vector<uint32_t> Checker(uint32_t seed) {
    std::vector<uint32_t> texels(kTextureSize * kTextureSize);
    for (uint32_t y = 0; y < kTextureSize; ++y) {
        for (uint32_t x = 0; x < kTextureSize; ++x) {
            const bool light = ((x / 8) ^ (y / 8)) & 1;
            texels[y * kTextureSize + x] =
                light ? 0xFFFFFFFFu : 0xC0000000u | (0x3F7F2F * (seed + 1) & 0xFFFFFF);
        }
    }
    return texels;
}

// 2,000 camera-facing quads over the field, in 6-vertex PCT2 triangle lists.
std::vector<uint8_t> ParticleQuads() {
    std::vector<uint8_t> bytes(kParticles * 6 * sizeof(VertexPCT2));
    VertexPCT2* v = reinterpret_cast<VertexPCT2*>(bytes.data());
    // The index is split into 50 columns, 8 heights and 5 depth layers of 400 quads. For i = 450
    // that is column 0, height 1 and layer 1, centred at (-10, 1, -2.5).
    for (uint32_t i = 0; i < kParticles; ++i) {
        const float x = static_cast<float>(i % 50) * 0.4f - 10.0f;
        const float y = 0.5f + static_cast<float>((i / 50) % 8) * 0.5f;
        const float z = static_cast<float>(i / 400) * 1.5f - 4.0f;
        const float h = 0.15f;
        // The added 0..63 brings the blue byte from 0x40 to at most 0x7F, so it never carries into
        // green.
        const uint32_t c = 0x80FF8040u + (i % 64);
        // Offsets and texture coordinates of two triangles that share the diagonal from the upper
        // right to the lower left corner. The offsets lie in the x-y plane, so the quads face
        // along z.
        const float corner[6][4] = {{-h, h, 0, 0}, {h, h, 1, 0},  {-h, -h, 0, 1},
                                    {h, h, 1, 0},  {h, -h, 1, 1}, {-h, -h, 0, 1}};
        for (int k = 0; k < 6; ++k) {
            v[i * 6 + k] = {x + corner[k][0], y + corner[k][1], z, c,
                            corner[k][2],     corner[k][3],     0, 0};
        }
    }
    return bytes;
}

// One window with the device object of the given size.
struct Screen {
    Screen(uint32_t width, uint32_t height) {
        PlatformWindowDesc desc;
        desc.clientWidth = static_cast<int>(width);
        desc.clientHeight = static_cast<int>(height);
        // The device is created only on a window that exists; callers must check ok before they
        // use gpu.
        ok = SUCCEEDED(window.Create(desc)) &&
             SUCCEEDED(
                 gpu.Create(&window, width, height, 32, 0, 0, 0, 8192, 2048, 64, nullptr, 0, 0));
    }
    // The device's objects go before the window on which they were created.
    ~Screen() {
        gpu.ReleaseAll();
        window.Destroy();
    }
    PlatformWindow window;
    Mirn3D gpu;
    bool ok = false;
};

// The scene's objects on the device, and the same arrays for the bare loop.
class SceneBench {
public:
    // The screen is borrowed and must outlive this object, whose model, volume and textures belong
    // to its device. The benchmark ensures this by declaring its screens first.
    SceneBench(Screen* screen, uint32_t width, uint32_t height)
        : screen_(screen), width_(width), height_(height) {}
    ~SceneBench() {
        for (IDirect3DTexture8* t : textures_) {
            t->Release();
        }
        volume_.Release();
        model_.Release();
    }

    // Fills both sides from one source: the sphere goes through a model file into model_, and its
    // vertices and indices are copied into scene_ for the bare loop. Matrices, light, textures and
    // particles are shared in the same way. It appends to the scene's arrays, so it is meant to
    // run once per object; false means that the scene must not be drawn.
    bool Build() {
        IDirect3DDevice8* device = screen_->gpu.GetDevice();
        const ModelSource sphere = Sphere();
        const std::string path = folder_.Path("sphere.upw");
        if (!folder_.Ok() || FAILED(WriteModelFile(path.c_str(), sphere)) ||
            FAILED(model_.Load(device, path.c_str())) || FAILED(volume_.Create(device, &model_))) {
            return false;
        }
        D3DXVECTOR3 light(0.3f, -1.0f, 0.4f);
        D3DXVec3Normalize(&light, &light);
        // The light's direction points away from the light, while the volume is built from the
        // vector towards it, so the sign is turned here. The light itself keeps the first form for
        // both paths.
        const D3DXVECTOR3 towardsLight = -light;
        if (FAILED(volume_.BuildDirectional(&towardsLight))) {
            return false;
        }
        scene_.lightDirection = D3DVECTOR(light.x, light.y, light.z);
        scene_.materialDiffuse = D3DCOLORVALUE(0.9f, 0.8f, 0.7f, 1.0f);
        for (const ModelSourceVertex& v : sphere.frames[0]) {
            scene_.meshVertices.insert(scene_.meshVertices.end(),
                                       {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v});
        }
        for (uint32_t i : sphere.triangles) {
            scene_.meshIndices.push_back(static_cast<uint16_t>(i));
        }
        uint8_t* bytes = nullptr;
        // A size of 0 locks the whole buffer. The finished volume is copied out at 16 bytes a
        // vertex, so the bare loop draws the very same shadow geometry instead of building its
        // own.
        if (FAILED(volume_.GetVertexBuffer()->Lock(0, 0, &bytes, 0))) {
            return false;
        }
        scene_.volumeVertices.assign(bytes, bytes + volume_.GetVertexCount() * 16);
        volume_.GetVertexBuffer()->Unlock();

        const D3DXVECTOR3 eye(0, 9, -16), at(0, 0, 2), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view_, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection_, 0.9f,
                                   static_cast<float>(width_) / static_cast<float>(height_), 1.0f,
                                   100.0f);
        scene_.view = view_;
        scene_.projection = projection_;
        for (uint32_t i = 0; i < kModels; ++i) {
            D3DXMATRIX world;
            // Columns are 1 apart and rows 1.2 apart, and a height of 0.5 rests the spheres of
            // radius 0.5 on y = 0. Model 45 is in column 5 of row 2, at x = -4.5 and z = -1.6.
            D3DXMatrixTranslation(&world, static_cast<float>(i % 20) - 9.5f, 0.5f,
                                  static_cast<float>(i / 20) * 1.2f - 4.0f);
            scene_.worlds.push_back(world);
        }
        scene_.textureSize = kTextureSize;
        for (uint32_t t = 0; t < kTextures; ++t) {
            scene_.textures.push_back(Checker(t));
            IDirect3DTexture8* texture = nullptr;
            D3DLOCKED_RECT locked{};
            if (FAILED(device->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8,
                                             D3DPOOL_MANAGED, &texture)) ||
                FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
                return false;
            }
            // Copied row by row because the locked texture's pitch may be larger than the 256
            // bytes of a row of texels.
            for (uint32_t y = 0; y < kTextureSize; ++y) {
                std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                            &scene_.textures[t][y * kTextureSize], kTextureSize * 4);
            }
            texture->UnlockRect(0);
            textures_.push_back(texture);
        }
        scene_.particleTexture = 1;
        scene_.particleVertices = ParticleQuads();
        // Rounded down to whole quads of 6 vertices, so that no quad is split between two batches:
        // a capacity of 2048 would give 2046. The capacity must be at least 6, since DrawParticles
        // advances by this number.
        scene_.batchVertices = screen_->gpu.GetPCT2Capacity() / 6 * 6;
        scene_.shadowColour = 0x80000000u;
        return true;
    }

    const BareGlScene& Scene() const { return scene_; }

    // One frame through the device, as the game's scene pass draws it.
    void DrawThroughDevice(bool present = true) {
        IDirect3DDevice8* d = screen_->gpu.GetDevice();
        // The stencil is cleared too, since the shadow pass counts up and down from 0 in each
        // frame.
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF1A1A33u,
                 1.0f, 0);
        d->BeginScene();
        DrawModels(d);
        DrawShadows(d);
        DrawParticles(d);
        d->EndScene();
        if (present) {
            d->Present();
        }
    }

private:
    // Sets again the states that the later passes of the previous frame change, such as depth
    // writes, culling and lighting, so each frame starts alike.
    void DrawModels(IDirect3DDevice8* d) {
        d->SetTransform(D3DTS_VIEW, &view_);
        d->SetTransform(D3DTS_PROJECTION, &projection_);
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE(1, 1, 1, 1);
        light.Direction = scene_.lightDirection;
        d->SetLight(0, &light);
        d->LightEnable(0, 1);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        // Removes counter-clockwise triangles, which are the far sides, as the sphere is wound
        // clockwise seen from outside.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d->SetRenderState(D3DRS_STENCILENABLE, 0);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        d->SetRenderState(D3DRS_LIGHTING, 1);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        D3DMATERIAL8 material{};
        material.Diffuse = scene_.materialDiffuse;
        for (uint32_t i = 0; i < kModels; ++i) {
            d->SetTransform(D3DTS_WORLD, &scene_.worlds[i]);
            d->SetTexture(0, textures_[i % kTextures]);
            d->SetMaterial(&material);
            model_.Draw(d, 0);
        }
    }

    // Counts volume faces in the stencil buffer without touching colour or depth, then darkens
    // each pixel whose count is not 0. A pixel behind two front faces and one back face ends at 1
    // and is in shadow; behind two of each it returns to 0 and stays lit.
    void DrawShadows(IDirect3DDevice8* d) {
        d->SetRenderState(D3DRS_LIGHTING, 0);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d->SetTexture(0, nullptr);
        // The volumes are tested against the models' depth but must not write their own, or one
        // volume would hide the faces of the next and upset the count.
        d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        d->SetRenderState(D3DRS_STENCILENABLE, 1);
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        for (uint32_t i = 0; i < kModels; ++i) {
            d->SetTransform(D3DTS_WORLD, &scene_.worlds[i]);
            // Near faces add one, then far faces subtract one, where the depth test passes. INCR
            // and DECR wrap rather than clamp, so many overlapping volumes still cancel out.
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
            d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
            volume_.Render(d);
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
            d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
            volume_.Render(d);
        }
        d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        // The quad has to cover the whole screen whatever the depth of the models, so only the
        // stencil test decides where it is drawn.
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
        d->SetRenderState(D3DRS_STENCILREF, 0);
        // The quad leaves the counts as they are; the operation would otherwise still be DECR from
        // the last volume.
        d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        // The shadow colour is black with alpha 0x80, so shadowed pixels keep about half of their
        // brightness (1 - 128/255).
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        const D3DXVECTOR3 corner(0, 0, 0);
        screen_->gpu.DrawSprite2D(&corner, static_cast<float>(width_), static_cast<float>(height_),
                                  scene_.shadowColour, 0, 0, 1, 1);
    }

    // Adds the particles' light to the picture. It relies on DrawShadows having switched blending
    // on with SRCALPHA as the source factor, and changes only the destination factor to ONE; sums
    // don't depend on the order, so the quads need no sorting.
    void DrawParticles(IDirect3DDevice8* d) {
        // The depth test is needed again so that spheres hide the particles behind them.
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        d->SetRenderState(D3DRS_STENCILENABLE, 0);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTexture(0, textures_[scene_.particleTexture]);
        D3DXMATRIX identity;
        // The quads are already in world coordinates; without this they would be moved by the last
        // model's matrix.
        D3DXMatrixIdentity(&identity);
        d->SetTransform(D3DTS_WORLD, &identity);
        IDirect3DVertexBuffer8* buffer = screen_->gpu.GetPCT2Buffer();
        const uint32_t stride = sizeof(VertexPCT2);
        const size_t total = scene_.particleVertices.size() / stride;
        // Each batch refills the buffer from its start, and the last one takes what is left. With
        // batches of 2046, the 12,000 vertices need five full ones and a sixth of 1770.
        for (size_t first = 0; first < total; first += scene_.batchVertices) {
            const uint32_t count =
                static_cast<uint32_t>(std::min<size_t>(scene_.batchVertices, total - first));
            uint8_t* data = nullptr;
            // DISCARD gives up the old contents, so the lock needn't wait for the previous batch
            // to be drawn.
            if (FAILED(buffer->Lock(0, count * stride, &data, D3DLOCK_DISCARD))) {
                return;
            }
            std::memcpy(data, scene_.particleVertices.data() + first * stride, count * stride);
            buffer->Unlock();
            d->SetStreamSource(0, buffer, stride);
            d->SetVertexShader(kFvfPCT2);
            d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, count / 3);
        }
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }

    Screen* screen_;
    uint32_t width_;
    uint32_t height_;
    TempFolder folder_;
    Model model_;
    ShadowVolume volume_;
    std::vector<IDirect3DTexture8*> textures_;
    D3DXMATRIX view_;
    D3DXMATRIX projection_;
    BareGlScene scene_;
};

// Waits for the picture, so that a frame's time includes its rendering.
void Finish(IDirect3DDevice8* device) {
    std::vector<uint32_t> pixel;
    // One pixel is enough to force the wait and keeps the cost of the copy itself small.
    GfxReadBackBuffer(device, 0, 0, 1, 1, &pixel);
}

// Pixels whose colours differ by more than 8 in a channel; every pixel when the sizes differ.
size_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) {
        return std::max(a.size(), b.size());
    }
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Compares the three low bytes only, so alpha is ignored. A channel of 0x10 against 0x18
        // still counts as equal, against 0x19 it doesn't; the break counts a pixel once however
        // many channels differ.
        for (int shift = 0; shift < 24; shift += 8) {
            const int ca = static_cast<int>((a[i] >> shift) & 0xFF);
            const int cb = static_cast<int>((b[i] >> shift) & 0xFF);
            if (ca - cb > 8 || cb - ca > 8) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

double CpuSeconds() {
    // clock() adds up the time of all threads of the process, so the value can grow faster than
    // wall time while the renderer's threads are busy.
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Wall and process CPU seconds of the frames timed.
struct FrameTimes {
    double wall = 0;
    double cpu = 0;
    template <class Frame>
    void Time(const Frame& frame) {
        // Adds one call of the frame to both totals. The frame must wait for its own rendering, or
        // part of its cost would fall into the next one timed.
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        frame();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += CpuSeconds() - cpuStart;
    }
};

void BM_SceneDeviceAgainstBareGl(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    PlatformSetBackend(PlatformBackend::Sdl);
    const uint32_t width = static_cast<uint32_t>(state.range(0));
    const uint32_t height = static_cast<uint32_t>(state.range(1));
    // Declared before the scene and the bare drawer, so they are destroyed after them and the
    // devices outlive what was made on them.
    Screen deviceScreen(width, height);
    Screen bareScreen(width, height);
    if (!deviceScreen.ok || !bareScreen.ok) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    SceneBench bench(&deviceScreen, width, height);
    BareGlSceneDrawer bare;
    if (!bench.Build() || FAILED(bare.Bind(bareScreen.gpu.GetDevice(), width, height))) {
        state.SkipWithError("scene not built");
        return;
    }
    // One frame of each first: uploads and first-use costs stay out of the figures, and the
    // two pictures are compared.
    bench.DrawThroughDevice(false);
    bare.DrawFrame(bench.Scene(), false);
    std::vector<uint32_t> viaDevice, viaBare;
    // Both pictures are read before anything is presented. The difference is only reported as a
    // counter; it doesn't stop the run.
    GfxReadBackBuffer(deviceScreen.gpu.GetDevice(), 0, 0, width, height, &viaDevice);
    GfxReadBackBuffer(bareScreen.gpu.GetDevice(), 0, 0, width, height, &viaBare);
    state.counters["differing_pixels"] = static_cast<double>(DifferingPixels(viaDevice, viaBare));
    // Each frame is timed on its own, the order of the two swapping every iteration so that
    // neither always runs on the software renderer's freshly woken threads.
    FrameTimes deviceTimes, bareTimes;
    // Finish is part of the timed call, so neither path leaves rendering work to be paid for in
    // the other's time.
    const auto deviceFrame = [&] {
        bench.DrawThroughDevice();
        Finish(deviceScreen.gpu.GetDevice());
    };
    const auto bareFrame = [&] {
        bare.DrawFrame(bench.Scene());
        Finish(bareScreen.gpu.GetDevice());
    };
    // After an odd number of iterations the device path has gone first once more than the bare
    // one.
    bool deviceFirst = true;
    for (auto _ : state) {
        if (deviceFirst) {
            deviceTimes.Time(deviceFrame);
            bareTimes.Time(bareFrame);
        } else {
            bareTimes.Time(bareFrame);
            deviceTimes.Time(deviceFrame);
        }
        deviceFirst = !deviceFirst;
    }
    const double deviceWall = deviceTimes.wall, bareWall = bareTimes.wall;
    const double deviceCpu = deviceTimes.cpu, bareCpu = bareTimes.cpu;
    const double frames = static_cast<double>(state.iterations());
    state.counters["device_fps"] = frames / deviceWall;
    state.counters["bare_fps"] = frames / bareWall;
    // Frame rates are the inverse of times, so the bare time is on top: 4 s bare against 5 s
    // through the device gives 0.8, and above 1 the device is the faster. cpu_ratio reads the same
    // way.
    state.counters["ratio"] = bareWall / deviceWall;
    state.counters["cpu_ratio"] = bareCpu / deviceCpu;
}
// The small size leaves far fewer pixels to fill, so the cost of the calls weighs more there than
// at 1024 by 768. The time the library reports per iteration covers a pair of frames, one of each
// path.
BENCHMARK(BM_SceneDeviceAgainstBareGl)
    ->Args({1024, 768})
    ->Args({160, 120})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
