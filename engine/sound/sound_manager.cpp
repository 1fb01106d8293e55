/*
 * Serves requests for playable buffers from a per-path cache of loaded WAV files, with separate
 * lists for 2D and 3D. A request finds or loads the path's source, then takes its master or a
 * duplicate; when duplicating fails, a second load of the file in software memory serves as the
 * origin instead. Callers get bare pointers while the source keeps ownership, so a release
 * searches the lists by the buffer's file name and may drop the whole source once nobody uses it.
 * Requests return null until Init has succeeded, and Shutdown ends the life of whatever was handed
 * out.
 */
#include "engine/sound/sound_manager.h"

#include <algorithm>
#include <cstring>
#include <new>

// ---------------------------------------------------------------- sources

SoundSource::~SoundSource() {
    ReleaseAll();
}

// Duplicates and sets go before the two buffers they were made from. Pointers to them dangle
// afterwards.
void SoundSource::ReleaseAll() {
    m_duplicates.clear();
    m_sets.clear();
    m_master.Release();
    m_softwareCopy.Release();
    m_masterBusy = false;
}

bool SoundSource::ReleaseBuffer(CStaticSoundbuffer* buffer) {
    if (buffer == &m_master) {
        // The samples stay loaded, so the next GetStatic can hand the master out again without
        // reading the file.
        m_masterBusy = false;
        return true;
    }
    const auto it = std::find_if(m_duplicates.begin(), m_duplicates.end(),
                                 [&](const auto& d) { return d.get() == buffer; });
    if (it == m_duplicates.end()) {
        return false;
    }
    m_duplicates.erase(it);
    return true;
}

bool SoundSource::ReleaseSet(MultiStaticBuffer* set) {
    const auto it =
        std::find_if(m_sets.begin(), m_sets.end(), [&](const auto& s) { return s.get() == set; });
    if (it == m_sets.end()) {
        return false;
    }
    m_sets.erase(it);
    return true;
}

// A set counts as one user whatever its size, and the master is left out because IsIdle tests its
// flag separately: two duplicates and one set give 3.
int32_t SoundSource::CountUsers() const {
    return static_cast<int32_t>(m_duplicates.size() + m_sets.size());
}

// ---------------------------------------------------------------- name list

NameList::Node* NameList::Add(const char* name, std::unique_ptr<SoundSource> item) {
    // The limit leaves room for the terminating zero: 255 characters fit, 256 are refused. A name
    // already listed is not detected here; FindOrLoad searches before it adds.
    if (name == nullptr || std::strlen(name) >= kNameSize) {
        return nullptr;
    }
    // List nodes do not move, so a returned node pointer survives later additions and the removal
    // of other nodes.
    Node& node = m_nodes.emplace_back();
    std::strcpy(node.name, name);
    node.item = std::move(item);
    return &node;
}

NameList::Node* NameList::Find(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (Node& node : m_nodes) {
        if (std::strcmp(node.name, name) == 0) {
            return &node;
        }
    }
    return nullptr;
}

void NameList::Remove(Node* node) {
    // Compares addresses, not names, so a null pointer removes nothing. Erasing the node also
    // deletes buffers still handed out from its source, which is why the release methods ask
    // IsIdle first.
    m_nodes.remove_if([&](const Node& n) { return &n == node; });
}

void NameList::Clear() {
    m_nodes.clear();
}

// ---------------------------------------------------------------- manager

SoundManager::~SoundManager() {
    Shutdown();
}

int32_t SoundManager::Init(int32_t want3D, void* window, uint32_t primaryFlags, uint16_t channels,
                           uint32_t rate, uint16_t bits, CProto* log) {
    // A repeated Init starts from nothing, because buffers of the old device cannot be carried
    // over to a new one.
    Shutdown();
    if (log == nullptr) {
        m_ownLog.reset(new (std::nothrow) CProto("SoundManager.log", nullptr));
        log = m_ownLog.get();
    }
    m_pLog = log;
    const int32_t created =
        want3D != 0 ? m_device.Create3D(window, primaryFlags, channels, rate, bits, m_pLog)
                    : m_device.Create(window, primaryFlags, channels, rate, bits, m_pLog);
    // After a failure m_initialised stays false, so FindOrLoad refuses requests until a later Init
    // succeeds.
    if (created == 0) {
        return 0;
    }
    m_3DPossible = want3D != 0;
    m_3DEnabled = want3D != 0;
    m_initialised = true;
    return 1;
}

