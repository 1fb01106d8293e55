#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/ptr_list.h"
#include "engine/render/dynamic_vertices.h"
#include "platform/d3dx/d3dx_matrix_stack.h"
#include "platform/d3dx/d3dx_types.h"
#include "platform/gfx/d3d8.h"

class Camera;
class ClipPlaneSet;
class CProto;
class FontMetrics;
class Model;
class ValueScript;

extern template class PooledList<D3DDISPLAYMODE>;

// The display mode as last asked for (creation, reset or mode change).
struct DisplaySettings {
    uint32_t width = 0;  // back-buffer pixels as requested (640 after the 640 by 480 fall back)
    uint32_t height = 0;
    uint8_t bpp = 0;  // 16, 24 or 32
    uint32_t fullscreen = 0;
    uint32_t multiSampleType = 0;  // as requested
    uint32_t vsync = 0;
    uint32_t lockableBackBuffer = 0;
};

// The usable full-screen modes, sorted, in nodes pooled 16 to a block; refresh rates are 0.
class DisplayModeList : public PooledList<D3DDISPLAYMODE> {
public:
    DisplayModeList() : PooledList<D3DDISPLAYMODE>(16) {}
};

// The arguments of Mirn3D::Create as the section "3DInit" gives them.
struct Mirn3DInit {
    uint32_t width = 640;
    uint32_t height = 480;
    uint8_t bpp = 32;
    uint32_t fullscreen = 0;
    uint32_t multiSampleType = 0;
    uint32_t vsync = 0;
    uint32_t pnt1Count = 8192;
    uint32_t pct2Count = 2048;
    uint32_t prc2t1Count = 8192;
    uint32_t vertexShader = 0;
    uint32_t lockableBackBuffer = 0;
};
// Reads the keys (adding the missing ones with their defaults); a null section gives the
// defaults. Negative or huge numbers are clamped into the field's range.
Mirn3DInit ReadMirn3DInit(ValueScript* section);
// Writes "Width", "Height", "BPP", "Fullscreen", "MultiSampleType" and "VSync".
void WriteMirn3DDisplay(ValueScript* section, const DisplaySettings& settings);

// Makes the Direct3D object; the default is Direct3DCreate8 (the OpenGL device).
using Direct3DCreator = std::function<IDirect3D8*(uint32_t sdkVersion)>;
// Loads a texture file on a device (default size, mip levels and pool).
using TextureFileLoader = HRESULT (*)(IDirect3DDevice8* device, const char* file,
                                      IDirect3DTexture8** texture);

// The program's one graphics device object: creates the device from the display settings, lists
// the display modes, holds the three dynamic vertex buffers, the world matrix stack, the default
// material and the current camera, notices a lost device and resets it, and releases it all.
// Every step logs to the log given to Create (none: silent).
class Mirn3D {
public:
    Mirn3D();
    virtual ~Mirn3D();
    Mirn3D(const Mirn3D&) = delete;
    Mirn3D& operator=(const Mirn3D&) = delete;

    HRESULT Create(PlatformWindow* window, uint32_t width, uint32_t height, uint8_t bpp,
                   uint32_t fullscreen, uint32_t multiSampleType, uint32_t vsync,
                   uint32_t pnt1Count, uint32_t pct2Count, uint32_t prc2t1Count, CProto* log,
                   uint32_t vertexShaders, uint32_t lockableBackBuffer);
    HRESULT InitPresentParameters(uint32_t width, uint32_t height, uint8_t bpp, uint32_t fullscreen,
                                  uint32_t multiSampleType, uint32_t vsync,
                                  uint32_t lockableBackBuffer);
    // The first listed mode of that size whose format has the colour depth, or null.
    const D3DDISPLAYMODE* FindDisplayMode(uint32_t width, uint32_t height, uint8_t bpp) const;
    // 1 usable, 0 lost (also after a failed reset or an unexpected error), -1 just reset.
    int32_t CheckDevice();
    // A display-mode change. On failure the previous present parameters and settings stay.
    HRESULT Reset(uint32_t width, uint32_t height, uint8_t bpp, uint32_t fullscreen,
                  uint32_t multiSampleType, uint32_t vsync);
    void ReleaseAll();

    HRESULT LoadTexture(const char* file, IDirect3DTexture8** texture);
    HRESULT LoadFont(const char* file, FontMetrics** font);
    HRESULT LoadModel(const char* file, Model** model);

    // The mouse ray and the rubber-band volume from the current viewport, PROJECTION and VIEW
    // (engine/render/ray_tests.h).
    void ScreenToRay(const Camera* camera, int32_t x, int32_t y, D3DXVECTOR3* origin,
                     D3DXVECTOR3* direction) const;
    // Bitmap-font text (engine/render/text_draw.cpp): one glyph quad of six vertices per byte,
    // cut from the font texture (its width and height in texels) by the glyph table. The caller
    // binds the texture and sets the render states. D3DERR_INVALIDCALL when the buffer cannot
    // hold one glyph; a text longer than the buffer is drawn in several batches. 0 for length 0.
    // Screen text with line feeds, top-left corner at position (pixels, z the depth).
    HRESULT DrawText2D(const D3DXVECTOR3* position, const char* text, uint32_t length,
                       const FontMetrics* font, uint32_t textureWidth, uint32_t textureHeight,
                       uint32_t colour, float scaleX, float scaleY, float spacing) const;
    // The same layout, every vertex then moved by the matrix.
    HRESULT DrawText2DTransformed(const D3DXVECTOR3* position, const D3DXMATRIX* matrix,
                                  const char* text, uint32_t length, const FontMetrics* font,
                                  uint32_t textureWidth, uint32_t textureHeight, uint32_t colour,
                                  float scaleX, float scaleY, float spacing) const;
    // One line in the scene facing the camera, lower-left corner at position; sets WORLD and
    // leaves it set.
    HRESULT DrawText3D(const D3DXVECTOR3* position, const Camera* camera, const char* text,
                       uint32_t length, const FontMetrics* font, uint32_t textureWidth,
                       uint32_t textureHeight, uint32_t colour, float scaleX, float scaleY,
                       float spacing) const;
    // The pen's travel over the text on one line (line feeds count as their glyph).
    static float GetTextWidth(const char* text, uint32_t length, const FontMetrics* font,
                              float scale, float spacing);

