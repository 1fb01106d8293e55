#include "engine/render/gfx_handler.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/core/file_io.h"
#include "engine/core/proto.h"
#include "engine/core/value_script.h"
#include "engine/render/font_metrics.h"
#include "engine/render/mirn3d.h"
#include "engine/render/model.h"

// ---- Texture ----

Texture::~Texture() {
    Release();
}

HRESULT Texture::Create(Mirn3D* device, const char* file) {
    Release();
    if (device == nullptr || FAILED(device->LoadTexture(file, &m_pTexture)) ||
        m_pTexture == nullptr) {
        m_pTexture = nullptr;
        return E_FAIL;
    }
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(m_pTexture->GetLevelDesc(0, &desc))) {
        m_nHeight = desc.Height;
        m_nWidth = desc.Width;
    }
    return S_OK;
}

void Texture::Release() {
    if (m_pTexture != nullptr) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
    m_nHeight = 0;
    m_nWidth = 0;
}

// ---- GfxEntry ----

namespace {

constexpr char kNoType[] = "Err::NoType";
constexpr char kNoFile[] = "Err::NoFile";

}  // namespace

GfxEntry::~GfxEntry() {
    Unload();
}

HRESULT GfxEntry::ReadEntry(ValueScript* section, Mirn3D* device) {
    m_pDevice = device;
    m_strName = section->GetName();
    const CMirnString type = section->GetString("Type", kNoType);
    const CMirnString file = section->GetString("File", kNoFile);
    if (file == kNoFile) {
        return E_FAIL;
    }
    if (type == "MIRN3D_GFX_MODEL") {
        return LoadKind(file.GetText(), kGfxModel);
    }
    if (type == "MIRN3D_GFX_TEXTURE") {
        return LoadKind(file.GetText(), kGfxTexture);
    }
    if (type == "MIRN3D_GFX_FONT") {
        return LoadKind(file.GetText(), kGfxFont);
    }
    return type == kNoType ? E_FAIL : S_OK;
}

HRESULT GfxEntry::Load(const CMirnString& name, uint32_t kind, Mirn3D* device) {
    m_pDevice = device;
    m_strName = name;
    if (kind != kGfxModel && kind != kGfxTexture && kind != kGfxFont) {
        return E_FAIL;
    }
    return LoadKind(name.GetText(), kind);
}

HRESULT GfxEntry::LoadKind(const char* file, uint32_t kind) {
    m_nKind = kind;
    if (m_pDevice == nullptr || file == nullptr) {
        return E_FAIL;
    }
    HRESULT hr = E_FAIL;
    if (kind == kGfxModel) {
        hr = m_pDevice->LoadModel(file, &m_pModel);
        hr = SUCCEEDED(hr) && m_pModel != nullptr ? S_OK : E_FAIL;
    } else if (kind == kGfxTexture) {
        std::unique_ptr<Texture> texture(new (std::nothrow) Texture());
        hr = texture && SUCCEEDED(texture->Create(m_pDevice, file)) ? S_OK : E_FAIL;
        if (SUCCEEDED(hr)) {
            m_pTexture = texture.release();
        }
    } else {
        hr = m_pDevice->LoadFont(file, &m_pFont);
        hr = SUCCEEDED(hr) && m_pFont != nullptr ? S_OK : E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        m_nLoaded = 1;
        m_strFile = file;
    }
    return hr;
}

void GfxEntry::Unload() {
    delete m_pModel;  // the model's destructor releases its buffers
    m_pModel = nullptr;
    delete m_pTexture;
    m_pTexture = nullptr;
    delete m_pFont;
    m_pFont = nullptr;
}

// ---- GfxHandler ----

GfxHandler::~GfxHandler() {
    FreeAll();
    delete m_pEntries;
}

