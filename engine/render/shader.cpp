/*
 * Turns a pass description into Direct3D 8 device state before a draw and takes it back
 * afterwards. ApplyPass evaluates the animated values at one moment and sends render states, the
 * material and then the stages, using a stage's place in the list as its device stage index.
 * RestorePass repeats the same comparisons on the same pass, so the pass must not change between
 * the two calls. The wave functions keep no state and are reached through an AnimatedValue's
 * evaluate pointer. A shader owns its passes and a pass owns its stages, but textures are only
 * pointed to.
 */
#include "engine/render/shader.h"

#include <cmath>
#include <new>

#include "engine/render/mirn3d.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// 2 pi as the 32-bit float the sine wave has always used.
constexpr float kTwoPi = 6.2831855f;

// Position in the cycle; a period of 0 stands still at the phase.
float CycleX(const AnimatedValue& value, float time) {
    // Tested first because the period is a divisor below.
    if (value.period == 0.0f) {
        return value.phase;
    }
    // With period 2, phase 0.25 and time 5 this is 2.75: two whole cycles done and three quarters
    // of the third.
    return time / value.period + value.phase;
}

float CycleFraction(const AnimatedValue& value, float time) {
    return std::fmod(CycleX(value, time), 1.0f);
}

D3DCOLORVALUE EvaluateColour(const AnimatedValue (&colour)[4], double time) {
    return D3DCOLORVALUE(colour[0].Evaluate(time), colour[1].Evaluate(time),
                         colour[2].Evaluate(time), colour[3].Evaluate(time));
}

D3DMATERIAL8 EvaluateMaterial(const ShaderPass& pass, double time) {
    D3DMATERIAL8 material;
    material.Diffuse = EvaluateColour(pass.diffuse, time);
    material.Ambient = EvaluateColour(pass.ambient, time);
    material.Specular = EvaluateColour(pass.specular, time);
    material.Emissive = EvaluateColour(pass.emissive, time);
    material.Power = pass.power.Evaluate(time);
    return material;
}

D3DTRANSFORMSTATETYPE TextureTransformState(uint32_t stage) {
    // The texture transform states are numbered consecutively, so stage 2 gives D3DTS_TEXTURE2.
    return static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage);
}

void SetStageState(IDirect3DDevice8* device, uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                   uint32_t value) {
    device->SetTextureStageState(stage, type, value);
}

// Sends the state when value differs from the default; with restore, sends the default instead.
void SendIfChanged(IDirect3DDevice8* device, uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                   uint32_t value, uint32_t defaultValue, bool restore) {
    // The comparison is with the default, not with what the device holds now. Sending and
    // restoring therefore pick the same states as long as value is unchanged.
    if (value != defaultValue) {
        SetStageState(device, stage, type, restore ? defaultValue : value);
    }
}

// The operations and arguments of a stage, sent or put back.
void SendOperations(IDirect3DDevice8* device, uint32_t i, const TextureStage& stage, bool restore) {
    // The operation defaults depend on i, so i has to be the index the stage was constructed with.
    // AddStage ensures this by numbering stages in list order.
    SendIfChanged(device, i, D3DTSS_COLOROP, stage.colorOp, DefaultColorOp(i), restore);
    SendIfChanged(device, i, D3DTSS_COLORARG1, stage.colorArg1, D3DTA_TEXTURE, restore);
    SendIfChanged(device, i, D3DTSS_COLORARG2, stage.colorArg2, D3DTA_CURRENT, restore);
    SendIfChanged(device, i, D3DTSS_COLORARG0, stage.colorArg0, D3DTA_CURRENT, restore);
    SendIfChanged(device, i, D3DTSS_ALPHAOP, stage.alphaOp, DefaultAlphaOp(i), restore);
    SendIfChanged(device, i, D3DTSS_ALPHAARG1, stage.alphaArg1, D3DTA_TEXTURE, restore);
    SendIfChanged(device, i, D3DTSS_ALPHAARG2, stage.alphaArg2, D3DTA_CURRENT, restore);
    SendIfChanged(device, i, D3DTSS_ALPHAARG0, stage.alphaArg0, D3DTA_CURRENT, restore);
}

