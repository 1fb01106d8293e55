#pragma once

#include <cstdint>

#include "engine/core/mirn_string.h"
#include "engine/core/ptr_list.h"
#include "platform/gfx/d3d8.h"

class FontMetrics;
class Mirn3D;
class Model;
class ValueScript;

// A loaded texture with the size of its top mip level.
class Texture {
public:
    Texture() = default;
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Loads through the device object; E_FAIL when that fails (its own result is logged there).
    HRESULT Create(Mirn3D* device, const char* file);
    void Release();

    IDirect3DTexture8* GetTexture() const { return m_pTexture; }
    uint32_t GetHeight() const { return m_nHeight; }
    uint32_t GetWidth() const { return m_nWidth; }

private:
    IDirect3DTexture8* m_pTexture = nullptr;
    uint32_t m_nHeight = 0;
    uint32_t m_nWidth = 0;
};

// What a graphics entry holds.
enum GfxKind : uint32_t {
    kGfxNone = 0,
    kGfxModel = 1,
    kGfxTexture = 2,
    kGfxFont = 3,
};

// One named resource of a graphics script: a model, a texture or a font's glyph table.
class GfxEntry {
public:
    GfxEntry() = default;
    virtual ~GfxEntry();
    GfxEntry(const GfxEntry&) = delete;
    GfxEntry& operator=(const GfxEntry&) = delete;

    // Reads "Type" and "File" of a section and loads the file. S_OK also for a type that names
    // no known kind (the entry then stays empty); E_FAIL for a missing "File" or "Type" or a
    // file that does not load.
    HRESULT ReadEntry(ValueScript* section, Mirn3D* device);
    // Loads the file named by name as that kind; E_FAIL for an unknown kind or a failed load.
    HRESULT Load(const CMirnString& name, uint32_t kind, Mirn3D* device);
    // Frees the resource; the entry stays marked as loaded once.
    void Unload();

    Model* GetModel() const { return m_nLoaded && m_nKind == kGfxModel ? m_pModel : nullptr; }
    Texture* GetTexture() const {
        return m_nLoaded && m_nKind == kGfxTexture ? m_pTexture : nullptr;
    }
    FontMetrics* GetFont() const { return m_nLoaded && m_nKind == kGfxFont ? m_pFont : nullptr; }
    Mirn3D* GetDevice() const { return m_pDevice; }
    const CMirnString& GetName() const { return m_strName; }
    const CMirnString& GetFile() const { return m_strFile; }
    uint32_t GetKind() const { return m_nKind; }
    uint32_t IsLoaded() const { return m_nLoaded; }

private:
    HRESULT LoadKind(const char* file, uint32_t kind);

    uint32_t m_nLoaded = 0;
    Model* m_pModel = nullptr;  // the one resource, by kind
    Texture* m_pTexture = nullptr;
    FontMetrics* m_pFont = nullptr;
    CMirnString m_strName{""};
    CMirnString m_strFile{""};
    Mirn3D* m_pDevice = nullptr;
    uint32_t m_nKind = kGfxNone;
};

// Called after every entry a handler adds (the loading screen redraws); the argument is the one
// given with the callback, and the call happens only when it is not 0.
using GfxProgressCallback = void (*)(uintptr_t argument);

// The named graphics resources of one graphics script, in load order.
class GfxHandler {
public:
    GfxHandler() = default;
    virtual ~GfxHandler();
    GfxHandler(const GfxHandler&) = delete;
    GfxHandler& operator=(const GfxHandler&) = delete;

    HRESULT Init(Mirn3D* device);
    void SetProgressCallback(GfxProgressCallback callback, uintptr_t argument);
    // Loads every section of the script in file order. E_FAIL when the script cannot be read or
    // an entry fails; the entries before the failing one stay. With a prefix, every "File" value
    // is read as prefix + value (and so changed in the section in memory).
    HRESULT LoadScript(const char* script, const char* prefix);

    GfxEntry* Find(const char* name) const;
    GfxEntry* FindByFile(const char* file) const;
    // The entry of that file and kind, loaded now when there is none yet; null on failure.
    GfxEntry* GetOrLoad(const char* file, uint32_t kind);
    // The most detailed mip level every texture may use (0: full detail).
    void SetTextureLod(uint32_t level);
    void FreeAll();

    uint32_t GetCount() const { return m_pEntries != nullptr ? m_pEntries->GetCount() : 0; }
    // Entry i in load order (i below the count).
    GfxEntry* GetEntry(uint32_t i) const;

private:
    void Progress();
    bool Append(GfxEntry* entry);

    PtrList* m_pEntries = nullptr;
    Mirn3D* m_pDevice = nullptr;
    GfxProgressCallback m_pCallback = nullptr;
    uintptr_t m_nCallbackArgument = 0;
};
