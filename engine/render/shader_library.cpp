/*
 * Keeps the named shader records and finds them by walking the list from its head, so the first of
 * two equal names wins. The library owns the records, and Clear, which Init and the destructor
 * also call, ends the life of every pointer Find gave out.
 */
#include "engine/render/shader_library.h"

#include <strings.h>
#include <new>

ShaderLibrary::~ShaderLibrary() {
    Clear();
}

void ShaderLibrary::Init() {
    Clear();
    // The device is forgotten too, so SetDevice has to come after Init.
    m_pDevice = nullptr;
}

void ShaderLibrary::Clear() {
    for (PtrListPos pos = m_records.GetHeadPosition(); pos != nullptr;) {
        delete m_records.GetNextAs<ShaderRecord>(pos);
    }
    m_records.RemoveAll();
}

HRESULT ShaderLibrary::Load(const char* /*file*/, const ShaderTextureSource& /*textures*/) {
    return E_FAIL;
}

void ShaderLibrary::Parse(const char* /*text*/, size_t /*length*/,
                          const ShaderTextureSource& /*textures*/) {}

Shader* ShaderLibrary::Find(const char* name) const {
    ShaderRecord* record = FindRecord(name, nullptr);
    return record != nullptr ? &record->shader : nullptr;
}

ShaderRecord* ShaderLibrary::FindRecord(const char* name, PtrListPos* position) const {
    for (PtrListPos pos = m_records.GetHeadPosition(); pos != nullptr;) {
        // GetNextAs advances pos, so the record's own position is saved first.
        const PtrListPos at = pos;
        ShaderRecord* record = m_records.GetNextAs<ShaderRecord>(pos);
        if (strcasecmp(record->name, name) == 0) {
            if (position != nullptr) {
                *position = at;
            }
            return record;
        }
    }
    return nullptr;
}