// Addressing and coordinate source, sent or put back.
void SendAddressing(IDirect3DDevice8* device, uint32_t i, const TextureStage& stage, bool restore) {
    SendIfChanged(device, i, D3DTSS_ADDRESSU, stage.addressU, D3DTADDRESS_WRAP, restore);
    SendIfChanged(device, i, D3DTSS_ADDRESSV, stage.addressV, D3DTADDRESS_WRAP, restore);
    SendIfChanged(device, i, D3DTSS_TEXCOORDINDEX, stage.texCoordIndex, 0, restore);
}

}  // namespace

// Constant() stores its value in amplitude, and base plays no part here.
float WaveConstant(const AnimatedValue& value, float /*time*/) {
    return value.amplitude;
}

// The shift of 0.75 starts the cycle at the sine's lowest point, and adding 1 and halving maps
// -1..1 to 0..1. With amplitude 2 and base 1, x = 0 gives 1, x = 0.25 gives 2 and x = 0.5 gives 3.
// No fraction is taken, since the sine repeats by itself.
float WaveSin(const AnimatedValue& value, float time) {
    const float x = CycleX(value, time);
    return (std::sin(kTwoPi * (x + 0.75f)) + 1.0f) * value.amplitude * 0.5f + value.base;
}

float WaveSawtooth(const AnimatedValue& value, float time) {
    return CycleFraction(value, time) * value.amplitude + value.base;
}

// Starts a cycle at base + amplitude, falls towards base and jumps back up at the next whole
// cycle.
float WaveInvSawtooth(const AnimatedValue& value, float time) {
    return (1.0f - CycleFraction(value, time)) * value.amplitude + value.base;
}

float WaveRectangle(const AnimatedValue& value, float time) {
    // A fraction of exactly 0.5 still gives base.
    return CycleFraction(value, time) > 0.5f ? value.base + value.amplitude : value.base;
}

float WaveTriangle(const AnimatedValue& value, float time) {
    const float f = CycleFraction(value, time);
    if (f <= 0.5f) {
        return 2.0f * f * value.amplitude + value.base;
    }
    return 2.0f * (1.0f - f) * value.amplitude + value.base;
}

uint32_t DefaultColorOp(uint32_t index) {
    return index == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
}

uint32_t DefaultAlphaOp(uint32_t index) {
    return index == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
}

// The operations start at the very values SendOperations compares with, so an untouched stage
// sends none of them.
TextureStage::TextureStage(uint32_t index)
    : colorOp(DefaultColorOp(index)), alphaOp(DefaultAlphaOp(index)) {}

// A row vector (1, 0) becomes (c, s), so a quarter turn takes it to (0, 1).
void BuildRotationZ(D3DXMATRIX* out, float angle) {
    D3DXMatrixIdentity(out);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
}

void BuildTextureTranslation(D3DXMATRIX* out, float x, float y) {
    D3DXMatrixIdentity(out);
    // Two-component texture coordinates are transformed as (u, v, 1), so the offset belongs in the
    // third row, not in the fourth as for positions.
    out->_31 = x;
    out->_32 = y;
}

// ---- ShaderPass ----

ShaderPass::ShaderPass() {
    // A default AnimatedValue is the constant 1, so these colours must be set to 0 explicitly or a
    // fresh pass would be fully bright.
    for (AnimatedValue* colour : {specular, ambient, emissive}) {
        for (int i = 0; i < 4; ++i) {
            colour[i] = AnimatedValue::Constant(0.0f);
        }
    }
    for (int i = 0; i < 3; ++i) {
        diffuse[i] = AnimatedValue::Constant(0.5f);
    }
    // Alpha is 1 while red, green and blue are 0.5: an opaque mid grey.
    diffuse[3] = AnimatedValue::Constant(1.0f);
    power = AnimatedValue::Constant(0.0f);
}

ShaderPass::~ShaderPass() {
    ClearStages();
}

// GetNextAs moves pos on before the stage is deleted, so the walk never reads through a deleted
// stage. RemoveAll then drops the stale pointers. The textures are borrowed and are not released.
void ShaderPass::ClearStages() {
    for (PtrListPos pos = m_stages.GetHeadPosition(); pos != nullptr;) {
        delete m_stages.GetNextAs<TextureStage>(pos);
    }
    m_stages.RemoveAll();
}

