/*
 * Turns WAV files into DirectSound buffers and plays them singly or as a set of overlapping
 * copies. Creation reads the file, makes a buffer of exactly the sample size and copies the
 * samples in; a duplicate shares those samples but has its own playback state. The file name is
 * kept after loading because a buffer whose memory was lost is refilled from disk before playing
 * is tried again. A set builds its slots from one master and reuses them in rotation. A failed
 * creation leaves the object empty, and its playback methods then return an error or do nothing.
 */
#include "engine/sound/static_soundbuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/file_io.h"
#include "engine/sound/wave_file.h"

namespace {

// Flags every static buffer gets: static, in software, frequency and volume control, and the
// precise play position.
constexpr uint32_t kFixedFlags = DSBCAPS_STATIC | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY |
                                 DSBCAPS_CTRLVOLUME | DSBCAPS_GETCURRENTPOSITION2;
// Adds up as 0x2 + 0x8 + 0x20 + 0x80 + 0x10000; the build stops if the combination changes.
static_assert(kFixedFlags == 0x100AA);

// Reads the whole file and finds its chunks. Open failures are logged here with the texts that
// creation and restore share; a file that is no WAV file is left to the caller's line.
enum class WaveRead { Ok, NoFile, NoWave };

WaveRead ReadWave(const std::string& path, CProto& log, FileBytes& file, WaveChunks& chunks) {
    const HRESULT hr = ReadWholeFile(path.c_str(), file);
    // Tested before the general check because E_OUTOFMEMORY is itself a failure code and would
    // otherwise get the other text.
    if (hr == E_OUTOFMEMORY) {
        log.Log(kLogFatal, "CStaticSoundbuffer::Create(...) View of File %s could not created",
                path.c_str());
        return WaveRead::NoFile;
    }
    if (FAILED(hr)) {
        log.Log(kLogFatal, "CStaticSoundbuffer::Create(...) Could not open File %s", path.c_str());
        return WaveRead::NoFile;
    }
    if (!FindWaveChunks(reinterpret_cast<const uint8_t*>(file.data.get()), file.size, &chunks)) {
        return WaveRead::NoWave;
    }
    // Cut data is still playable, so it is reported and the read counts as Ok.
    if (chunks.dataCut) {
        log.Log(kLogError, "CStaticSoundbuffer::Create(...) Data of File %s cut to %u bytes",
                path.c_str(), chunks.dataBytes);
    }
    return WaveRead::Ok;
}

// Copies the samples to the start of the buffer. Empty input fails here, so a WAV file without
// sample bytes does not become a playable buffer.
bool FillSoundBuffer(const DirectSoundBufferPtr& buffer, const uint8_t* data, uint32_t bytes) {
    if (!buffer || data == nullptr || bytes == 0) {
        return false;
    }
    void* part1 = nullptr;
    void* part2 = nullptr;
    uint32_t bytes1 = 0;
    uint32_t bytes2 = 0;
    if (FAILED(buffer->Lock(0, bytes, &part1, &bytes1, &part2, &bytes2, 0))) {
        return false;
    }
    // Lock may split the region in two. For 1000 bytes locked as 600 and 400, the second copy
    // starts at data + 600; when the region is in one piece, part2 is null and the first copy
    // takes all of it.
    const uint32_t first = std::min(bytes1, bytes);
    std::memcpy(part1, data, first);
    if (part2 != nullptr) {
        std::memcpy(part2, data + first, std::min(bytes2, bytes - first));
    }
    // Unlock needs the pointers and sizes exactly as Lock gave them, not the number of bytes
    // copied.
    return SUCCEEDED(buffer->Unlock(part1, bytes1, part2, bytes2));
}

}  // namespace

CStaticSoundbuffer::~CStaticSoundbuffer() {
    Release();
}

// The 3D interface goes before the buffer it was queried from. The name and log are cleared too,
// so error paths must log before they call this.
void CStaticSoundbuffer::Release() {
    m_3dBuffer.reset();
    m_buffer.reset();
    m_fileName.clear();
    m_pLog = nullptr;
    m_flags = 0;
}