HRESULT GfxHandler::Init(Mirn3D* device) {
    m_pDevice = device;
    if (m_pEntries == nullptr) {
        m_pEntries = new (std::nothrow) PtrList(1);
        if (m_pEntries == nullptr) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

void GfxHandler::SetProgressCallback(GfxProgressCallback callback, uintptr_t argument) {
    m_pCallback = callback;
    m_nCallbackArgument = argument;
}

void GfxHandler::Progress() {
    if (m_pCallback != nullptr && m_nCallbackArgument != 0) {
        m_pCallback(m_nCallbackArgument);
    }
}

bool GfxHandler::Append(GfxEntry* entry) {
    if (m_pEntries == nullptr || m_pEntries->AddTail(entry) == nullptr) {
        delete entry;
        return false;
    }
    return true;
}

namespace {

// Deletes the sections read by LoadAll.
class SectionList {
public:
    SectionList() : m_list(16) {}
    ~SectionList() {
        for (PtrListPos pos = m_list.GetHeadPosition(); pos != nullptr;) {
            delete m_list.GetNextAs<ValueScript>(pos);
        }
    }
    PtrList& List() { return m_list; }

private:
    PtrList m_list;
};

}  // namespace

HRESULT GfxHandler::LoadScript(const char* script, const char* prefix) {
    if (script == nullptr || m_pEntries == nullptr) {
        return E_FAIL;
    }
    // A graphics script is only read: a missing one is not created as value scripts would be.
    SectionList sections;
    if (!FileExists(script) || FAILED(ValueScript::LoadAll(script, sections.List()))) {
        EngineLog().Log(kLogError, "graphics script %s cannot be read", script);
        return E_FAIL;
    }
    for (PtrListPos pos = sections.List().GetHeadPosition(); pos != nullptr;) {
        ValueScript* section = sections.List().GetNextAs<ValueScript>(pos);
        if (prefix != nullptr) {
            const CMirnString file = section->GetString("File", "Err::NoGfxFile");
            section->SetString("File", (CMirnString(prefix) + file).GetText());
        }
        std::unique_ptr<GfxEntry> entry(new (std::nothrow) GfxEntry());
        if (!entry || FAILED(entry->ReadEntry(section, m_pDevice))) {
            return E_FAIL;
        }
        Progress();
        if (!Append(entry.release())) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

GfxEntry* GfxHandler::Find(const char* name) const {
    if (m_pEntries == nullptr || name == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_pEntries->GetHeadPosition(); pos != nullptr;) {
        GfxEntry* entry = m_pEntries->GetNextAs<GfxEntry>(pos);
        if (entry->GetName() == name) {
            return entry;
        }
    }
    return nullptr;
}

GfxEntry* GfxHandler::FindByFile(const char* file) const {
    if (m_pEntries == nullptr || file == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_pEntries->GetHeadPosition(); pos != nullptr;) {
        GfxEntry* entry = m_pEntries->GetNextAs<GfxEntry>(pos);
        if (entry->GetFile() == file) {
            return entry;
        }
    }
    return nullptr;
}

GfxEntry* GfxHandler::GetOrLoad(const char* file, uint32_t kind) {
    GfxEntry* found = FindByFile(file);
    if (found != nullptr && found->GetKind() == kind) {
        return found;
    }
    if (file == nullptr || m_pEntries == nullptr) {
        return nullptr;
    }
    std::unique_ptr<GfxEntry> entry(new (std::nothrow) GfxEntry());
    if (!entry || FAILED(entry->Load(CMirnString(file), kind, m_pDevice))) {
        return nullptr;
    }
    GfxEntry* added = entry.release();
    if (!Append(added)) {
        return nullptr;
    }
    Progress();
    return added;
}

void GfxHandler::SetTextureLod(uint32_t level) {
    if (m_pEntries == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pEntries->GetHeadPosition(); pos != nullptr;) {
        Texture* texture = m_pEntries->GetNextAs<GfxEntry>(pos)->GetTexture();
        if (texture != nullptr && texture->GetTexture() != nullptr) {
            texture->GetTexture()->SetLOD(level);
        }
    }
}

void GfxHandler::FreeAll() {
    if (m_pEntries == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pEntries->GetHeadPosition(); pos != nullptr;) {
        delete m_pEntries->GetNextAs<GfxEntry>(pos);
    }
    m_pEntries->RemoveAll();
}

GfxEntry* GfxHandler::GetEntry(uint32_t i) const {
    if (m_pEntries == nullptr) {
        return nullptr;
    }
    PtrListPos pos = m_pEntries->FindIndex(static_cast<int32_t>(i));
    return pos != nullptr ? PtrList::GetAtAs<GfxEntry>(pos) : nullptr;
}