TextureStage* ShaderPass::AddStage() {
    // The count before the append is the index the new stage will have, which selects its default
    // operations.
    TextureStage* stage = new (std::nothrow) TextureStage(m_stages.GetCount());
    if (stage == nullptr) {
        return nullptr;
    }
    if (m_stages.AddTail(stage) == nullptr) {
        // The list did not take the stage, so it is still owned here and has to be freed.
        delete stage;
        return nullptr;
    }
    return stage;
}

TextureStage* ShaderPass::GetStage(uint32_t i) const {
    const PtrListPos pos = m_stages.FindIndex(static_cast<int32_t>(i));
    return pos != nullptr ? PtrList::GetAtAs<TextureStage>(pos) : nullptr;
}

// The source must be a different pass, because this pass's stages are deleted before anything is
// read. The copied AnimatedValues carry their wave function pointers with them.
bool ShaderPass::CopyFrom(const ShaderPass& source) {
    ClearStages();
    blendEnable = source.blendEnable;
    srcBlend = source.srcBlend;
    destBlend = source.destBlend;
    fillMode = source.fillMode;
    shadeMode = source.shadeMode;
    lighting = source.lighting;
    for (int i = 0; i < 4; ++i) {
        diffuse[i] = source.diffuse[i];
        specular[i] = source.specular[i];
        ambient[i] = source.ambient[i];
        emissive[i] = source.emissive[i];
    }
    power = source.power;
    for (PtrListPos pos = source.GetFirstStagePosition(); pos != nullptr;) {
        const TextureStage* from = source.GetNextStage(pos);
        TextureStage* to = AddStage();
        if (to == nullptr) {
            return false;
        }
        *to = *from;
    }
    return true;
}

// ---- Shader ----

Shader::Shader(Mirn3D* device) : m_pDevice(device) {
    D3DXMatrixIdentity(&m_identity);
    BuildTextureTranslation(&m_centreShift, -0.5f, -0.5f);
    BuildTextureTranslation(&m_centreShiftBack, 0.5f, 0.5f);
}

Shader::~Shader() {
    Clear();
}

void Shader::Clear() {
    for (PtrListPos pos = m_passes.GetHeadPosition(); pos != nullptr;) {
        delete m_passes.GetNextAs<ShaderPass>(pos);
    }
    m_passes.RemoveAll();
}

ShaderPass* Shader::AddPass() {
    ShaderPass* pass = new (std::nothrow) ShaderPass();
    if (pass == nullptr) {
        return nullptr;
    }
    if (m_passes.AddTail(pass) == nullptr) {
        delete pass;
        return nullptr;
    }
    return pass;
}

ShaderPass* Shader::GetPass(uint32_t i) const {
    const PtrListPos pos = m_passes.FindIndex(static_cast<int32_t>(i));
    return pos != nullptr ? PtrList::GetAtAs<ShaderPass>(pos) : nullptr;
}