// Returns 1 with a filled buffer, or 0 with the object empty. The path must not point into this
// object's own file name, which Release clears before the path is copied. Without a log nothing is
// created.
int32_t CStaticSoundbuffer::Create(const DirectSoundPtr& device, uint32_t flags, const char* path,
                                   CProto* log) {
    Release();
    if (log == nullptr) {
        return 0;
    }
    m_pLog = log;
    // Keeps the flags as the caller gave them, before the adjustments below, so that Duplicate can
    // build a fresh load from them.
    m_flags = flags;
    m_fileName = path != nullptr ? path : "";

    // The file bytes must stay in scope until FillSoundBuffer has copied the samples.
    FileBytes file;
    WaveChunks chunks;
    const WaveRead read = ReadWave(m_fileName, *log, file, chunks);
    if (read != WaveRead::Ok) {
        if (read == WaveRead::NoWave) {
            log->Log(kLogFatal, "CStaticSoundbuffer::Create(...) File %s is no Wave-File",
                     m_fileName.c_str());
        }
        Release();
        return 0;
    }
    uint32_t bufferFlags = flags;
    // DirectSound does not allow pan control together with 3D control, and muting at maximum
    // distance has a meaning only for 3D buffers, so the flag that does not suit the kind is
    // removed.
    bufferFlags &= (flags & DSBCAPS_CTRL3D) != 0 ? ~DSBCAPS_CTRLPAN : ~DSBCAPS_MUTE3DATMAXDISTANCE;
    DSBUFFERDESC desc;
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = bufferFlags | kFixedFlags;
    // The same size is used for the copy below, so the samples fill the buffer exactly and a
    // looped sound has no gap at its end.
    desc.dwBufferBytes = chunks.dataBytes;
    desc.lpwfxFormat = &chunks.format;
    // A null device takes the same logged failure path as a refused creation.
    const HRESULT hr =
        device ? device->CreateSoundBuffer(&desc, &m_buffer, nullptr) : DSERR_UNINITIALIZED;
    if (FAILED(hr)) {
        log->Log(kLogFatal, "File %s --> Next Line", m_fileName.c_str());
        log->LogDSError(kLogFatal,
                        "CStaticSoundBuffer::Create(...) Funktion CreateSoundBuffer failed", hr);
        Release();
        return 0;
    }
    if (!FillSoundBuffer(m_buffer, chunks.data, chunks.dataBytes)) {
        log->Log(
            kLogFatal,
            "CStaticSoundbuffer::Create(...) Data from File %s could not copy into Soundbuffer",
            m_fileName.c_str());
        Release();
        return 0;
    }
    return 1;
}

int32_t CStaticSoundbuffer::Create3D(const DirectSoundPtr& device, uint32_t flags, const char* path,
                                     CProto* log) {
    // DirectSound gives out the 3D interface only for a buffer created with DSBCAPS_CTRL3D, so the
    // flag has to be set before creation.
    if (Create(device, flags | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME, path, log) == 0) {
        return 0;
    }
    const HRESULT hr = m_buffer->QueryInterface3DBuffer(&m_3dBuffer);
    if (FAILED(hr)) {
        m_pLog->LogDSError(
            kLogFatal,
            "CStaticSoundBuffer::Create3D(...) IDirectSoundBuffer::QueryInterface(...) "
            "failed",
            hr);
        // Without its 3D interface the buffer is given up entirely rather than kept as a 2D one.
        Release();
        return 0;
    }
    return 1;
}

// The result tells how the buffer came about: the source when its samples are shared, this object
// when the file was loaded again, null on failure. The source must be a different object, because
// this one is released first.
CStaticSoundbuffer* CStaticSoundbuffer::Duplicate(const DirectSoundPtr& device,
                                                  CStaticSoundbuffer* source, int32_t noFallback) {
    Release();
    if (source == nullptr || !source->m_buffer || !device) {
        return nullptr;
    }
    // The duplicate uses the same sample memory but has its own play position, volume and
    // frequency, so both can sound at once.
    if (SUCCEEDED(device->DuplicateSoundBuffer(source->m_buffer, &m_buffer))) {
        m_fileName = source->m_fileName;
        m_pLog = source->m_pLog;
        m_flags = source->m_flags;
        if (source->m_3dBuffer) {
            // The 3D interface is not carried over by duplication; the new buffer has to be asked
            // for its own.
            const HRESULT hr = m_buffer->QueryInterface3DBuffer(&m_3dBuffer);
            if (FAILED(hr)) {
                if (m_pLog != nullptr) {
                    m_pLog->LogDSError(kLogFatal,
                                       "CStaticSoundBuffer::Create3D(...) "
                                       "IDirectSoundBuffer::QueryInterface(...) failed",
                                       hr);
                }
                Release();
                return nullptr;
            }
        }
        return source;
    }
    Release();
    if (noFallback != 0) {
        return nullptr;
    }
    // A fresh load in software; a hardware flag would contradict it.
    const std::string path = source->m_fileName;
    const uint32_t flags = source->m_flags & ~DSBCAPS_LOCHARDWARE;
    // The source's 3D interface decides the kind of the new load, and for a 2D source a leftover
    // 3D flag is removed.
    const int32_t ok =
        source->m_3dBuffer
            ? Create3D(device, flags | DSBCAPS_LOCSOFTWARE, path.c_str(), source->m_pLog)
            : Create(device, (flags & ~DSBCAPS_CTRL3D) | DSBCAPS_LOCSOFTWARE, path.c_str(),
                     source->m_pLog);
    return ok != 0 ? this : nullptr;
}

