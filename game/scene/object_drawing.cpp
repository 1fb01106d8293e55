// Drawing of 3D objects: one object with the states around it, a tree's objects by render layer,
// and the stencil shadow volumes.

#include "game/scene/object3d.h"

#include <cstdint>

#include "engine/render/mirn3d.h"
#include "engine/render/model.h"
#include "engine/render/shader.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// The world-space direction of the one shadow light; not normalised, its length sets how far
// the volumes reach.
const D3DXVECTOR3 kShadowLight(0.4f, -0.5f, 1.0f);
// Layers from this one up are drawn only when asked for by number (over the on-screen display).
constexpr uint32_t kFirstOverlayLayer = 10;
constexpr uint32_t kAllColourChannels = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                        D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA;

bool HasLoadedModel(const Object3D& object) {
    return object.GetModel() != nullptr && object.GetModel()->IsLoaded() != 0;
}

// A negative node x scale or own y scale turns the faces' winding; both at once count as
// mirrored too.
bool IsMirrored(const Object3D& object) {
    return object.absoluteScale.x < 0.0f || object.scal.y < 0.0f;
}

// Frame numbers below 0 mean the first frame (the model clamps those past its last).
uint32_t FrameNumber(int32_t frame) {
    return frame > 0 ? static_cast<uint32_t>(frame) : 0;
}

// Which shape of the model a draw shows: one frame, or two blended.
struct FrameChoice {
    bool single;
    uint32_t frameA;
    uint32_t frameB;
    float blend;
};

// The object's world matrix pushed onto the device object's stack and made the world transform;
// when the scope ends the stack is popped and its top is the world transform again. Nothing is
// touched when the push fails.
class WorldMatrixScope {
public:
    WorldMatrixScope(Mirn3D* device, const D3DXMATRIX& world)
        : device_(device->GetDevice()), stack_(device->GetMatrixStack()) {
        if (device_ == nullptr || stack_ == nullptr || FAILED(stack_->Push())) {
            stack_ = nullptr;
            return;
        }
        stack_->LoadMatrix(&world);
        device_->SetTransform(D3DTS_WORLD, stack_->GetTop());
    }
    ~WorldMatrixScope() {
        if (stack_ != nullptr) {
            stack_->Pop();
            device_->SetTransform(D3DTS_WORLD, stack_->GetTop());
        }
    }
    WorldMatrixScope(const WorldMatrixScope&) = delete;
    WorldMatrixScope& operator=(const WorldMatrixScope&) = delete;

    bool Pushed() const { return stack_ != nullptr; }

private:
    IDirect3DDevice8* device_;
    ID3DXMatrixStack* stack_;
};

// Applies each pass of the shader in order around one draw; a failing pass or draw does not
// stop the others.
template <class Draw>
void DrawPasses(Shader* shader, double time, const Draw& draw) {
    for (PtrListPos pos = shader->GetFirstPassPosition(); pos != nullptr;) {
        const ShaderPass* pass = shader->GetNextPass(pos);
        shader->ApplyPass(pass, &time);
        draw();
        shader->RestorePass(pass);
    }
}

