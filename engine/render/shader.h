// Built in the shaders branch; see its tests.
#pragma once

#include <cstdint>

#include "engine/core/ptr_list.h"
#include "platform/d3dx/d3dx_types.h"
#include "platform/gfx/d3d8.h"

class Mirn3D;
struct AnimatedValue;

// The value of an animated value at a time (in the unit of its period).
using WaveFunction = float (*)(const AnimatedValue& value, float time);

// The wave forms. With x = time / period + phase and f = fmod(x, 1) (negative for negative x);
// a period of 0 takes x = phase.
float WaveConstant(const AnimatedValue& value, float time);     // amplitude
float WaveSin(const AnimatedValue& value, float time);          // lowest at x = 0, highest at 0.5
float WaveSawtooth(const AnimatedValue& value, float time);     // f * amplitude + base
float WaveInvSawtooth(const AnimatedValue& value, float time);  // (1 - f) * amplitude + base
float WaveRectangle(const AnimatedValue& value, float time);    // base + amplitude for f > 0.5
float WaveTriangle(const AnimatedValue& value, float time);     // up to base + amplitude at 0.5

// A constant or a periodic wave form of time.
struct AnimatedValue {
    float amplitude = 1.0f;  // a constant's value
    float period = 1.0f;
    float phase = 0.0f;  // in whole cycles
    float base = 0.0f;
    WaveFunction evaluate = &WaveConstant;

    float Evaluate(double time) const { return evaluate(*this, static_cast<float>(time)); }
    static AnimatedValue Constant(float value) {
        AnimatedValue v;
        v.amplitude = value;
        return v;
    }
};

// One texture stage of a pass. A field equal to its default leaves the device alone.
struct TextureStage {
    // The operations' defaults depend on the stage index (the device's own defaults).
    explicit TextureStage(uint32_t index = 0);

    IDirect3DTexture8* texture = nullptr;  // borrowed from the graphics handler
    uint32_t addressU = D3DTADDRESS_WRAP;
    uint32_t addressV = D3DTADDRESS_WRAP;
    uint32_t texCoordIndex = 0;  // a set number or a D3DTSS_TCI_ generation flag
    uint32_t transformOn = 0;
    AnimatedValue scaleU;
    AnimatedValue scaleV;
    AnimatedValue rotation;  // radians
    AnimatedValue translateU;
    AnimatedValue translateV;
    uint32_t colorOp;
    uint32_t colorArg1 = D3DTA_TEXTURE;
    uint32_t colorArg2 = D3DTA_CURRENT;
    uint32_t colorArg0 = D3DTA_CURRENT;
    uint32_t alphaOp;
    uint32_t alphaArg1 = D3DTA_TEXTURE;
    uint32_t alphaArg2 = D3DTA_CURRENT;
    uint32_t alphaArg0 = D3DTA_CURRENT;
};

// The default colour operation and alpha operation of a stage index.
uint32_t DefaultColorOp(uint32_t index);
uint32_t DefaultAlphaOp(uint32_t index);

// One pass: render states, a material of animated colours and the texture stages in stage order.
class ShaderPass {
public:
    ShaderPass();
    ~ShaderPass();
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    // Appends a stage made for the current stage count; null when memory runs out.
    TextureStage* AddStage();
    uint32_t GetStageCount() const { return m_stages.GetCount(); }
    // Stage i (below the count), or null.
    TextureStage* GetStage(uint32_t i) const;
    PtrListPos GetFirstStagePosition() const { return m_stages.GetHeadPosition(); }
    TextureStage* GetNextStage(PtrListPos& position) const {
        return m_stages.GetNextAs<TextureStage>(position);
    }
    // Every field and a copy of every stage of source (textures shared); false when memory ran
    // out (the stages copied so far stay).
    bool CopyFrom(const ShaderPass& source);
    void ClearStages();

    uint32_t blendEnable = 0;
    uint32_t srcBlend = D3DBLEND_ONE;
    uint32_t destBlend = D3DBLEND_ZERO;
    uint32_t fillMode = D3DFILL_SOLID;
    uint32_t shadeMode = D3DSHADE_GOURAUD;
    uint32_t lighting = 1;
    AnimatedValue diffuse[4];  // red, green, blue, alpha
    AnimatedValue specular[4];
    AnimatedValue ambient[4];
    AnimatedValue emissive[4];
    AnimatedValue power;

private:
    PtrList m_stages{1};  // TextureStage*, owned
};

// How a piece of geometry is drawn: passes applied in order around each draw.
//     for (PtrListPos p = shader->GetFirstPassPosition(); p != nullptr;) {
//         const ShaderPass* pass = shader->GetNextPass(p);
//         shader->ApplyPass(pass, &time); draw(); shader->RestorePass(pass);
//     }
// Only states that differ from the device's defaults are sent, and RestorePass puts exactly
// those back.
class Shader {
public:
    explicit Shader(Mirn3D* device = nullptr);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void Clear();
    // Clears this shader and copies the source's device, matrices and passes (textures shared).
    // E_OUTOFMEMORY when memory ran out (the passes copied so far stay).
    HRESULT Copy(const Shader* source);

    // Appends a pass with the defaults; null when memory runs out.
    ShaderPass* AddPass();
    uint32_t GetPassCount() const { return m_passes.GetCount(); }
    ShaderPass* GetPass(uint32_t i) const;
    PtrListPos GetFirstPassPosition() const { return m_passes.GetHeadPosition(); }
    ShaderPass* GetNextPass(PtrListPos& position) const {
        return m_passes.GetNextAs<ShaderPass>(position);
    }

    // 0, or D3DERR_INVALIDCALL (nothing sent) when the pass has more stages than the device
    // blends. The time is in the unit of the script's periods.
    HRESULT ApplyPass(const ShaderPass* pass, const double* time);
    void RestorePass(const ShaderPass* pass);

    Mirn3D* GetDevice() const { return m_pDevice; }
    void SetDevice(Mirn3D* device) { m_pDevice = device; }

    // The texture matrix of a stage at a time: centre shift, scale, rotation, translation,
    // centre shift back.
    void BuildTextureTransform(const TextureStage& stage, float time, D3DXMATRIX* out) const;

private:
    PtrList m_passes{1};  // ShaderPass*, owned
    Mirn3D* m_pDevice = nullptr;
    D3DXMATRIX m_identity;
    D3DXMATRIX m_centreShift;
    D3DXMATRIX m_centreShiftBack;
};

// Rotation about Z by angle (row vectors).
void BuildRotationZ(D3DXMATRIX* out, float angle);
// The texture-space translation: the identity with x and y in row 2.
void BuildTextureTranslation(D3DXMATRIX* out, float x, float y);