// Brings back a buffer whose memory DirectSound took away. The call on the buffer recovers the
// memory but not its contents, so the WAV file is read again and must still be at its path.
int32_t CStaticSoundbuffer::Restore() {
    if (!m_buffer || m_pLog == nullptr) {
        return 0;
    }
    const HRESULT hr = m_buffer->Restore();
    if (FAILED(hr)) {
        m_pLog->LogDSError(
            kLogError, "CStaticSoundBuffer::Restor() IDirectSoundBuffer::Restore(...) failed", hr);
        return 0;
    }
    FileBytes file;
    WaveChunks chunks;
    const WaveRead read = ReadWave(m_fileName, *m_pLog, file, chunks);
    if (read != WaveRead::Ok) {
        if (read == WaveRead::NoWave) {
            m_pLog->Log(kLogError, "CStaticSoundbuffer::Restore(...) File %s is no Wave-File",
                        m_fileName.c_str());
        }
        // The buffer is kept on failure, so a later Play can attempt the restore again.
        return 0;
    }
    if (!FillSoundBuffer(m_buffer, chunks.data, chunks.dataBytes)) {
        m_pLog->Log(kLogFatal,
                    "CStaticSoundbuffer::Create(...) Data from File %s could not copy into "
                    "Soundbuffer",
                    m_fileName.c_str());
        return 0;
    }
    return 1;
}

HRESULT CStaticSoundbuffer::Play(uint32_t flags) {
    if (!m_buffer) {
        if (m_pLog != nullptr) {
            m_pLog->Log(kLogInfo, "Soundpuffer of Sound : %s is empty", m_fileName.c_str());
        }
        return DSERR_INVALIDCALL;
    }
    HRESULT hr = m_buffer->Play(0, 0, flags);
    // A held buffer implies a log, since Create refuses a null one and Duplicate copies the
    // source's, so the log is used here without a check.
    if (hr == DSERR_BUFFERLOST) {
        m_pLog->Log(kLogInfo, "PS: Lost of Soundbuffer: %s", m_fileName.c_str());
        if (Restore() == 0) {
            m_pLog->LogDSError(kLogError, "Playing Sound failed", hr);
            // Returns the original DSERR_BUFFERLOST, as Restore reports no code of its own.
            return hr;
        }
        // Tried once more only; a second loss is logged below and returned to the caller.
        hr = m_buffer->Play(0, 0, flags);
    }
    if (FAILED(hr)) {
        m_pLog->LogDSError(kLogError, "Playing Sound failed", hr);
    }
    return hr;
}

HRESULT CStaticSoundbuffer::Stop() {
    return m_buffer ? m_buffer->Stop() : DSERR_INVALIDCALL;
}

HRESULT CStaticSoundbuffer::Rewind() {
    return m_buffer ? m_buffer->SetCurrentPosition(0) : E_FAIL;
}

// DirectSound counts volume in hundredths of a decibel, from -10000 for silence to 0 for the
// unchanged level: -600 is 6 dB quieter.
HRESULT CStaticSoundbuffer::SetVolume(int32_t volume) {
    return m_buffer ? m_buffer->SetVolume(volume) : E_FAIL;
}

// Given in samples per second; DirectSound takes 0 as a return to the rate of the buffer's format.
HRESULT CStaticSoundbuffer::SetFrequency(uint32_t frequency) {
    return m_buffer ? m_buffer->SetFrequency(frequency) : E_FAIL;
}

// The return value says whether there is a 3D interface, not whether the mode change succeeded.
// The change takes effect at once, unlike the setters below, which leave the timing to the caller.
int32_t CStaticSoundbuffer::Set3DMode(int32_t on) {
    if (!m_3dBuffer) {
        return 0;
    }
    m_3dBuffer->SetMode(on != 0 ? DS3DMODE_NORMAL : DS3DMODE_DISABLE, DS3D_IMMEDIATE);
    return 1;
}

