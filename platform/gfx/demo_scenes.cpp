/*
 * Builds vertices on the stack, copies them into a short-lived vertex buffer and draws them
 * between BeginScene and EndScene. The cube scene fills its triangles with AddFace and calls
 * BindVertices directly; the screen-space scenes fill strips with Quad and go through
 * DrawScreenQuads, which binds, draws and releases. A failed buffer or draw call ends up as the
 * scene's result, but the scene is still ended. Nothing is kept between calls, and states a scene
 * does not set, such as culling, are taken as the device has them.
 */
#include "platform/gfx/demo_scenes.h"

#include <cstring>

#include "platform/d3dx/d3dx_math.h"

namespace {

// Eight 4-byte values, 32 bytes in all. The bytes go into the buffer as they are, so the field
// order has to match the FVF.
struct LitVertex {  // FVF_PNT1
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Also 32 bytes, so BindVertices can use one stride for both vertex types.
struct ScreenVertex {  // FVF_PRC2T1
    float x, y, z, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};

// Fills a buffer of the device with the bytes and binds it as stream 0.
HRESULT BindVertices(IDirect3DDevice8* device, const void* bytes, uint32_t size, uint32_t fvf,
                     IDirect3DVertexBuffer8** out) {
    HRESULT hr = device->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_SYSTEMMEM, out);
    if (FAILED(hr)) {
        return hr;
    }
    uint8_t* data = nullptr;
    hr = (*out)->Lock(0, size, &data, D3DLOCK_DISCARD);
    // The caller receives a reference only on success; after a failed lock there is nothing left
    // to release.
    if (FAILED(hr)) {
        (*out)->Release();
        *out = nullptr;
        return hr;
    }
    std::memcpy(data, bytes, size);
    (*out)->Unlock();
    device->SetStreamSource(0, *out, 32);
    device->SetVertexShader(fvf);
    return D3D_OK;
}

HRESULT DrawScreenQuads(IDirect3DDevice8* device, const ScreenVertex* quads, uint32_t count) {
    IDirect3DVertexBuffer8* vb = nullptr;
    HRESULT hr = BindVertices(device, quads, count * 4 * sizeof(ScreenVertex), FVF_PRC2T1, &vb);
    if (FAILED(hr)) {
        return hr;
    }
    // One strip per quad: a single strip over all vertices would join neighbouring quads with
    // extra triangles. Quad 2 starts at vertex 8.
    for (uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) {
        hr = device->DrawPrimitive(D3DPT_TRIANGLESTRIP, i * 4, 2);
    }
    // Unbinding first makes the device give up its reference, so the Release below drops the last
    // one.
    device->SetStreamSource(0, nullptr, 0);
    vb->Release();
    return hr;
}

// Four strip corners, clockwise on screen: top-left, top-right, bottom-left, bottom-right.
void Quad(ScreenVertex* out, float x0, float y0, float x1, float y1, float z, uint32_t color) {
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        // An rhw of 1 means no perspective, so x and y are used directly as pixels.
        out[i] = {xs[i], ys[i], z, 1.0f, color, 0, 0.0f, 0.0f};
    }
}

// Appends six vertices and moves the caller's pointer past them. With unit axes the face is 2 wide
// and lies 1 from the origin: n = -z, u = x, v = y starts at (-1, -1, -1).
void AddFace(LitVertex*& out, const D3DXVECTOR3& n, const D3DXVECTOR3& u, const D3DXVECTOR3& v) {
    // Corners n - u - v, n - u + v, n + u + v, n + u - v: clockwise seen from outside when
    // u x v is -n (left-handed).
    const D3DXVECTOR3 c[4] = {n - u - v, n - u + v, n + u + v, n + u - v};
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) {
        *out++ = {c[i].x, c[i].y, c[i].z, n.x, n.y, n.z, 0.0f, 0.0f};
    }
}

}  // namespace

