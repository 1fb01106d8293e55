// Built in the shaders branch; see its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/core/ptr_list.h"
#include "engine/render/shader.h"
#include "platform/gfx/d3d8.h"

class GfxHandler;
class Mirn3D;

// Gives the texture for a file name named in a shader script, or null.
using ShaderTextureSource = std::function<IDirect3DTexture8*(const char* file)>;

// Longest tokens kept (without the NUL); longer ones are read whole and cut.
inline constexpr size_t kShaderNameMax = 63;
inline constexpr size_t kShaderArgumentMax = 31;
inline constexpr size_t kShaderFileMax = 259;
inline constexpr size_t kShaderTokenMax = 1023;

// A named shader of the library.
struct ShaderRecord {
    explicit ShaderRecord(Mirn3D* device) : shader(device) {}
    char name[kShaderNameMax + 1] = {};
    Shader shader;
};

// All shaders of the game by name (without regard to case), read from the shader script.
class ShaderLibrary {
public:
    ShaderLibrary() = default;
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    void Init();
    void SetDevice(Mirn3D* device) { m_pDevice = device; }
    Mirn3D* GetDevice() const { return m_pDevice; }

    // Reads the script; 0 when the file was read, whatever it held, E_FAIL when it does not open.
    // Textures come through GetOrLoad of the handler (none without one).
    HRESULT Load(const char* file, GfxHandler* textures);
    HRESULT Load(const char* file, const ShaderTextureSource& textures);
    // Reads script text of that length (it needs no NUL).
    void Parse(const char* text, size_t length, const ShaderTextureSource& textures);

    // The shader of that name, or null; valid until Clear.
    Shader* Find(const char* name) const;
    uint32_t GetCount() const { return m_records.GetCount(); }
    void Clear();

private:
    ShaderRecord* FindRecord(const char* name, PtrListPos* position) const;
    Shader* Define(const char* name);

    Mirn3D* m_pDevice = nullptr;
    PtrList m_records{1};  // ShaderRecord*, owned
};
