/*
 * Turns script sections into sounds that can be played by name or slot. SoundLibrary::Load makes a
 * SoundObject for each new section; depending on its type it holds a set of buffers, a single
 * buffer or a music stream, and later calls go to whichever is present. Buffers come from the
 * SoundManager and return to it in Release, while the stream is the object's own. Each sound
 * points back to its library, whose enable switch Play obeys and whose volume enters into the
 * sound's own.
 */
#include "engine/sound/sound_library.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Defaults for missing entries; a script text equal to one of them is treated as missing too.
constexpr char kNoType[] = "Err::NoSoundType";
constexpr char kNoFile[] = "Err::NoSoundFile";

// Integer fields take the script's numbers truncated toward zero; out-of-range numbers are held
// at the ends of the field's range instead of overflowing.
int32_t ToInt(float v) {
    // NaN is the one value unequal to itself. The clamp below works in double, which holds both
    // ends of int32_t exactly, where a float would round 2147483647 up. So -2.7 gives -2 and 3e9
    // gives 2147483647.
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp<double>(std::trunc(v), INT32_MIN, INT32_MAX));
}

uint32_t ToUnsigned(float v) {
    if (!(v == v)) {
        return 0;
    }
    // Negative numbers stop at the lower end, so -5 gives 0.
    return static_cast<uint32_t>(std::clamp<double>(std::trunc(v), 0.0, UINT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------- sound objects

SoundObject::~SoundObject() {
    Release();
}

// Chooses the loader by the Type entry. An unknown type returns 0 and leaves the sound unloaded,
// so SoundLibrary::Load carries on; a missing type returns E_FAIL and ends that load.
HRESULT SoundObject::Load(ValueScript* section, SoundManager* manager, SoundLibrary* library) {
    if (section == nullptr) {
        return E_FAIL;
    }
    m_library = library;
    m_manager = manager;
    m_name = section->GetName();
    const CMirnString type = section->GetString("Type", kNoType);
    if (type == "MIRNSOUND_SOUND_2D") {
        return LoadSound(*section, false);
    }
    if (type == "MIRNSOUND_SOUND_3D") {
        return LoadSound(*section, true);
    }
    if (type == "MIRNSOUND_MUSIC") {
        return LoadMusic(*section);
    }
    if (type == kNoType) {
        return E_FAIL;
    }
    return 0;
}

HRESULT SoundObject::LoadSound(ValueScript& section, bool is3D) {
    m_type = is3D ? kSound3D : kSound2D;
    m_is3D = is3D;
    m_loop = ToInt(section.GetFloat("Loop", 0.0f));
    m_multiStatic = section.GetFloat("MultiStatic", 0.0f) != 0.0f;
    const CMirnString file = section.GetString("File", kNoFile);
    if (file == kNoFile || m_manager == nullptr) {
        return E_FAIL;
    }
    if (m_multiStatic) {
        int32_t count = ToInt(section.GetFloat("MultiStaticCount", 10.0f));
        if (count > MultiStaticBuffer::kMaxBuffers) {
            if (CProto* log = m_manager->GetLog()) {
                log->Log(kLogError, "Sound %s: MultiStaticCount %d is more than %d, %d are made",
                         m_name.GetText() != nullptr ? m_name.GetText() : "", count,
                         MultiStaticBuffer::kMaxBuffers, MultiStaticBuffer::kMaxBuffers);
            }
            count = MultiStaticBuffer::kMaxBuffers;
        }
        // A count below 1 gives no set: the sound stays unloaded.
        if (count >= 1) {
            m_set = m_manager->GetMultiStatic(count, file.GetText(), is3D ? 1 : 0);
            m_loaded = m_set != nullptr;
        }
        m_slotCount = count > 0 ? static_cast<uint32_t>(count) : 0;
        if (m_slotCount > 0) {
            // One flag for each slot, zeroed by the trailing (). If the array cannot be made the
            // count drops to 0, so that it never promises flags that do not exist.
            m_busy.reset(new (std::nothrow) int32_t[m_slotCount]());
            if (!m_busy) {
                m_slotCount = 0;
            }
        }
    } else {
        m_single = m_manager->GetStatic(file.GetText(), is3D ? 1 : 0);
        m_loaded = m_single != nullptr;
    }
    // A buffer the manager could not supply is no error for the caller: the sound stays in the
    // library unloaded, and Play answers -1.
    if (!m_loaded) {
        return 0;
    }
    m_volumeMin = ToInt(section.GetFloat("VolumeMin", -10000.0f));
    m_volumeMax = ToInt(section.GetFloat("VolumeMax", 0.0f));
    const uint32_t frequency = ToUnsigned(section.GetFloat("Frequency", 0.0f));
    if (is3D) {
        Apply3DSection(section);
        return 0;
    }
    // The default of 0 is DirectSound's value for the rate the buffer was made with. This works
    // only after m_loaded is set, as SetFrequency refuses an unloaded sound.
    SetFrequency(frequency, -1);
    return 0;
}

void SoundObject::Apply3DSection(ValueScript& section) {
    const uint32_t frequency = ToUnsigned(section.GetFloat("Frequency", 0.0f));
    const float minDistance = section.GetFloat("DistanceMin", 1.0f);
    const float maxDistance = section.GetFloat("DistanceMax", 1000000000.0f);
    const float px = section.GetFloat("PositionX", 0.0f);
    const float py = section.GetFloat("PositionY", 0.0f);
    const float pz = section.GetFloat("PositionZ", 0.0f);
    const float vx = section.GetFloat("VelocityX", 0.0f);
    const float vy = section.GetFloat("VelocityY", 0.0f);
    const float vz = section.GetFloat("VelocityZ", 0.0f);
    const float cx = section.GetFloat("ConeOrientX", 0.0f);
    const float cy = section.GetFloat("ConeOrientY", 0.0f);
    const float cz = section.GetFloat("ConeOrientZ", 0.0f);
    // Two full circles leave no outside, so by default the cone has no effect.
    const uint32_t inside = ToUnsigned(section.GetFloat("ConeAngleInside", 360.0f));
    const uint32_t outside = ToUnsigned(section.GetFloat("ConeAngleOutside", 360.0f));
    const int32_t outsideVolume = ToInt(section.GetFloat("ConeOutsideVolume", 0.0f));
    SetFrequency(frequency, -1);
    SetMinDistance(minDistance);
    SetMaxDistance(maxDistance);
    SetVelocity(vx, vy, vz);
    SetPosition(px, py, pz);
    SetConeOrientation(cx, cy, cz);
    SetConeAngles(inside, outside);
    SetConeOutsideVolume(outsideVolume);
}

HRESULT SoundObject::LoadMusic(ValueScript& section) {
    m_type = kMusic;
    m_loop = ToInt(section.GetFloat("Loop", 0.0f));
    const CMirnString file = section.GetString("File", kNoFile);
    m_stream.reset(new (std::nothrow) MusicStream);
    if (!m_stream || m_manager == nullptr) {
        m_stream.reset();
        return E_FAIL;
    }
    // 2 seconds in 30 segments: for 44100 Hz stereo that is a buffer of 352800 bytes, refilled
    // 11760 at a time, 15 times a second.
    if (FAILED(m_stream->Open(m_manager->GetDevice().GetDevice(), 0, file.GetText(), 2, 30))) {
        m_stream.reset();
        return E_FAIL;
    }
    m_loaded = true;
    return 0;
}

// Returns the buffers to the manager, which therefore has to outlive every loaded sound. Clearing
// m_loaded makes a second call, such as the one from the destructor, do nothing.
void SoundObject::Release() {
    if (!m_loaded) {
        return;
    }
    if (m_set != nullptr) {
        m_manager->ReleaseMultiStatic(m_set, 0);
    }
    if (m_single != nullptr) {
        m_manager->ReleaseStatic(m_single, 0);
    }
    if (m_stream) {
        m_stream->Close();
        m_stream.reset();
    }
    m_set = nullptr;
    m_single = nullptr;
    m_loaded = false;
}

// Returns -1 when the sound is unloaded, has no library or the library is switched off, and for a
// slot outside the set.
int32_t SoundObject::Play(int32_t slot) {
    if (!m_loaded || m_library == nullptr || !m_library->IsEnabled()) {
        return -1;
    }
    const uint32_t flags = m_loop != 0 ? DSBPLAY_LOOPING : 0;
    if (m_set != nullptr) {
        if (slot != -1 && !SlotInRange(slot)) {
            return -1;
        }
        // The set gets the address, so the slot may come back changed from -1; only one in range
        // is marked busy.
        int32_t used = slot;
        m_set->Play(flags, &used);
        if (SlotInRange(used)) {
            m_busy[static_cast<uint32_t>(used)] = 1;
        }
        return used;
    }
    if (m_single != nullptr) {
        m_single->Play(flags);
        // Single buffers and music have no slots, so the caller's value goes back unchanged, -1
        // included.
        return slot;
    }
    if (m_stream) {
        m_stream->Play(m_loop);
    }
    return slot;
}

void SoundObject::Stop(int32_t slot) {
    if (!m_loaded) {
        return;
    }
    if (m_set != nullptr) {
        // -1 stands for all slots. Other values outside the set are refused, as they would index
        // past m_busy.
        if (slot != -1 && !SlotInRange(slot)) {
            return;
        }
        m_set->Stop(slot);
        // Stopping every slot leaves the busy flags as they are.
        if (slot != -1) {
            m_busy[static_cast<uint32_t>(slot)] = 0;
        }
    } else if (m_single != nullptr) {
        m_single->Stop();
        // DirectSound keeps the position of a stopped buffer, so without this the next Play would
        // go on from there.
        m_single->Rewind();
    } else if (m_stream) {
        m_stream->Stop();
    }
}

// Answers from the flag that Play sets and Stop clears for a slot, without asking the buffer.
// Single buffers and music give 0.
int32_t SoundObject::IsPlaying(int32_t slot) const {
    if (!m_loaded || !m_multiStatic || !SlotInRange(slot)) {
        return 0;
    }
    return m_busy[static_cast<uint32_t>(slot)];
}

HRESULT SoundObject::SetFrequency(uint32_t frequency, int32_t slot) {
    // Music is refused because MusicStream makes its buffer without frequency control.
    if (!m_loaded || m_type == kMusic) {
        return E_FAIL;
    }
    if (m_set != nullptr) {
        return m_set->SetFrequency(frequency, slot);
    }
    return m_single != nullptr ? m_single->SetFrequency(frequency) : E_FAIL;
}

// Volumes are hundredths of a decibel, from -10000 for silence to 0. The scale acts on the
// distance from silence: a library volume of -2000 and a scale of 0.5 give 8000 * 0.5 = 4000, thus
// -6000.
int32_t SoundObject::ComputeVolume() const {
    const int32_t library = m_library != nullptr ? m_library->GetVolume() : 0;
    const double span = (10000.0 + library) * static_cast<double>(m_volumeScale);
    const double volume = -10000.0 + std::trunc(span);
    // A scale or library volume outside its range must still give a volume the buffer takes.
    if (!(volume == volume)) {
        return DSBVOLUME_MIN;
    }
    return static_cast<int32_t>(std::clamp<double>(volume, DSBVOLUME_MIN, DSBVOLUME_MAX));
}

HRESULT SoundObject::ApplyVolume() {
    if (!m_loaded) {
        return E_FAIL;
    }
    const int32_t volume = ComputeVolume();
    if (m_set != nullptr) {
        return m_set->SetVolume(volume);
    }
    if (m_single != nullptr) {
        return m_single->SetVolume(volume);
    }
    if (m_stream) {
        m_stream->SetVolume(volume);
    }
    return 0;
}

// The scale is kept even while the sound is unloaded, and ComputeVolume picks it up later.
void SoundObject::SetVolumeScale(float scale) {
    m_volumeScale = scale;
    if (m_loaded) {
        ApplyVolume();
    }
}

// Forms the whole body of each setter below. Its return leaves the setter itself, so sounds that
// are not loaded 3D sounds ignore the call.
#define FORWARD_3D(call)              \
    if (!IsLoaded3D()) {              \
        return;                       \
    }                                 \
    if (m_set != nullptr) {           \
        m_set->call;                  \
    } else if (m_single != nullptr) { \
        m_single->call;               \
    }

void SoundObject::SetPosition(float x, float y, float z) {
    // Deferred values wait in DirectSound until the listener commits them, so that several changes
    // can take effect together. The same holds for the setters that follow.
    FORWARD_3D(SetPosition(x, y, z, DS3D_DEFERRED));
}
void SoundObject::SetVelocity(float x, float y, float z) {
    FORWARD_3D(SetVelocity(x, y, z, DS3D_DEFERRED));
}
void SoundObject::SetMinDistance(float distance) {
    FORWARD_3D(SetMinDistance(distance, DS3D_DEFERRED));
}
void SoundObject::SetMaxDistance(float distance) {
    FORWARD_3D(SetMaxDistance(distance, DS3D_DEFERRED));
}
void SoundObject::SetConeOrientation(float x, float y, float z) {
    FORWARD_3D(SetConeOrientation(x, y, z, DS3D_DEFERRED));
}
void SoundObject::SetConeAngles(uint32_t inside, uint32_t outside) {
    FORWARD_3D(SetConeAngles(inside, outside, DS3D_DEFERRED));
}
void SoundObject::SetConeOutsideVolume(int32_t volume) {
    FORWARD_3D(SetConeOutsideVolume(volume, DS3D_DEFERRED));
}
#undef FORWARD_3D

// ---------------------------------------------------------------- library

SoundLibrary::~SoundLibrary() {
    Clear();
}

HRESULT SoundLibrary::Init(SoundManager* manager) {
    m_manager = manager;
    return 0;
}

HRESULT SoundLibrary::Load(const char* path) {
    // The old count is also the index of the first new section: after 5 earlier ones, the new ones
    // start at index 5.
    const uint32_t before = m_sections.GetCount();
    if (FAILED(ValueScript::LoadAll(path, m_sections))) {
        return E_FAIL;
    }
    // Only the sections this file added; those of an earlier load have their sounds already.
    PtrListPos pos = m_sections.FindIndex(static_cast<int32_t>(before));
    while (pos != nullptr) {
        ValueScript* const section = m_sections.GetNextAs<ValueScript>(pos);
        std::unique_ptr<SoundObject> sound(new (std::nothrow) SoundObject);
        // A failing section ends the load, but the sounds made before it stay in the list. The
        // unique_ptr frees the one at hand.
        if (!sound || FAILED(sound->Load(section, m_manager, this))) {
            return E_FAIL;
        }
        if (m_sounds.AddTail(sound.get()) == nullptr) {
            return E_OUTOFMEMORY;
        }
        sound.release();  // the list owns it now; Clear deletes it
    }
    return 0;
}

// Compares names in load order, so of several sounds with the same name the first one is found.
// Sounds without a name are passed over.
SoundObject* SoundLibrary::Find(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_sounds.GetHeadPosition(); pos != nullptr;) {
        SoundObject* const sound = m_sounds.GetNextAs<SoundObject>(pos);
        if (sound->GetName().GetText() != nullptr && sound->GetName() == name) {
            return sound;
        }
    }
    return nullptr;
}

void SoundLibrary::SetVolume(int32_t volume) {
    // Stored before the loop, because ApplyVolume takes the library's volume into its result.
    m_volume = volume;
    for (PtrListPos pos = m_sounds.GetHeadPosition(); pos != nullptr;) {
        SoundObject* const sound = m_sounds.GetNextAs<SoundObject>(pos);
        if (sound->IsLoaded()) {
            sound->ApplyVolume();
        }
    }
}

// Unloaded sounds ignore the call, and multi-buffer sounds keep their busy flags, as -1 does not
// clear them.
void SoundLibrary::StopAll() {
    for (PtrListPos pos = m_sounds.GetHeadPosition(); pos != nullptr;) {
        m_sounds.GetNextAs<SoundObject>(pos)->Stop(-1);
    }
}

// The lists hold plain pointers, so each object is deleted before RemoveAll drops the entries.
// Deleting a sound runs its Release, so the manager must still exist when the library is cleared
// or destroyed.
void SoundLibrary::Clear() {
    for (PtrListPos pos = m_sections.GetHeadPosition(); pos != nullptr;) {
        delete m_sections.GetNextAs<ValueScript>(pos);
    }
    m_sections.RemoveAll();
    for (PtrListPos pos = m_sounds.GetHeadPosition(); pos != nullptr;) {
        delete m_sounds.GetNextAs<SoundObject>(pos);
    }
    m_sounds.RemoveAll();
}