// The model in the chosen shape, a mirrored object with its clockwise faces culled.
void DrawModel(const Object3D& object, Mirn3D* device, const FrameChoice& frames) {
    IDirect3DDevice8* d3d = device->GetDevice();
    const bool mirrored = IsMirrored(object);
    if (mirrored) {
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    }
    if (frames.single) {
        object.GetModel()->Draw(d3d, frames.frameA);
    } else {
        object.GetModel()->DrawInterpolated(device, frames.frameA, frames.frameB, frames.blend);
    }
    if (mirrored) {
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
}

void DrawBillboard(const Object3D& object, Shader* shader, Mirn3D* device, double time) {
    IDirect3DDevice8* d3d = device->GetDevice();
    d3d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d3d->SetRenderState(D3DRS_ZENABLE, 1);
    const bool mirrored = object.billboardWidth < 0.0f;
    if (mirrored) {
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    }
    DrawPasses(shader, time, [&] {
        device->DrawBillboard(&object.absolutePosition, object.billboardWidth,
                              object.billboardHeight, 0xFFFFFFFF, device->GetCamera());
    });
    if (mirrored) {
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
    d3d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

void DrawModelObject(const Object3D& object, Shader* shader, Mirn3D* device, double time) {
    IDirect3DDevice8* d3d = device->GetDevice();
    const WorldMatrixScope world(device, object.GetWorldMatrix());
    if (!world.Pushed()) {
        return;
    }
    if (object.depthTest == 0) {
        d3d->SetRenderState(D3DRS_ZENABLE, 0);
    }
    const FrameChoice frames{object.frameA == object.frameB, FrameNumber(object.frameA),
                             FrameNumber(object.frameB), object.frameBlend};
    if (shader == nullptr) {
        d3d->SetRenderState(D3DRS_LIGHTING, 0);
        DrawModel(object, device, frames);
        d3d->SetRenderState(D3DRS_LIGHTING, 1);
    } else {
        DrawPasses(shader, time, [&] { DrawModel(object, device, frames); });
    }
    if (object.depthTest == 0) {
        d3d->SetRenderState(D3DRS_ZENABLE, 1);
    }
}

bool CanDraw(const Mirn3D* device) {
    return device != nullptr && device->GetDevice() != nullptr;
}

bool CastsShadow(Object3D& object) {
    return object.active != 0 && object.castsShadow != 0 && object.billboard == 0 &&
           HasLoadedModel(object) && object.GetShadowVolume()->GetVertexBuffer() != nullptr;
}

// The light brought into the model's own space and stretched to the shadow's length; false
// when the world matrix cannot be inverted (a scale of 0 leaves nothing to shade).
bool ShadowExtrusion(const Object3D& object, D3DXVECTOR3* extrusion) {
    D3DXMATRIX inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &object.GetWorldMatrix()) == nullptr) {
        return false;
    }
    D3DXVECTOR3 light;
    D3DXVec3TransformNormal(&light, &kShadowLight, &inverse);
    D3DXVec3Scale(extrusion, &light, -object.shadowLength);
    return true;
}

// Rebuilds the volume of a flagged object; true when it was rebuilt. A failed build keeps the
// flag, so the next pass tries again.
bool RebuildShadow(Object3D& object) {
    if (object.shadowDirty == 0) {
        return false;
    }
    D3DXVECTOR3 extrusion;
    if (!ShadowExtrusion(object, &extrusion)) {
        return false;
    }
    ShadowVolume* volume = object.GetShadowVolume();
    const HRESULT built =
        object.frameA == object.frameB
            ? volume->BuildDirectional(&extrusion)
            : volume->BuildFromLight(&extrusion, FrameNumber(object.frameA),
                                     FrameNumber(object.frameB), object.frameBlend);
    if (FAILED(built)) {
        return false;
    }
    object.shadowDirty = 0;
    return true;
}

bool MasksColourWrites(const Mirn3D* device) {
    return (device->GetCaps().PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
}

// A device with two-sided stencil counts both faces of a volume in one draw.
bool OffersTwoSidedStencil(const Mirn3D* device) {
    return (device->GetCaps().StencilCaps & D3DSTENCILCAPS_TWOSIDED) != 0;
}

// The states of one-draw volumes around the pass: culling off, the counter-clockwise faces
// always passing and keeping on stencil or depth failure, as the clockwise ones do.
void BeginTwoSidedStencil(IDirect3DDevice8* d3d) {
    d3d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, 1);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    d3d->SetRenderState(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
    d3d->SetRenderState(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
}

void EndTwoSidedStencil(IDirect3DDevice8* d3d) {
    d3d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, 0);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

// The faces towards the light count up, those away from it down; a mirrored world matrix
// turns the winding, so the culling (or the two sides' operations) swaps.
void DrawShadowVolume(Object3D& object, IDirect3DDevice8* d3d, bool twoSided) {
    ShadowVolume* volume = object.GetShadowVolume();
    const bool mirrored = IsMirrored(object);
    if (twoSided) {
        d3d->SetRenderState(D3DRS_STENCILPASS, mirrored ? D3DSTENCILOP_DECR : D3DSTENCILOP_INCR);
        d3d->SetRenderState(D3DRS_CCW_STENCILPASS,
                            mirrored ? D3DSTENCILOP_INCR : D3DSTENCILOP_DECR);
        volume->Render(d3d);
    } else if (mirrored) {
        d3d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        volume->Render(d3d);
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        d3d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
        volume->Render(d3d);
    } else {
        d3d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        volume->Render(d3d);
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        d3d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
        volume->Render(d3d);
        d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    }
}

}  // namespace

int32_t Object3D::RenderFull(double time) {
    if (!CanDraw(device_)) {
        return 1;
    }
    if (billboard != 0) {
        if (shader_ != nullptr) {
            DrawBillboard(*this, shader_, device_, time);
        }
        return 1;
    }
    if (HasLoadedModel(*this)) {
        DrawModelObject(*this, shader_, device_, time);
    }
    return 1;
}

int32_t Object3D::RenderWithShader(Shader* shader, double time) {
    if (shader == nullptr || !CanDraw(device_)) {
        return 0;
    }
    if (billboard != 0) {
        DrawBillboard(*this, shader, device_, time);
        return 1;
    }
    if (!HasLoadedModel(*this)) {
        return 0;
    }
    DrawModelObject(*this, shader, device_, time);
    return 1;
}

int32_t Object3D::Render(double time) {
    if (active == 0 || billboard != 0 || shader_ == nullptr || !HasLoadedModel(*this) ||
        !CanDraw(device_)) {
        return 0;
    }
    const WorldMatrixScope world(device_, world_);
    if (!world.Pushed()) {
        return 0;
    }
    // A blend of exactly 0 means the model's rest shape, whatever the two frames say.
    const FrameChoice frames{frameBlend == 0.0f, frameBlend == 0.0f ? 0 : FrameNumber(frameA),
                             FrameNumber(frameB), frameBlend};
    DrawPasses(shader_, time, [&] { DrawModel(*this, device_, frames); });
    return 1;
}

void Object3DManager::Render(double time, uint32_t layer) {
    // Layer 0 also draws the layers above it in use, up to the first overlay layer, in order.
    uint32_t layersInUse = 0;
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = m_objects->GetNextAs<Object3D>(pos);
        if (object->active == 0) {
            continue;
        }
        if (object->renderLayer == layer) {
            object->RenderFull(time);
            ++drawnCount;
        } else if (layer == 0 && object->renderLayer < kFirstOverlayLayer) {
            layersInUse |= 1u << object->renderLayer;
        }
    }
    for (uint32_t next = 1; next < kFirstOverlayLayer; ++next) {
        if ((layersInUse & (1u << next)) != 0) {
            Render(time, next);
        }
    }
}

// The states that make the volumes count into the stencil buffer without writing colour or
// depth. A device that honours the colour write mask is spared the blend's reading and
// writing of every covered pixel; the blend factors are set all the same, so that the states
// after the pass do not depend on the way.
void Object3DManager::BeginShadowStates(Mirn3D* device) {
    if (!CanDraw(device)) {
        return;
    }
    IDirect3DDevice8* d3d = device->GetDevice();
    d3d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d3d->SetRenderState(D3DRS_STENCILENABLE, 1);
    d3d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    const bool masked = MasksColourWrites(device);
    if (masked) {
        d3d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    }
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, masked ? 0 : 1);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d3d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d3d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d3d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    d3d->SetRenderState(D3DRS_STENCILREF, 1);
    d3d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    d3d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
}