void SoundManager::Shutdown() {
    // Buffers are released before the device that created them, and the manager's own log goes
    // after both because they were given a pointer to it.
    for (NameList* list : {&m_2D, &m_3D}) {
        for (NameList::Node& node : list->Nodes()) {
            node.item->ReleaseAll();
        }
        list->Clear();
    }
    m_device.Release();
    m_ownLog.reset();
    m_pLog = nullptr;
    m_3DPossible = false;
    m_3DEnabled = false;
    m_initialised = false;
    m_staticFlags = DSBCAPS_STATIC;
}

bool SoundManager::LoadSourceBuffer(CStaticSoundbuffer& buffer, const char* path, uint32_t flags,
                                    bool use3D) {
    const DirectSoundPtr& device = m_device.GetDevice();
    if (!use3D) {
        return buffer.Create(device, flags, path, m_pLog) != 0;
    }
    if (buffer.Create3D(device, flags, path, m_pLog) == 0) {
        return false;
    }
    buffer.Set3DMode(m_3DEnabled ? 1 : 0);
    return true;
}

SoundSource* SoundManager::FindOrLoad(const char* path, bool want3D) {
    if (!m_initialised || path == nullptr) {
        return nullptr;
    }
    // The list follows what was asked, not what the device can do: without 3D support a 3D request
    // still lands in m_3D, holding a plain buffer. A file asked for in both kinds is loaded twice.
    NameList& list = want3D ? m_3D : m_2D;
    if (NameList::Node* node = list.Find(path)) {
        return node->item.get();
    }
    // A path too long for the name field is refused before anything is loaded.
    if (std::strlen(path) >= NameList::kNameSize) {
        return nullptr;
    }
    auto source = std::unique_ptr<SoundSource>(new (std::nothrow) SoundSource);
    if (!source ||
        !LoadSourceBuffer(source->m_master, path, m_staticFlags, want3D && m_3DPossible)) {
        return nullptr;
    }
    // Listed only after the master has loaded, so a failed load leaves no entry and the next
    // request tries again.
    NameList::Node* node = list.Add(path, std::move(source));
    return node != nullptr ? node->item.get() : nullptr;
}

bool SoundManager::EnsureSoftwareCopy(SoundSource& source, const char* path, bool use3D) {
    // One copy serves all later fallbacks of this source.
    if (source.m_softwareCopy.GetBuffer()) {
        return true;
    }
    const uint32_t flags = (m_staticFlags & ~DSBCAPS_LOCHARDWARE) | DSBCAPS_LOCSOFTWARE;
    return LoadSourceBuffer(source.m_softwareCopy, path, flags, use3D);
}

CStaticSoundbuffer* SoundManager::GetStatic(const char* path, int32_t want3D) {
    SoundSource* const source = FindOrLoad(path, want3D != 0);
    if (source == nullptr) {
        return nullptr;
    }
    // With three calls for one path and nothing released in between, the first gets the master and
    // the next two get duplicates.
    if (!source->m_masterBusy) {
        source->m_masterBusy = true;
        return &source->m_master;
    }
    auto buffer = std::unique_ptr<CStaticSoundbuffer>(new (std::nothrow) CStaticSoundbuffer);
    if (!buffer) {
        return nullptr;
    }
    const DirectSoundPtr& device = m_device.GetDevice();
    // The 1 keeps Duplicate from loading the file on its own. The fallback below costs one extra
    // load per source instead of one per buffer.
    if (buffer->Duplicate(device, &source->m_master, 1) == nullptr) {
        const bool use3D = want3D != 0 && m_3DPossible;
        if (!EnsureSoftwareCopy(*source, path, use3D) ||
            buffer->Duplicate(device, &source->m_softwareCopy, 1) == nullptr) {
            return nullptr;
        }
    }
    source->m_duplicates.push_back(std::move(buffer));
    return source->m_duplicates.back().get();
}