HRESULT Shader::Copy(const Shader* source) {
    // Without this test Clear would delete the very passes that are about to be copied.
    if (source == this) {
        return S_OK;
    }
    Clear();
    m_pDevice = source->m_pDevice;
    m_identity = source->m_identity;
    m_centreShift = source->m_centreShift;
    m_centreShiftBack = source->m_centreShiftBack;
    for (PtrListPos pos = source->GetFirstPassPosition(); pos != nullptr;) {
        const ShaderPass* from = source->GetNextPass(pos);
        ShaderPass* to = AddPass();
        // On failure the half-copied pass stays in the list, still owned, and is freed by the next
        // Clear.
        if (to == nullptr || !to->CopyFrom(*from)) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

// Vectors are rows, so the matrix multiplied first acts first. With scaleU 2, no rotation and no
// translation, u = 1 goes to 0.5, then 1, then 1.5, while u = 0.5 stays put. An AnimatedValue left
// at its default yields 1, which for rotation means one radian, so a stage with transformOn set
// needs all of its values filled in.
void Shader::BuildTextureTransform(const TextureStage& stage, float time, D3DXMATRIX* out) const {
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, stage.scaleU.evaluate(stage.scaleU, time),
                      stage.scaleV.evaluate(stage.scaleV, time), 1.0f);
    D3DXMATRIX rotation;
    BuildRotationZ(&rotation, stage.rotation.evaluate(stage.rotation, time));
    D3DXMATRIX translation;
    BuildTextureTranslation(&translation, stage.translateU.evaluate(stage.translateU, time),
                            stage.translateV.evaluate(stage.translateV, time));
    D3DXMatrixMultiply(out, &m_centreShift, &scaling);
    // The running product is both input and output, which D3DXMatrixMultiply permits.
    D3DXMatrixMultiply(out, out, &rotation);
    D3DXMatrixMultiply(out, out, &translation);
    D3DXMatrixMultiply(out, out, &m_centreShiftBack);
}

// Both refusals come before the first device call, so a failed call leaves the device as it was. A
// null time is taken as 0.
HRESULT Shader::ApplyPass(const ShaderPass* pass, const double* time) {
    IDirect3DDevice8* device = m_pDevice != nullptr ? m_pDevice->GetDevice() : nullptr;
    if (device == nullptr || pass == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (pass->GetStageCount() > m_pDevice->GetCaps().MaxTextureBlendStages) {
        return D3DERR_INVALIDCALL;
    }
    const double t = time != nullptr ? *time : 0.0;
    if (pass->blendEnable == 1) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, pass->srcBlend);
        device->SetRenderState(D3DRS_DESTBLEND, pass->destBlend);
    }
    if (pass->fillMode != D3DFILL_SOLID) {
        device->SetRenderState(D3DRS_FILLMODE, pass->fillMode);
    }
    if (pass->shadeMode != D3DSHADE_GOURAUD) {
        device->SetRenderState(D3DRS_SHADEMODE, pass->shadeMode);
    }
    if (pass->lighting == 0) {
        device->SetRenderState(D3DRS_LIGHTING, 0);
    } else {
        // A lit pass sends its material even when all values are defaults, and RestorePass puts
        // the device's default material back under the same condition.
        const D3DMATERIAL8 material = EvaluateMaterial(*pass, t);
        device->SetMaterial(&material);
    }
    uint32_t i = 0;
    for (PtrListPos pos = pass->GetFirstStagePosition(); pos != nullptr; ++i) {
        const TextureStage& stage = *pass->GetNextStage(pos);
        // A stage without a texture leaves whatever is bound at that index.
        if (stage.texture != nullptr) {
            device->SetTexture(i, stage.texture);
        }
        SendAddressing(device, i, stage, false);
        if (stage.transformOn != 0) {
            D3DXMATRIX transform;
            BuildTextureTransform(stage, static_cast<float>(t), &transform);
            // COUNT2 makes the stage transform its coordinates and pass on two of them; without it
            // the matrix set below would have no effect.
            SetStageState(device, i, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            device->SetTransform(TextureTransformState(i), &transform);
        }
        SendOperations(device, i, stage, false);
    }
    return S_OK;
}

// Each test must mirror the one in ApplyPass, or a state would leak into the next draw or be reset
// needlessly.
void Shader::RestorePass(const ShaderPass* pass) {
    IDirect3DDevice8* device = m_pDevice != nullptr ? m_pDevice->GetDevice() : nullptr;
    if (device == nullptr || pass == nullptr) {
        return;
    }
    if (pass->blendEnable == 1) {
        // The blend factors are left as they are: they do nothing while blending is off, and
        // ApplyPass sends both whenever it turns blending on.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    if (pass->fillMode != D3DFILL_SOLID) {
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
    if (pass->shadeMode != D3DSHADE_GOURAUD) {
        device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    }
    if (pass->lighting == 0) {
        device->SetRenderState(D3DRS_LIGHTING, 1);
    } else {
        device->SetMaterial(&m_pDevice->GetDefaultMaterial());
    }
    uint32_t i = 0;
    for (PtrListPos pos = pass->GetFirstStagePosition(); pos != nullptr; ++i) {
        const TextureStage& stage = *pass->GetNextStage(pos);
        if (stage.texture != nullptr) {
            device->SetTexture(i, nullptr);
        }
        SendAddressing(device, i, stage, true);
        if (stage.transformOn != 0) {
            SetStageState(device, i, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
            device->SetTransform(TextureTransformState(i), &m_identity);
        }
        SendOperations(device, i, stage, true);
    }
}