// This and the following 3D setters do nothing on a 2D buffer. With DS3D_DEFERRED as apply, the
// value waits until the listener commits its deferred settings, so several changes can take effect
// together.
void CStaticSoundbuffer::SetPosition(float x, float y, float z, uint32_t apply) {
    if (m_3dBuffer) {
        m_3dBuffer->SetPosition(x, y, z, apply);
    }
}
void CStaticSoundbuffer::SetVelocity(float x, float y, float z, uint32_t apply) {
    if (m_3dBuffer) {
        m_3dBuffer->SetVelocity(x, y, z, apply);
    }
}
void CStaticSoundbuffer::SetMinDistance(float distance, uint32_t apply) {
    if (m_3dBuffer) {
        m_3dBuffer->SetMinDistance(distance, apply);
    }
}
void CStaticSoundbuffer::SetMaxDistance(float distance, uint32_t apply) {
    if (m_3dBuffer) {
        m_3dBuffer->SetMaxDistance(distance, apply);
    }
}
void CStaticSoundbuffer::SetConeOrientation(float x, float y, float z, uint32_t apply) {
    if (m_3dBuffer) {
        m_3dBuffer->SetConeOrientation(x, y, z, apply);
    }
}
void CStaticSoundbuffer::SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply) {
    if (m_3dBuffer) {
        m_3dBuffer->SetConeAngles(inside, outside, apply);
    }
}
void CStaticSoundbuffer::SetConeOutsideVolume(int32_t volume, uint32_t apply) {
    if (m_3dBuffer) {
        m_3dBuffer->SetConeOutsideVolume(volume, apply);
    }
}

// ---------------------------------------------------------------- sets

MultiStaticBuffer::~MultiStaticBuffer() {
    Release();
}

// Resets the count along with the array. The loops over m_count rely on this: an empty set has a
// count of 0, so they do not touch a null array.
void MultiStaticBuffer::Release() {
    m_buffers.reset();
    m_count = 0;
    m_next = 0;
}

CStaticSoundbuffer* MultiStaticBuffer::CreateDuplicates(int32_t count, const DirectSoundPtr& device,
                                                        CStaticSoundbuffer* master) {
    // Refused before Release, so a bad count leaves an existing set as it was. Later failures
    // leave the set empty.
    if (count < 1) {
        return nullptr;
    }
    Release();
    // A larger request is cut without an error, so callers should not assume they got as many
    // slots as they asked for.
    count = std::min(count, kMaxBuffers);
    m_buffers.reset(new (std::nothrow) CStaticSoundbuffer[static_cast<size_t>(count)]);
    if (!m_buffers) {
        return nullptr;
    }
    m_count = count;
    for (int32_t i = 0; i < count; ++i) {
        // With the fallback switched off, success means that the master itself is returned. One
        // failed slot empties the set, so a set is either complete or empty.
        if (m_buffers[static_cast<size_t>(i)].Duplicate(device, master, 1) != master) {
            Release();
            return nullptr;
        }
    }
    return master;
}

// The index -1, which means "next" or "all" elsewhere in this class, gives null here, so methods
// with that meaning handle it first.
CStaticSoundbuffer* MultiStaticBuffer::GetBuffer(int32_t index) const {
    if (!m_buffers || index < 0 || index >= m_count) {
        return nullptr;
    }
    return &m_buffers[static_cast<size_t>(index)];
}

const char* MultiStaticBuffer::GetName() const {
    // The slots are duplicates of one buffer and carry the same name, so the first can speak for
    // all.
    return m_buffers ? m_buffers[0].GetFileName() : "";
}