MultiStaticBuffer* SoundManager::GetMultiStatic(int32_t count, const char* path, int32_t want3D) {
    if (count < 1) {
        return nullptr;
    }
    // A set does not mark the master busy, so a later GetStatic can still take it.
    SoundSource* const source = FindOrLoad(path, want3D != 0);
    if (source == nullptr) {
        return nullptr;
    }
    auto set = std::unique_ptr<MultiStaticBuffer>(new (std::nothrow) MultiStaticBuffer);
    if (!set) {
        return nullptr;
    }
    const DirectSoundPtr& device = m_device.GetDevice();
    // A failure at one slot discards the whole set, and the second attempt builds it anew from the
    // software copy, so one set does not mix the two origins.
    if (set->CreateDuplicates(count, device, &source->m_master) == nullptr) {
        const bool use3D = want3D != 0 && m_3DPossible;
        if (!EnsureSoftwareCopy(*source, path, use3D) ||
            set->CreateDuplicates(count, device, &source->m_softwareCopy) == nullptr) {
            return nullptr;
        }
    }
    source->m_sets.push_back(std::move(set));
    return source->m_sets.back().get();
}

void SoundManager::ReleaseStatic(CStaticSoundbuffer* buffer, int32_t freeIdle) {
    const char* const path = buffer != nullptr ? buffer->GetFileName() : "";
    // One path can be in both lists. A source that does not own the buffer returns false, and the
    // search goes on in the other list.
    for (NameList* list : {&m_2D, &m_3D}) {
        NameList::Node* const node = list->Find(path);
        if (node != nullptr && node->item->ReleaseBuffer(buffer)) {
            // With freeIdle zero the loaded samples stay cached for the next request; otherwise
            // the source goes with its last user.
            if (freeIdle != 0 && node->item->IsIdle()) {
                list->Remove(node);
            }
            return;
        }
    }
    if (m_pLog != nullptr) {
        m_pLog->LogFileLine(
            kLogError, "SoundManager", 209,
            "Could not release StaticSoundbuffer '%s', because the buffer was not found !", path);
    }
}

void SoundManager::ReleaseMultiStatic(MultiStaticBuffer* set, int32_t freeIdle) {
    const char* const path = set != nullptr ? set->GetName() : "";
    for (NameList* list : {&m_2D, &m_3D}) {
        NameList::Node* const node = list->Find(path);
        // The set's name comes from its first buffer, which copied it from the master or the
        // software copy, so it equals the listed path.
        if (node != nullptr && node->item->ReleaseSet(set)) {
            if (freeIdle != 0 && node->item->IsIdle()) {
                list->Remove(node);
            }
            return;
        }
    }
    if (m_pLog != nullptr) {
        m_pLog->LogFileLine(
            kLogError, "SoundManager", 258,
            "Could not release MultiStaticSoundbuffer '%s', because the buffer was not found !",
            path);
    }
}

int32_t SoundManager::Set3DEnabled(int32_t on) {
    if (!m_initialised || on == 0) {
        return 0;
    }
    // The 3D mode belongs to the individual buffer, not to the shared samples, so masters,
    // duplicates and sets are switched one by one.
    for (NameList::Node& node : m_3D.Nodes()) {
        SoundSource& source = *node.item;
        source.m_master.Set3DMode(on);
        for (const auto& d : source.m_duplicates) {
            d->Set3DMode(on);
        }
        for (const auto& s : source.m_sets) {
            s->Set3DMode(on);
        }
    }
    // LoadSourceBuffer reads this flag, so 3D buffers loaded later start in the same mode.
    m_3DEnabled = true;
    return 1;
}