    void BuildSelectionPlanes(const Camera* camera, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              ClipPlaneSet* planes) const;

    IDirect3DDevice8* GetDevice() const { return m_pDevice; }
    ID3DXMatrixStack* GetMatrixStack() const { return m_pMatrixStack; }
    Camera* GetCamera() const { return m_pCamera; }
    void SetCamera(Camera* camera) { m_pCamera = camera; }
    D3DPRESENT_PARAMETERS* GetPresentParameters() { return &m_PresentParameters; }
    const DisplayModeList* GetModeList() const { return &m_ModeList; }
    DisplaySettings* GetDisplaySettings() { return &m_DisplaySettings; }
    // The mode drawing fills: the back buffer's size as last asked for and its format.
    D3DDISPLAYMODE GetCurrentMode() const {
        return {m_DisplaySettings.width, m_DisplaySettings.height, 0,
                m_PresentParameters.BackBufferFormat};
    }
    const D3DCAPS8& GetCaps() const { return m_Caps; }
    const D3DMATERIAL8& GetDefaultMaterial() const { return m_DefaultMaterial; }
    CProto* GetLog() const { return m_pLog; }

    IDirect3DVertexBuffer8* GetPNT1Buffer() const { return m_pPNT1Buffer; }
    IDirect3DVertexBuffer8* GetPCT2Buffer() const { return m_pPCT2Buffer; }
    IDirect3DVertexBuffer8* GetPRC2T1Buffer() const { return m_pPRC2T1Buffer; }
    uint32_t GetPNT1Capacity() const { return m_nPNT1Capacity; }
    uint32_t GetPCT2Capacity() const { return m_nPCT2Capacity; }
    uint32_t GetPRC2T1Capacity() const { return m_nPRC2T1Capacity; }
    // The buffers as the immediate drawing takes them.
    DynamicVertexBuffer GetDynamicPNT1() const;
    DynamicVertexBuffer GetDynamicPCT2() const;
    DynamicVertexBuffer GetDynamicPRC2T1() const;

    // Immediate drawing through the dynamic buffers (engine/render/immediate_draw.h has the
    // details); the billboard faces the camera it is given.
    HRESULT DrawWireBox(const D3DXVECTOR3* centre, const D3DXVECTOR3* halfExtents,
                        const float* axes, uint32_t colour);
    HRESULT DrawWireSphere(const D3DXVECTOR3* centre, float radius, uint32_t colour,
                           uint32_t segments);
    HRESULT DrawBillboard(const D3DXVECTOR3* position, float halfWidth, float halfHeight,
                          uint32_t colour, const Camera* camera);
    HRESULT DrawSprite2D(const D3DXVECTOR3* position, float width, float height, uint32_t colour,
                         float leftU, float topV, float rightU, float bottomV);
    HRESULT DrawSprite2DTransformed(const D3DXVECTOR3* centre, float width, float height,
                                    uint32_t colour, float angle);
    HRESULT DrawGridSurface(const void* firstPoint, uint32_t stride, uint32_t columns,
                            uint32_t rows, uint32_t normals, uint32_t backSide);

    // Where the Direct3D object and textures come from (tests put the recording device here).
    void SetDirect3DCreator(Direct3DCreator creator) { m_Creator = std::move(creator); }
    void SetTextureLoader(TextureFileLoader loader) { m_pTextureLoader = loader; }

    // The most records the mode list takes; more are left out with a log line.
    static constexpr uint32_t kMaxModes = 256;

private:
    void Log(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The three lines of a failing step.
    HRESULT Fail(const char* step, HRESULT result);
    void BuildModeList();
    HRESULT CreateDevice(PlatformWindow* window, uint32_t flags);
    HRESULT CreateDynamicBuffer(const char* name, uint32_t count, uint32_t fvf,
                                IDirect3DVertexBuffer8** buffer, uint32_t* capacity);
    void SetStageFilters();
    D3DFORMAT ChooseDepthFormat(uint8_t bpp, D3DFORMAT adapterFormat);

    CProto* m_pLog = nullptr;
    IDirect3D8* m_pD3D = nullptr;
    IDirect3DDevice8* m_pDevice = nullptr;
    D3DCAPS8 m_Caps{};
    D3DPRESENT_PARAMETERS m_PresentParameters{};
    D3DMATERIAL8 m_DefaultMaterial{};
    IDirect3DVertexBuffer8* m_pPNT1Buffer = nullptr;
    uint32_t m_nPNT1Capacity = 0;
    IDirect3DVertexBuffer8* m_pPCT2Buffer = nullptr;
    uint32_t m_nPCT2Capacity = 0;
    IDirect3DVertexBuffer8* m_pPRC2T1Buffer = nullptr;
    uint32_t m_nPRC2T1Capacity = 0;
    ID3DXMatrixStack* m_pMatrixStack = nullptr;
    Camera* m_pCamera = nullptr;
    DisplayModeList m_ModeList;
    DisplaySettings m_DisplaySettings;

    Direct3DCreator m_Creator;
    TextureFileLoader m_pTextureLoader = nullptr;
    bool m_bReportedOddLevel = false;
};
