#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/mirn_string.h"
#include "engine/core/ptr_list.h"
#include "engine/core/value_script.h"
#include "engine/sound/music_stream.h"
#include "engine/sound/sound_manager.h"

class SoundLibrary;

// One named sound of the sound script: a single static buffer, a set of buffers for sounds that
// overlap themselves, or a streamed Ogg Vorbis player.
class SoundObject {
public:
    enum Type : int32_t { kNone = 0, kSound2D = 1, kSound3D = 2, kMusic = 3 };

    SoundObject() = default;
    virtual ~SoundObject();
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    // 0, or E_FAIL for a section without "Type", a sound without "File" or a music file that
    // does not open. Any other "Type" text leaves the sound unloaded and silent.
    HRESULT Load(ValueScript* section, SoundManager* manager, SoundLibrary* library);
    void Release();

    // The slot used, or -1 when nothing starts.
    int32_t Play(int32_t slot);
    void Stop(int32_t slot);
    // The busy flag of a slot of a multi-instance sound: what callers started and did not stop.
    int32_t IsPlaying(int32_t slot) const;
    HRESULT SetFrequency(uint32_t frequency, int32_t slot);
    void SetVolumeScale(float scale);
    HRESULT ApplyVolume();
    // The volume the volume rule gives for the library volume and this sound's scale.
    int32_t ComputeVolume() const;

    // Only for a loaded 3D sound; the values are deferred.
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    void SetConeOrientation(float x, float y, float z);
    void SetConeAngles(uint32_t inside, uint32_t outside);
    void SetConeOutsideVolume(int32_t volume);

    const CMirnString& GetName() const { return m_name; }
    int32_t GetType() const { return m_type; }
    bool IsLoaded() const { return m_loaded; }
    bool IsMultiStatic() const { return m_multiStatic; }
    uint32_t GetSlotCount() const { return m_slotCount; }
    int32_t GetVolumeMin() const { return m_volumeMin; }
    int32_t GetVolumeMax() const { return m_volumeMax; }
    CStaticSoundbuffer* GetSingle() const { return m_single; }
    MultiStaticBuffer* GetSet() const { return m_set; }
    MusicStream* GetStream() const { return m_stream.get(); }

private:
    HRESULT LoadSound(ValueScript& section, bool is3D);
    HRESULT LoadMusic(ValueScript& section);
    void Apply3DSection(ValueScript& section);
    bool IsLoaded3D() const { return m_loaded && m_is3D && m_type != kMusic; }
    bool SlotInRange(int32_t slot) const {
        return slot >= 0 && static_cast<uint32_t>(slot) < m_slotCount;
    }

    bool m_is3D = false;
    int32_t m_loop = 0;
    bool m_multiStatic = false;
    bool m_loaded = false;
    std::unique_ptr<int32_t[]> m_busy;
    uint32_t m_slotCount = 0;
    int32_t m_volumeMin = -10000;
    int32_t m_volumeMax = 0;
    int32_t m_type = kNone;
    CStaticSoundbuffer* m_single = nullptr;  // owned by the manager
    MultiStaticBuffer* m_set = nullptr;      // owned by the manager
    std::unique_ptr<MusicStream> m_stream;
    SoundManager* m_manager = nullptr;
    CMirnString m_name;
    float m_volumeScale = 1.0f;
    SoundLibrary* m_library = nullptr;
};

// The sounds of a sound script by name, with one volume for all and an on/off switch.
class SoundLibrary {
public:
    SoundLibrary() = default;
    virtual ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    HRESULT Init(SoundManager* manager);
    // 0, or E_FAIL when the file cannot be read or a section fails (those after it are not
    // loaded; those before stay).
    HRESULT Load(const char* path);
    SoundObject* Find(const char* name) const;
    // -10000 (silent) to 0 (full); applied to every loaded sound at once.
    void SetVolume(int32_t volume);
    int32_t GetVolume() const { return m_volume; }
    void StopAll();
    void SetEnabled(int32_t enabled) { m_enabled = enabled != 0; }
    bool IsEnabled() const { return m_enabled; }
    void Clear();
    uint32_t GetCount() const { return m_sounds.GetCount(); }

private:
    PtrList m_sections{1};
    PtrList m_sounds{1};
    SoundManager* m_manager = nullptr;
    int32_t m_volume = 0;
    bool m_enabled = false;
};