void Object3DManager::EndShadowStates(Mirn3D* device) {
    if (!CanDraw(device)) {
        return;
    }
    IDirect3DDevice8* d3d = device->GetDevice();
    if (device->GetMatrixStack() != nullptr) {
        d3d->SetTransform(D3DTS_WORLD, device->GetMatrixStack()->GetTop());
    }
    d3d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d3d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d3d->SetRenderState(D3DRS_STENCILENABLE, 0);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    if (MasksColourWrites(device)) {
        d3d->SetRenderState(D3DRS_COLORWRITEENABLE, kAllColourChannels);
    }
}

void Object3DManager::RenderShadowPass() {
    shadowCount = 0;
    if (!CanDraw(m_pDevice) ||
        m_pDevice->GetPresentParameters()->AutoDepthStencilFormat != D3DFMT_D24S8) {
        return;
    }
    IDirect3DDevice8* d3d = m_pDevice->GetDevice();
    const bool twoSided = OffersTwoSidedStencil(m_pDevice);
    BeginShadowStates(m_pDevice);
    if (twoSided) {
        BeginTwoSidedStencil(d3d);
    }
    for (PtrListPos pos = m_objects->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = m_objects->GetNextAs<Object3D>(pos);
        if (!CastsShadow(*object)) {
            continue;
        }
        const WorldMatrixScope world(m_pDevice, object->GetWorldMatrix());
        if (!world.Pushed()) {
            continue;
        }
        if (RebuildShadow(*object)) {
            ++shadowCount;
        }
        DrawShadowVolume(*object, d3d, twoSided);
    }
    if (twoSided) {
        EndTwoSidedStencil(d3d);
    }
    EndShadowStates(m_pDevice);
}
