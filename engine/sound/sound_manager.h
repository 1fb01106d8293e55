#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/core/proto.h"
#include "engine/sound/mirn_sound.h"
#include "engine/sound/static_soundbuffer.h"

// One WAV file of one kind (2D or 3D): its own buffer (the master) and everything handed out
// from it.
class SoundSource {
public:
    SoundSource() = default;
    ~SoundSource();
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    // Deletes every duplicate and set, releases master and software copy.
    void ReleaseAll();
    // A duplicate is deleted, the master only marked free; false for a buffer not from here.
    bool ReleaseBuffer(CStaticSoundbuffer* buffer);
    bool ReleaseSet(MultiStaticBuffer* set);
    bool IsIdle() const { return CountUsers() == 0 && !m_masterBusy; }
    int32_t CountUsers() const;

    CStaticSoundbuffer m_master;
    // Loaded only when the master cannot be duplicated; never handed out.
    CStaticSoundbuffer m_softwareCopy;
    bool m_masterBusy = false;
    std::vector<std::unique_ptr<CStaticSoundbuffer>> m_duplicates;
    std::vector<std::unique_ptr<MultiStaticBuffer>> m_sets;
};

// Sources by path, exactly as the caller spells it (case matters).
class NameList {
public:
    static constexpr size_t kNameSize = 256;
    struct Node {
        char name[kNameSize];
        std::unique_ptr<SoundSource> item;
    };

    // Appends; null for a name longer than 255 characters.
    Node* Add(const char* name, std::unique_ptr<SoundSource> item);
    Node* Find(const char* name);
    // Unlinks the node and deletes its source.
    void Remove(Node* node);
    void Clear();
    size_t GetCount() const { return m_nodes.size(); }
    std::list<Node>& Nodes() { return m_nodes; }

private:
    std::list<Node> m_nodes;
};

// Loads every WAV file once per kind and hands out buffers that share its samples: the master
// to the first asker, duplicates to later ones, and sets of duplicates for sounds that overlap
// themselves. Owns the sound device.
class SoundManager {
public:
    SoundManager() = default;
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // 1 on success, 0 when the device could not be created. A null log makes a log of its own on
    // "SoundManager.log".
    int32_t Init(int32_t want3D, void* window, uint32_t primaryFlags, uint16_t channels,
                 uint32_t rate, uint16_t bits, CProto* log);
    void Shutdown();

    CStaticSoundbuffer* GetStatic(const char* path, int32_t want3D);
    MultiStaticBuffer* GetMultiStatic(int32_t count, const char* path, int32_t want3D);
    void ReleaseStatic(CStaticSoundbuffer* buffer, int32_t freeIdle);
    void ReleaseMultiStatic(MultiStaticBuffer* set, int32_t freeIdle);
    int32_t Set3DEnabled(int32_t on);

    CMirnSound& GetDevice() { return m_device; }
    bool IsInitialised() const { return m_initialised; }
    bool Is3DPossible() const { return m_3DPossible; }
    bool Is3DEnabled() const { return m_3DEnabled; }
    CProto* GetLog() const { return m_pLog; }
    NameList& Sources2D() { return m_2D; }
    NameList& Sources3D() { return m_3D; }

private:
    bool LoadSourceBuffer(CStaticSoundbuffer& buffer, const char* path, uint32_t flags, bool use3D);
    // The listed source of the path, or a new one with its master loaded; null on failure.
    SoundSource* FindOrLoad(const char* path, bool want3D);
    // Makes sure the software copy is there; false when it cannot be loaded.
    bool EnsureSoftwareCopy(SoundSource& source, const char* path, bool use3D);

    CProto* m_pLog = nullptr;
    std::unique_ptr<CProto> m_ownLog;
    bool m_3DPossible = false;
    bool m_3DEnabled = false;
    CMirnSound m_device;
    bool m_initialised = false;
    uint32_t m_staticFlags = DSBCAPS_STATIC;
    NameList m_2D;
    NameList m_3D;
};