HRESULT DrawLitCubeScene(IDirect3DDevice8* device, uint32_t width, uint32_t height, float angle) {
    LitVertex cube[36];
    LitVertex* at = cube;
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    AddFace(at, -z, x, y);  // the face towards the camera
    AddFace(at, z, y, x);
    AddFace(at, x, z, y);
    AddFace(at, -x, y, z);
    AddFace(at, y, x, z);
    AddFace(at, -y, z, x);

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    device->BeginScene();
    D3DXMATRIX view, projection, turn, move, world;
    const D3DXVECTOR3 eye(0, 0, -5), target(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    // The angle is 45 degrees, top to bottom. Unturned, the front face is 4 from the eye, where
    // half the view is about 1.66 high, so the face reaches 0.60 of the way to the top edge.
    D3DXMatrixPerspectiveFovLH(&projection, 0.785398f,
                               static_cast<float>(width) / static_cast<float>(height), 1.0f,
                               100.0f);
    D3DXMatrixRotationY(&turn, angle);
    D3DXMatrixTranslation(&move, 1.5f, 0.0f, 0.0f);
    // Row vectors apply the left matrix first: the cube turns about its own centre, then moves.
    // Swapped, a quarter turn would carry its centre to (0, 0, -1.5).
    D3DXMatrixMultiply(&world, &turn, &move);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_WORLD, &world);

    D3DMATERIAL8 material{};
    material.Diffuse = D3DCOLORVALUE(1.0f, 0.0f, 0.0f, 1.0f);
    device->SetMaterial(&material);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE(1.0f, 1.0f, 1.0f, 1.0f);
    light.Direction = D3DVECTOR(0.0f, 0.0f, 1.0f);
    device->SetLight(0, &light);
    device->LightEnable(0, 1);

    IDirect3DVertexBuffer8* vb = nullptr;
    HRESULT hr = BindVertices(device, cube, sizeof cube, FVF_PNT1, &vb);
    if (SUCCEEDED(hr)) {
        hr = device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 12);
        device->SetStreamSource(0, nullptr, 0);
        vb->Release();
    }
    device->LightEnable(0, 0);
    device->EndScene();
    return hr;
}

HRESULT DrawScreenQuadScene(IDirect3DDevice8* device) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040u, 1.0f, 0);
    device->BeginScene();
    ScreenVertex quads[12];
    Quad(quads, 40, 30, 120, 90, 0.5f, 0xFF00FF00u);
    Quad(quads + 4, 80, 30, 160, 90, 0.49f, 0xFFFF0000u);
    // With a LESSEQUAL depth test only the strip from y 90 to 130 stays blue, because green at 0.5
    // already covers the rest.
    Quad(quads + 8, 40, 60, 120, 130, 0.51f, 0xFF0000FFu);
    const HRESULT hr = DrawScreenQuads(device, quads, 3);
    device->EndScene();
    return hr;
}

HRESULT DrawStencilScene(IDirect3DDevice8* device) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u,
                  1.0f, 0);
    device->BeginScene();
    // Into the stencil only, as the shadow passes do: blending keeps the colour.
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    device->SetRenderState(D3DRS_STENCILENABLE, 1);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    device->SetRenderState(D3DRS_STENCILREF, 1);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Source times 0 plus target times 1 leaves the target's colour as it was.
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    ScreenVertex quads[4];
    Quad(quads, 20, 20, 80, 80, 0.5f, 0xFFFFFFFFu);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    HRESULT hr = DrawScreenQuads(device, quads, 1);
    Quad(quads, 100, 20, 160, 80, 0.5f, 0xFFFFFFFFu);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    if (SUCCEEDED(hr)) {
        hr = DrawScreenQuads(device, quads, 1);
    }
    // Then colour where the stencil is at least 1.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_ZENABLE, 0);
    // The reference is the left operand: 1 <= 1 and 1 <= 255 pass, while the untouched 0 fails.
    // Yellow therefore shows in two 60 by 60 squares.
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    Quad(quads, 0, 0, 200, 100, 0.5f, 0xFFFFFF00u);
    if (SUCCEEDED(hr)) {
        hr = DrawScreenQuads(device, quads, 1);
    }
    // Restored even after a failed draw. The stencil function and blend factors keep their last
    // values, which have no effect while their enables are off.
    device->SetRenderState(D3DRS_STENCILENABLE, 0);
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    device->EndScene();
    return hr;
}