// With *index at -1 the set picks the slot and writes its number back, so the caller can later
// stop or retune that very sound. The number is written even when playing then fails.
HRESULT MultiStaticBuffer::Play(uint32_t flags, int32_t* index) {
    if (!m_buffers) {
        return DSERR_UNINITIALIZED;
    }
    if (index == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (*index == -1) {
        *index = m_next;
        CStaticSoundbuffer& oldest = m_buffers[static_cast<size_t>(m_next)];
        // Wraps to the start after the last slot: with three slots, repeated calls with -1 use 0,
        // 1, 2 and 0 again. The slot is taken even if it is still sounding.
        m_next = m_next + 1 >= m_count ? 0 : m_next + 1;
        oldest.Stop();
        // Stop keeps the position: the cut sound starts again from its beginning.
        oldest.Rewind();
        return oldest.Play(flags);
    }
    // Playing a chosen slot does not move the rotation, so the next call with -1 may cut it off.
    CStaticSoundbuffer* const buffer = GetBuffer(*index);
    if (buffer == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    // A replayed slot starts from the beginning too, not where its last play stopped.
    buffer->Stop();
    buffer->Rewind();
    return buffer->Play(flags);
}

HRESULT MultiStaticBuffer::Stop(int32_t index) {
    // Stopping all ignores the single results and gives DS_OK, also for an empty set.
    if (index == -1) {
        for (int32_t i = 0; i < m_count; ++i) {
            m_buffers[static_cast<size_t>(i)].Stop();
        }
        return DS_OK;
    }
    CStaticSoundbuffer* const buffer = GetBuffer(index);
    return buffer != nullptr ? buffer->Stop() : DSERR_INVALIDPARAM;
}

HRESULT MultiStaticBuffer::SetFrequency(uint32_t frequency, int32_t index) {
    if (index == -1) {
        HRESULT all = DS_OK;
        for (int32_t i = 0; i < m_count; ++i) {
            // Failure codes have the top bit set, so OR keeps a failure visible to FAILED. The
            // merged value may match no real code: 0x80004005 with 0x80070057 gives 0x80074057, so
            // test it only for success or failure.
            all |= m_buffers[static_cast<size_t>(i)].SetFrequency(frequency);
        }
        return all;
    }
    CStaticSoundbuffer* const buffer = GetBuffer(index);
    return buffer != nullptr ? buffer->SetFrequency(frequency) : DSERR_INVALIDPARAM;
}

// Sets all slots, sounding or not, so the rotation keeps one loudness whichever slot comes next.
HRESULT MultiStaticBuffer::SetVolume(int32_t volume) {
    HRESULT all = DS_OK;
    for (int32_t i = 0; i < m_count; ++i) {
        all |= m_buffers[static_cast<size_t>(i)].SetVolume(volume);
    }
    return all;
}

bool MultiStaticBuffer::Is3D() const {
    // The slots share one master, and a 3D duplicate without its interface fails creation, so the
    // first slot answers for the set.
    return m_buffers && m_buffers[0].Get3DBuffer() != nullptr;
}

int32_t MultiStaticBuffer::Set3DMode(int32_t on) {
    if (!Is3D()) {
        return 0;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        m_buffers[static_cast<size_t>(i)].Set3DMode(on);
    }
    return 1;
}

// Calls f on all slots of a 3D set and does nothing for a 2D or empty one.
template <typename F>
void MultiStaticBuffer::ForEach3D(F f) {
    if (!Is3D()) {
        return;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        f(m_buffers[static_cast<size_t>(i)]);
    }
}

// This and the setters below move all slots together, so overlapping plays of one set share a
// single position, velocity, range and cone.
void MultiStaticBuffer::SetPosition(float x, float y, float z, uint32_t apply) {
    ForEach3D([&](CStaticSoundbuffer& b) { b.SetPosition(x, y, z, apply); });
}
void MultiStaticBuffer::SetVelocity(float x, float y, float z, uint32_t apply) {
    ForEach3D([&](CStaticSoundbuffer& b) { b.SetVelocity(x, y, z, apply); });
}
void MultiStaticBuffer::SetMinDistance(float distance, uint32_t apply) {
    ForEach3D([&](CStaticSoundbuffer& b) { b.SetMinDistance(distance, apply); });
}
void MultiStaticBuffer::SetMaxDistance(float distance, uint32_t apply) {
    ForEach3D([&](CStaticSoundbuffer& b) { b.SetMaxDistance(distance, apply); });
}
void MultiStaticBuffer::SetConeOrientation(float x, float y, float z, uint32_t apply) {
    ForEach3D([&](CStaticSoundbuffer& b) { b.SetConeOrientation(x, y, z, apply); });
}
void MultiStaticBuffer::SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply) {
    ForEach3D([&](CStaticSoundbuffer& b) { b.SetConeAngles(inside, outside, apply); });
}
void MultiStaticBuffer::SetConeOutsideVolume(int32_t volume, uint32_t apply) {
    ForEach3D([&](CStaticSoundbuffer& b) { b.SetConeOutsideVolume(volume, apply); });
}
