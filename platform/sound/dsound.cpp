/*
 * Implements a software sound device whose buffers are mixed into a float accumulator.
 * DirectSoundCreate builds a mixer and a core around it, CreateSoundBuffer and
 * DuplicateSoundBuffer register buffers with that mixer, and the mixer pulls samples through
 * MixInto, which resamples, applies gain and signals position events. The mixer's mutex guards
 * playback state, sample bytes and 3D records. It is a plain std::mutex, so a method that holds it
 * must not call one that locks again; helpers such as SeekFrame and StopLocked expect it to be
 * held already. 3D settings are stored and committed but do not alter what MixInto produces.
 */
#include "platform/sound/dsound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/sound/sound_backend.h"
#include "platform/sound/sound_core.h"

namespace {

using Guard = std::lock_guard<std::mutex>;

// Output format of a new device, kept until SetFormat on the primary buffer asks for another.
constexpr uint32_t kDefaultRate = 22050;
constexpr uint16_t kDefaultChannels = 2;

// A format that passes has a block size of 1, 2 or 4 bytes, so later divisions by nBlockAlign
// cannot hit zero. Stereo 16-bit needs 2 * 16 / 8 = 4. nAvgBytesPerSec is not checked.
bool IsValidPcm(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 &&
           f.nSamplesPerSec >= DSBFREQUENCY_MIN && f.nSamplesPerSec <= DSBFREQUENCY_MAX;
}

// For 22050 Hz, 2 channels and 16 bits this gives a block of 4 bytes and 88200 bytes per second.
// The block size must be set before the byte rate, which is computed from it.
WAVEFORMATEX PcmFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * rate;
    return f;
}

// Deferred3D::Set treats every value other than DS3D_IMMEDIATE as deferred, so the setters reject
// unknown values here first.
bool IsApplyFlag(uint32_t apply) {
    return apply == DS3D_IMMEDIATE || apply == DS3D_DEFERRED;
}

// Volume is in hundredths of a decibel, so the amplitude factor is 10^(volume / 2000): 0 gives
// 1.0, -600 about 0.5 and -2000 gives 0.1. The minimum is cut to exact silence, where the formula
// would still leave 0.00001.
float GainOf(int32_t volume) {
    if (volume <= DSBVOLUME_MIN) {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

}  // namespace

// ---------------------------------------------------------------- 3D records

DS3DBUFFER_STATE::DS3DBUFFER_STATE() {
    // Immediate mode sets the pending and the committed value together, so a commit before any
    // setter changes nothing. Position, velocity and the outside cone volume keep their zero
    // defaults; a volume of 0 means no attenuation.
    minDistance.Set(1.0f, DS3D_IMMEDIATE);
    maxDistance.Set(1000000000.0f, DS3D_IMMEDIATE);
    coneOrientation.Set(DSVECTOR{0.0f, 0.0f, 1.0f}, DS3D_IMMEDIATE);
    coneInside.Set(360, DS3D_IMMEDIATE);
    coneOutside.Set(360, DS3D_IMMEDIATE);
    mode.Set(DS3DMODE_NORMAL, DS3D_IMMEDIATE);
}

// Copies pending to committed for each field. A field last set immediately already has both values
// equal, so it is unaffected. A new field in the record has to be added here too, or its deferred
// values would never take effect.
void DS3DBUFFER_STATE::Commit() {
    position.Commit();
    velocity.Commit();
    minDistance.Commit();
    maxDistance.Commit();
    coneOrientation.Commit();
    coneInside.Commit();
    coneOutside.Commit();
    coneOutsideVolume.Commit();
    mode.Commit();
}

// The default listener looks along +z with +y up; position and velocity stay at zero.
DS3DLISTENER_STATE::DS3DLISTENER_STATE() {
    orientFront.Set(DSVECTOR{0.0f, 0.0f, 1.0f}, DS3D_IMMEDIATE);
    orientTop.Set(DSVECTOR{0.0f, 1.0f, 0.0f}, DS3D_IMMEDIATE);
    rolloff.Set(1.0f, DS3D_IMMEDIATE);
    doppler.Set(1.0f, DS3D_IMMEDIATE);
}

void DS3DLISTENER_STATE::Commit() {
    position.Commit();
    velocity.Commit();
    orientFront.Commit();
    orientTop.Commit();
    rolloff.Commit();
    doppler.Commit();
}

// Body of a setter for one field: check the apply flag, lock, store, return. It declares a lock
// and returns, so it must be the last thing in a method, after any range checks. Vector arguments
// need the extra parentheses, because the preprocessor would otherwise split them at the commas
// inside the braces.
#define SET_3D_BUFFER(field, value)                 \
    if (!IsApplyFlag(apply)) {                      \
        return DSERR_INVALIDPARAM;                  \
    }                                               \
    const Guard lock(owner_.core_->mixer->Mutex()); \
    owner_.state3d_.field.Set(value, apply);        \
    return DS_OK

HRESULT IDirectSound3DBuffer::SetPosition(float x, float y, float z, uint32_t apply) {
    SET_3D_BUFFER(position, (DSVECTOR{x, y, z}));
}
HRESULT IDirectSound3DBuffer::SetVelocity(float x, float y, float z, uint32_t apply) {
    SET_3D_BUFFER(velocity, (DSVECTOR{x, y, z}));
}
HRESULT IDirectSound3DBuffer::SetMinDistance(float d, uint32_t apply) {
    SET_3D_BUFFER(minDistance, d);
}
HRESULT IDirectSound3DBuffer::SetMaxDistance(float d, uint32_t apply) {
    SET_3D_BUFFER(maxDistance, d);
}
HRESULT IDirectSound3DBuffer::SetConeOrientation(float x, float y, float z, uint32_t apply) {
    SET_3D_BUFFER(coneOrientation, (DSVECTOR{x, y, z}));
}
// Angles are whole degrees from 0 to 360. The body is written out because two fields change: both
// are stored under one lock, so GetState cannot return one new angle with one old.
HRESULT IDirectSound3DBuffer::SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply) {
    if (inside > 360 || outside > 360) {
        return DSERR_INVALIDPARAM;
    }
    if (!IsApplyFlag(apply)) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(owner_.core_->mixer->Mutex());
    owner_.state3d_.coneInside.Set(inside, apply);
    owner_.state3d_.coneOutside.Set(outside, apply);
    return DS_OK;
}
HRESULT IDirectSound3DBuffer::SetConeOutsideVolume(int32_t volume, uint32_t apply) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    SET_3D_BUFFER(coneOutsideVolume, volume);
}
HRESULT IDirectSound3DBuffer::SetMode(uint32_t mode, uint32_t apply) {
    // The modes are 0, 1 and 2 and the type is unsigned, so one upper bound covers the whole
    // range.
    if (mode > DS3DMODE_DISABLE) {
        return DSERR_INVALIDPARAM;
    }
    SET_3D_BUFFER(mode, mode);
}
#undef SET_3D_BUFFER

// Copies the whole record under the lock, so the caller gets a consistent snapshot that later
// setters do not change.
DS3DBUFFER_STATE IDirectSound3DBuffer::GetState() const {
    const Guard lock(owner_.core_->mixer->Mutex());
    return owner_.state3d_;
}

// Listener counterpart of SET_3D_BUFFER, with the same limits on where it can stand. It writes to
// the record in the core, so the settings belong to the device and not to the primary buffer.
#define SET_LISTENER(field, value)          \
    if (!IsApplyFlag(apply)) {              \
        return DSERR_INVALIDPARAM;          \
    }                                       \
    const Guard lock(core_.mixer->Mutex()); \
    core_.listener.field.Set(value, apply); \
    return DS_OK

HRESULT IDirectSound3DListener::SetPosition(float x, float y, float z, uint32_t apply) {
    SET_LISTENER(position, (DSVECTOR{x, y, z}));
}
HRESULT IDirectSound3DListener::SetVelocity(float x, float y, float z, uint32_t apply) {
    SET_LISTENER(velocity, (DSVECTOR{x, y, z}));
}
// Front and top change under one lock, so a reader never sees a new front with an old top. The
// vectors are stored as given, without normalising or checking that they are perpendicular.
HRESULT IDirectSound3DListener::SetOrientation(float fx, float fy, float fz, float tx, float ty,
                                               float tz, uint32_t apply) {
    if (!IsApplyFlag(apply)) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_.mixer->Mutex());
    core_.listener.orientFront.Set(DSVECTOR{fx, fy, fz}, apply);
    core_.listener.orientTop.Set(DSVECTOR{tx, ty, tz}, apply);
    return DS_OK;
}
HRESULT IDirectSound3DListener::SetRolloffFactor(float factor, uint32_t apply) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    if (!(factor >= 0.0f && factor <= 10.0f)) {
        return DSERR_INVALIDPARAM;
    }
    SET_LISTENER(rolloff, factor);
}
HRESULT IDirectSound3DListener::SetDopplerFactor(float factor, uint32_t apply) {
    if (!(factor >= 0.0f && factor <= 10.0f)) {
        return DSERR_INVALIDPARAM;
    }
    SET_LISTENER(doppler, factor);
}
#undef SET_LISTENER

// One lock covers the listener and all registered buffers, so their deferred settings take effect
// in a single step. Buffers without 3D control are visited too; their records hold only defaults,
// so committing them changes nothing.
HRESULT IDirectSound3DListener::CommitDeferredSettings() {
    const Guard lock(core_.mixer->Mutex());
    core_.listener.Commit();
    for (IDirectSoundBuffer* buffer : core_.mixer->buffers_) {
        buffer->state3d_.Commit();
    }
    return DS_OK;
}

DS3DLISTENER_STATE IDirectSound3DListener::GetState() const {
    const Guard lock(core_.mixer->Mutex());
    return core_.listener;
}

// ---------------------------------------------------------------- notifications

HRESULT IDirectSoundNotify::SetNotificationPositions(uint32_t count,
                                                     const DSBPOSITIONNOTIFY* positions) {
    if (count > 0 && positions == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(owner_.core_->mixer->Mutex());
    // The list must not change while playback is stepping through it with nextNotify_.
    if (owner_.playing_) {
        return DSERR_INVALIDCALL;
    }
    // A buffer without a sample store counts as size 0, which leaves DSBPN_OFFSETSTOP as the only
    // accepted offset.
    const uint32_t size = owner_.store_ ? owner_.store_->size : 0;
    // All entries are checked before the old list is replaced, so a refused call leaves the
    // previous notifications in place. Each entry needs an event, since the firing code calls Set
    // on it without a null test.
    for (uint32_t i = 0; i < count; ++i) {
        const bool inside = positions[i].dwOffset < size;
        if ((!inside && positions[i].dwOffset != DSBPN_OFFSETSTOP) || !positions[i].hEventNotify) {
            return DSERR_INVALIDPARAM;
        }
    }
    owner_.notify_.assign(positions, positions + count);
    // DSBPN_OFFSETSTOP is the largest uint32_t, so stop entries sort behind all real offsets and
    // the scanning loops can end at the first one. The stable sort keeps the caller's order among
    // equal offsets.
    std::stable_sort(owner_.notify_.begin(), owner_.notify_.end(),
                     [](const DSBPOSITIONNOTIFY& a, const DSBPOSITIONNOTIFY& b) {
                         return a.dwOffset < b.dwOffset;
                     });
    // nextNotify_ still indexes the old list; seeking to the current frame recomputes it for the
    // new one.
    owner_.SeekFrame(owner_.frame_);
    return DS_OK;
}

// ---------------------------------------------------------------- buffers

IDirectSoundBuffer::IDirectSoundBuffer(Private, std::shared_ptr<SoundCore> core)
    : core_(std::move(core)) {}

// The mixer keeps a raw pointer, so the buffer must leave its list before the memory goes away.
// Because this takes the mixer lock, the last reference to a buffer must not be dropped by code
// that already holds it.
IDirectSoundBuffer::~IDirectSoundBuffer() {
    const Guard lock(core_->mixer->Mutex());
    core_->mixer->Unregister(this);
}

// Counts whole frames only: 1002 bytes with a block of 4 give 250, and the 2 bytes left over are
// not played. The primary buffer has no store and yields 0.
uint32_t IDirectSoundBuffer::FrameCount() const {
    if (!store_ || format_.nBlockAlign == 0) {
        return 0;
    }
    return store_->size / format_.nBlockAlign;
}

uint32_t IDirectSoundBuffer::PlayByte() const {
    return frame_ * format_.nBlockAlign;
}

// Moves the play position and sets nextNotify_ to the first offset beyond it. Offsets at or before
// the new position are skipped without being signalled; after a seek to byte 100, an entry at 100
// waits for the next pass. The caller holds the mixer lock.
void IDirectSoundBuffer::SeekFrame(uint32_t frame) {
    frame_ = frame;
    frac_ = 0.0;
    const uint32_t at = PlayByte();
    nextNotify_ = 0;
    while (nextNotify_ < notify_.size() && notify_[nextNotify_].dwOffset != DSBPN_OFFSETSTOP &&
           notify_[nextNotify_].dwOffset <= at) {
        ++nextNotify_;
    }
}

// Scans the whole list, as several entries may ask for the stop event.
void IDirectSoundBuffer::FireStopEvents() {
    for (const DSBPOSITIONNOTIFY& n : notify_) {
        if (n.dwOffset == DSBPN_OFFSETSTOP) {
            n.hEventNotify->Set();
        }
    }
}

// Common path for a requested stop and for reaching the end. The rewind makes the next Play start
// from the beginning; without it the position is kept and Play resumes there. Stop events are
// signalled in both cases, with the mixer lock held.
void IDirectSoundBuffer::StopLocked(bool rewind) {
    playing_ = false;
    if (rewind) {
        SeekFrame(0);
    }
    FireStopEvents();
}

// Converts one sample to the range -1 to just below 1. Requires a store and a frame below
// FrameCount.
float IDirectSoundBuffer::SampleAt(uint32_t frame, uint16_t channel) const {
    const uint8_t* p = store_->bytes.get() + static_cast<size_t>(frame) * format_.nBlockAlign;
    if (format_.wBitsPerSample == 8) {
        // 8-bit samples are unsigned around 128: 0 becomes -1.0, 128 becomes 0.0 and 255 about
        // 0.992.
        return (static_cast<float>(p[channel]) - 128.0f) / 128.0f;
    }
    const uint8_t* s = p + 2 * channel;
    // The little-endian value is put together from bytes, so it depends on neither the alignment
    // nor the byte order of the host. Bytes 00 80 give 0x8000, which is -32768 and becomes -1.0.
    const int16_t v = static_cast<int16_t>(static_cast<uint16_t>(s[0] | (s[1] << 8)));
    return static_cast<float>(v) / 32768.0f;
}

// Steps the position by one frame and signals what that passes. MixInto calls this once per source
// frame even when it skips frames to raise the pitch, so no notification is missed.
void IDirectSoundBuffer::AdvanceOneFrame() {
    const uint32_t frames = FrameCount();
    ++frame_;
    // The byte just after the frame that was finished. With a block of 4, going from frame 24 to
    // 25 reaches byte 100 and signals the pending offsets up to and including 100. This runs
    // before the end test, so offsets near the end fire before the wrap resets nextNotify_.
    const uint32_t reached = frame_ * format_.nBlockAlign;
    while (nextNotify_ < notify_.size() && notify_[nextNotify_].dwOffset != DSBPN_OFFSETSTOP &&
           notify_[nextNotify_].dwOffset <= reached) {
        notify_[nextNotify_].hEventNotify->Set();
        ++nextNotify_;
    }
    if (frame_ < frames) {
        return;
    }
    if (!looping_) {
        StopLocked(true);
        return;
    }
    // The end of the buffer is its start: an offset of 0 is reached by the wrap.
    frame_ = 0;
    nextNotify_ = 0;
    while (nextNotify_ < notify_.size() && notify_[nextNotify_].dwOffset == 0) {
        notify_[nextNotify_].hEventNotify->Set();
        ++nextNotify_;
    }
}

// Adds to acc and never clears it, so several buffers can be summed. acc must hold frames *
// outChannels floats. The primary buffer has no samples of its own and is passed over.
void IDirectSoundBuffer::MixInto(float* acc, uint32_t frames, uint32_t outRate,
                                 uint16_t outChannels) {
    if (!playing_ || lost_ || IsPrimary() || outRate == 0) {
        return;
    }
    const uint32_t count = FrameCount();
    if (count == 0) {
        StopLocked(true);
        return;
    }
    // A frequency_ of 0 stands for the rate in the buffer's format.
    const uint32_t rate = frequency_ != 0 ? frequency_ : format_.nSamplesPerSec;
    // Source frames per output frame: 11025 Hz into 22050 Hz gives 0.5, so each source frame
    // serves two output frames; 44100 Hz gives 2.0 and every second frame is skipped.
    const double step = static_cast<double>(rate) / outRate;
    const bool stereo = format_.nChannels == 2;
    // 3D buffers play centred: a stereo file in one is heard as its mono downmix.
    const bool downmix = stereo && (flags_ & DSBCAPS_CTRL3D) != 0;
    // Tests playing_ on each pass because AdvanceOneFrame can stop the buffer midway; the rest of
    // acc is then left as it was.
    for (uint32_t i = 0; i < frames && playing_; ++i) {
        // Neighbour for the interpolation. The last frame blends into frame 0 when looping, which
        // avoids a jump at the seam, and into itself otherwise.
        const uint32_t next = frame_ + 1 < count ? frame_ + 1 : (looping_ ? 0 : frame_);
        const float t = static_cast<float>(frac_);
        // Linear interpolation between two frames: with frac_ 0.25 and samples 0.0 and 0.4 the
        // result is 0.1.
        const auto at = [&](uint16_t ch) {
            const float a = SampleAt(frame_, ch);
            return a + (SampleAt(next, ch) - a) * t;
        };
        float left = at(0);
        float right = stereo ? at(1) : left;
        if (downmix) {
            left = right = 0.5f * (left + right);
        }
        float* out = acc + static_cast<size_t>(i) * outChannels;
        if (outChannels == 1) {
            // Mono output takes the average of both sides. For a mono source the sides are equal,
            // so its level is unchanged.
            out[0] += gain_ * 0.5f * (left + right);
        } else {
            out[0] += gain_ * left;
            out[1] += gain_ * right;
        }
        frac_ += step;
        // frac_ is the part of a frame already consumed. A step above 1 advances several frames
        // here. When the buffer ends, the rewind clears frac_ and playing_ ends the loop.
        while (frac_ >= 1.0 && playing_) {
            frac_ -= 1.0;
            AdvanceOneFrame();
        }
    }
}

HRESULT IDirectSoundBuffer::GetCaps(DSBCAPS* caps) const {
    if (caps == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_->mixer->Mutex());
    caps->dwFlags = flags_;
    // The primary buffer owns no sample bytes and reports 0.
    caps->dwBufferBytes = store_ ? store_->size : 0;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFormat(WAVEFORMATEX* format) const {
    if (format == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_->mixer->Mutex());
    *format = format_;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    if (!IsPrimary()) {
        return DSERR_INVALIDCALL;
    }
    if (format == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (TakeSoundFault(SoundFault::SetFormat)) {
        return SoundFaultResult(SoundFault::SetFormat);
    }
    if (!IsValidPcm(*format)) {
        return DSERR_BADFORMAT;
    }
    // Remembered under the lock so that playback can be resumed on the reopened output.
    bool playing = false;
    {
        const Guard lock(core_->mixer->Mutex());
        format_ = *format;
        playing = playing_;
    }
    // Without SDL there is no output stream to reopen, so the mixer is told the new rate and
    // channel count directly.
    if (!core_->sdl) {
        core_->mixer->SetOutputFormat(format->nSamplesPerSec, format->nChannels);
        return DS_OK;
    }
    // SDL is asked again for the new format; the mixer resamples to whatever it gives.
    core_->output.reset();
    core_->output = OpenSdlOutput(*core_->mixer, format->nSamplesPerSec, format->nChannels);
    // At this point the old output is closed and format_ holds the new format. Play copes with the
    // absent output by testing it before resuming.
    if (!core_->output) {
        return DSERR_NODRIVER;
    }
    if (playing) {
        core_->output->Resume();
    }
    return DS_OK;
}

// The looping bit is reported only while the buffer plays, although looping_ keeps its value after
// a stop.
HRESULT IDirectSoundBuffer::GetStatus(uint32_t* status) const {
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_->mixer->Mutex());
    *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0) |
              (lost_ ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
}

// Hands out a copy instead of the live samples: the caller edits staging_, and the mixer keeps
// playing the old bytes until Unlock copies the result back. Only one lock can be open per buffer.
HRESULT IDirectSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                                 void** part2, uint32_t* bytes2, uint32_t flags) {
    if (part1 == nullptr || bytes1 == nullptr || (part2 != nullptr && bytes2 == nullptr)) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_->mixer->Mutex());
    if (IsPrimary()) {
        return DSERR_PRIOLEVELNEEDED;
    }
    if (lost_) {
        return DSERR_BUFFERLOST;
    }
    if (TakeSoundFault(SoundFault::Lock)) {
        return SoundFaultResult(SoundFault::Lock);
    }
    if (locked_) {
        return DSERR_INVALIDCALL;
    }
    const uint32_t size = store_->size;
    // DSBLOCK_ENTIREBUFFER wins if both flags are given. The write cursor equals the play position
    // here, as in GetCurrentPosition.
    if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
        offset = 0;
        bytes = size;
    } else if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) {
        offset = PlayByte();
    }
    if (bytes == 0 || bytes > size || offset >= size) {
        return DSERR_INVALIDPARAM;
    }
    // A range past the end wraps to the start. With size 1000, offset 800 and 400 bytes, the first
    // part is 200 bytes from 800 and the second 200 bytes from 0. If the caller passes no part2,
    // the range is cut at the end instead.
    const uint32_t first = std::min(bytes, size - offset);
    const uint32_t second = part2 != nullptr ? bytes - first : 0;
    staging_.reset(new (std::nothrow) uint8_t[first + second]);
    if (!staging_) {
        return DSERR_OUTOFMEMORY;
    }
    // The staging copy starts with the current samples, so bytes the caller leaves untouched are
    // written back with the values they had.
    std::memcpy(staging_.get(), store_->bytes.get() + offset, first);
    std::memcpy(staging_.get() + first, store_->bytes.get(), second);
    stagingOffset_ = offset;
    stagingBytes_ = first + second;
    locked_ = true;
    *part1 = staging_.get();
    *bytes1 = first;
    if (part2 != nullptr) {
        *part2 = second > 0 ? staging_.get() + first : nullptr;
        *bytes2 = second;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    const Guard lock(core_->mixer->Mutex());
    // locked_ is tested as well as the pointer, because staging_ is null when nothing is locked
    // and a null part1 would otherwise match.
    if (!locked_ || part1 != staging_.get()) {
        return DSERR_INVALIDPARAM;
    }
    const uint32_t size = store_->size;
    // Rebuilds the split that Lock made, so the caller's pointers and lengths can be checked
    // against it. A refused call leaves the lock open and can be repeated with correct arguments.
    const uint32_t first = std::min(stagingBytes_, size - stagingOffset_);
    const uint32_t second = stagingBytes_ - first;
    if (bytes1 > first ||
        (part2 != nullptr && (part2 != staging_.get() + first || bytes2 > second))) {
        return DSERR_INVALIDPARAM;
    }
    // Only the byte counts the caller reports are copied, so it can lock more than it fills. A
    // null part2 drops any changes to the wrapped part.
    std::memcpy(store_->bytes.get() + stagingOffset_, staging_.get(), bytes1);
    if (part2 != nullptr) {
        std::memcpy(store_->bytes.get(), staging_.get() + first, bytes2);
    }
    staging_.reset();
    locked_ = false;
    return DS_OK;
}

// The priority is ignored. The primary buffer must be played looping, and playing it resumes the
// device output; a secondary buffer only gets its flags set and is heard when the mixer next calls
// MixInto.
HRESULT IDirectSoundBuffer::Play(uint32_t reserved, uint32_t priority, uint32_t flags) {
    if (reserved != 0 || (flags & ~DSBPLAY_LOOPING) != 0) {
        return DSERR_INVALIDPARAM;
    }
    (void)priority;
    if (IsPrimary()) {
        if ((flags & DSBPLAY_LOOPING) == 0) {
            return DSERR_INVALIDPARAM;
        }
        {
            const Guard lock(core_->mixer->Mutex());
            playing_ = true;
            looping_ = true;
        }
        // Outside the mixer lock: SDL takes its own device lock, which the callback holds.
        if (core_->output) {
            core_->output->Resume();
        }
        return DS_OK;
    }
    const Guard lock(core_->mixer->Mutex());
    if (TakeSoundFault(SoundFault::BufferLost)) {
        lost_ = true;
        playing_ = false;
        std::memset(store_->bytes.get(), 0, store_->size);
    }
    if (lost_) {
        return DSERR_BUFFERLOST;
    }
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    // A buffer that already plays goes on where it is; only the loop flag changes.
    playing_ = true;
    return DS_OK;
}

// Stops without rewinding, so a later Play continues from the same frame. A buffer that is already
// stopped does not signal its stop events again.
HRESULT IDirectSoundBuffer::Stop() {
    const Guard lock(core_->mixer->Mutex());
    if (playing_) {
        StopLocked(false);
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetCurrentPosition(uint32_t offset) {
    const Guard lock(core_->mixer->Mutex());
    if (IsPrimary()) {
        return DSERR_INVALIDCALL;
    }
    if (offset >= store_->size) {
        return DSERR_INVALIDPARAM;
    }
    // Rounds down to a whole frame: byte 1003 with a block of 4 becomes frame 250, byte 1000.
    // Playing or stopped state is unchanged.
    SeekFrame(offset / format_.nBlockAlign);
    return DS_OK;
}

// Play and write cursor are the same byte, and either pointer may be null. The primary buffer
// reports 0.
HRESULT IDirectSoundBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    const Guard lock(core_->mixer->Mutex());
    const uint32_t at = IsPrimary() ? 0 : PlayByte();
    if (play != nullptr) {
        *play = at;
    }
    if (write != nullptr) {
        *write = at;
    }
    return DS_OK;
}

HRESULT IDirectSoundBuffer::SetVolume(int32_t volume) {
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_->mixer->Mutex());
    volume_ = volume;
    // The factor is computed once here, so MixInto needs no power function per sample.
    gain_ = GainOf(volume);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetVolume(int32_t* volume) const {
    if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (volume == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_->mixer->Mutex());
    *volume = volume_;
    return DS_OK;
}

// DSBFREQUENCY_ORIGINAL is 0 and returns to the rate of the format. The position is kept, and the
// new rate applies from the next MixInto call.
HRESULT IDirectSoundBuffer::SetFrequency(uint32_t frequency) {
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0 || IsPrimary()) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (frequency != DSBFREQUENCY_ORIGINAL &&
        (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_->mixer->Mutex());
    frequency_ = frequency;
    return DS_OK;
}

HRESULT IDirectSoundBuffer::GetFrequency(uint32_t* frequency) const {
    if ((flags_ & DSBCAPS_CTRLFREQUENCY) == 0 || IsPrimary()) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (frequency == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    const Guard lock(core_->mixer->Mutex());
    *frequency = frequency_ != 0 ? frequency_ : format_.nSamplesPerSec;
    return DS_OK;
}

// Clears only the lost mark. The samples wiped by the loss are not brought back, so the caller has
// to write them again and then call Play.
HRESULT IDirectSoundBuffer::Restore() {
    if (TakeSoundFault(SoundFault::Restore)) {
        return SoundFaultResult(SoundFault::Restore);
    }
    const Guard lock(core_->mixer->Mutex());
    lost_ = false;
    return DS_OK;
}

// Does not go through StopLocked, so the position stays and no stop events are signalled.
void IDirectSoundBuffer::SimulateLost() {
    const Guard lock(core_->mixer->Mutex());
    if (IsPrimary()) {
        return;
    }
    lost_ = true;
    playing_ = false;
    std::memset(store_->bytes.get(), 0, store_->size);
}

// The returned pointer addresses a member of this buffer but shares ownership of the buffer
// itself, so holding the interface keeps the buffer alive. out is cleared first, so it is null
// after every later failure.
HRESULT IDirectSoundBuffer::QueryInterface3DBuffer(DirectSound3DBufferPtr* out) {
    if (out == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    out->reset();
    if (IsPrimary() || (flags_ & DSBCAPS_CTRL3D) == 0) {
        return DSERR_NOINTERFACE;
    }
    if (TakeSoundFault(SoundFault::Query3DBuffer)) {
        return SoundFaultResult(SoundFault::Query3DBuffer);
    }
    *out = DirectSound3DBufferPtr(shared_from_this(), &iface3d_);
    return DS_OK;
}

HRESULT IDirectSoundBuffer::QueryInterfaceNotify(DirectSoundNotifyPtr* out) {
    if (out == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    out->reset();
    if (IsPrimary() || (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY) == 0) {
        return DSERR_NOINTERFACE;
    }
    if (TakeSoundFault(SoundFault::QueryNotify)) {
        return SoundFaultResult(SoundFault::QueryNotify);
    }
    *out = DirectSoundNotifyPtr(shared_from_this(), &ifaceNotify_);
    return DS_OK;
}

// Available only from a primary buffer created with 3D control. The pointer shares ownership of
// the core, not of this buffer, so the listener stays valid after the primary buffer is released.
HRESULT IDirectSoundBuffer::QueryInterfaceListener(DirectSound3DListenerPtr* out) {
    if (out == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    out->reset();
    if (!IsPrimary() || (flags_ & DSBCAPS_CTRL3D) == 0) {
        return DSERR_NOINTERFACE;
    }
    if (TakeSoundFault(SoundFault::QueryListener)) {
        return SoundFaultResult(SoundFault::QueryListener);
    }
    *out = DirectSound3DListenerPtr(core_, &core_->listenerIface);
    return DS_OK;
}

// ---------------------------------------------------------------- device

IDirectSound::IDirectSound(Private, std::shared_ptr<SoundCore> core) : core_(std::move(core)) {}

// Buffers hold their own reference to the core, so they and the mixer outlive the device object.
IDirectSound::~IDirectSound() = default;

// The reference does not extend the mixer's life; it needs something that still owns the core or
// the mixer.
SoundMixer& IDirectSound::Mixer() {
    return *core_->mixer;
}

// Only the default device exists, so a non-null guid gives DSERR_NODRIVER. A failure on any path
// leaves out null, and the partly built core and mixer are released by their shared pointers.
HRESULT DirectSoundCreate(const void* guid, DirectSoundPtr* out, void* outer) {
    if (out == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    out->reset();
    if (outer != nullptr) {
        return DSERR_NOAGGREGATION;
    }
    const SoundBackend backend = GetSoundBackend();
    if (guid != nullptr || backend == SoundBackend::NoDevice ||
        TakeSoundFault(SoundFault::DeviceCreate)) {
        return DSERR_NODRIVER;
    }
    auto mixer =
        std::shared_ptr<SoundMixer>(new (std::nothrow) SoundMixer(kDefaultRate, kDefaultChannels));
    auto core = mixer ? std::shared_ptr<SoundCore>(new (std::nothrow) SoundCore(mixer)) : nullptr;
    if (!core) {
        return DSERR_OUTOFMEMORY;
    }
    if (backend == SoundBackend::Sdl) {
        core->sdl = true;
        core->output = OpenSdlOutput(*mixer, kDefaultRate, kDefaultChannels);
        if (!core->output) {
            return DSERR_NODRIVER;
        }
    } else {
        // No output is opened on this path, so core->output stays empty and the mixer must be
        // driven from outside.
        RememberManualMixer(mixer);
    }
    *out = DirectSoundPtr(new (std::nothrow) IDirectSound(IDirectSound::Private{}, core));
    return *out ? DS_OK : DSERR_OUTOFMEMORY;
}

HRESULT IDirectSound::SetCooperativeLevel(void* window, uint32_t level) {
    (void)window;
    // Levels 1 to 4 are accepted; the window is not used.
    if (level < DSSCL_NORMAL || level > 4) {
        return DSERR_INVALIDPARAM;
    }
    if (TakeSoundFault(SoundFault::CooperativeLevel)) {
        return SoundFaultResult(SoundFault::CooperativeLevel);
    }
    core_->cooperative = true;
    return DS_OK;
}

HRESULT IDirectSound::GetCaps(DSCAPS* caps) const {
    // The caller must fill in dwSize before the call; it is checked here and left unchanged.
    if (caps == nullptr || caps->dwSize != DSCAPS_SIZE) {
        return DSERR_INVALIDPARAM;
    }
    if (TakeSoundFault(SoundFault::GetCaps)) {
        return SoundFaultResult(SoundFault::GetCaps);
    }
    caps->dwFlags = 0;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
}

HRESULT IDirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, DirectSoundBufferPtr* out,
                                        void* outer) {
    if (out == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    out->reset();
    // dwSize is a value set by the caller and not the sizeof of this struct. Both accepted sizes
    // are handled alike from here on.
    if (desc == nullptr || (desc->dwSize != 20 && desc->dwSize != DSBUFFERDESC_SIZE)) {
        return DSERR_INVALIDPARAM;
    }
    if (outer != nullptr) {
        return DSERR_NOAGGREGATION;
    }
    const uint32_t flags = desc->dwFlags;
    if ((flags & DSBCAPS_LOCHARDWARE) != 0 && (flags & DSBCAPS_LOCSOFTWARE) != 0) {
        return DSERR_INVALIDPARAM;
    }
    if ((flags & DSBCAPS_CTRL3D) != 0 && (flags & DSBCAPS_CTRLPAN) != 0) {
        return DSERR_INVALIDPARAM;
    }
    if (TakeSoundFault(SoundFault::CreateBuffer)) {
        return SoundFaultResult(SoundFault::CreateBuffer);
    }
    const bool primary = (flags & DSBCAPS_PRIMARYBUFFER) != 0;
    if (primary) {
        // The primary buffer takes its format from SetFormat and holds no samples, so a size or a
        // format in the description is an error.
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr ||
            (flags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_STATIC)) != 0) {
            return DSERR_INVALIDPARAM;
        }
        // A device has one primary buffer at a time. While it lives, further requests return the
        // same object with the flags it was created with. The core does not own it, so once the
        // last user lets go, the next request makes a new one.
        if (auto existing = core_->primary.lock()) {
            *out = existing;
            return DS_OK;
        }
    } else {
        if (desc->lpwfxFormat == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        if (!IsValidPcm(*desc->lpwfxFormat)) {
            return DSERR_BADFORMAT;
        }
        if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) {
            return DSERR_INVALIDPARAM;
        }
    }
    auto buffer = DirectSoundBufferPtr(
        new (std::nothrow) IDirectSoundBuffer(IDirectSoundBuffer::Private{}, core_));
    auto store = primary ? nullptr : std::shared_ptr<SampleStore>(new (std::nothrow) SampleStore);
    if (!buffer || (!primary && !store)) {
        return DSERR_OUTOFMEMORY;
    }
    buffer->flags_ = flags;
    if (primary) {
        buffer->format_ = PcmFormat(kDefaultRate, kDefaultChannels, 16);
        core_->primary = buffer;
    } else {
        buffer->format_ = *desc->lpwfxFormat;
        // PCM has no extra format bytes, so a value left there by the caller is not carried along.
        buffer->format_.cbSize = 0;
        store->bytes.reset(new (std::nothrow) uint8_t[desc->dwBufferBytes]);
        if (!store->bytes) {
            return DSERR_OUTOFMEMORY;
        }
        // Unsigned 8-bit silence is 128, signed 16-bit silence is 0.
        std::memset(store->bytes.get(), buffer->format_.wBitsPerSample == 8 ? 0x80 : 0,
                    desc->dwBufferBytes);
        store->size = desc->dwBufferBytes;
        buffer->store_ = std::move(store);
    }
    {
        // Registered last, since the mixer may call MixInto as soon as the lock is released and
        // needs a complete format and store.
        const Guard lock(core_->mixer->Mutex());
        core_->mixer->Register(buffer.get());
    }
    *out = std::move(buffer);
    return DS_OK;
}

HRESULT IDirectSound::DuplicateSoundBuffer(const DirectSoundBufferPtr& original,
                                           DirectSoundBufferPtr* out) {
    if (out == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    out->reset();
    // A buffer of another device is refused: its state is guarded by a different mixer's mutex.
    if (!original || original->core_ != core_) {
        return DSERR_INVALIDPARAM;
    }
    if (original->IsPrimary()) {
        return DSERR_INVALIDCALL;
    }
    if (TakeSoundFault(SoundFault::DuplicateBuffer)) {
        return SoundFaultResult(SoundFault::DuplicateBuffer);
    }
    auto buffer = DirectSoundBufferPtr(
        new (std::nothrow) IDirectSoundBuffer(IDirectSoundBuffer::Private{}, core_));
    if (!buffer) {
        return DSERR_OUTOFMEMORY;
    }
    // Held while reading the source, which may be playing. out was reset before this point,
    // because dropping a last reference here would run the buffer destructor and lock the same
    // mutex again.
    const Guard lock(core_->mixer->Mutex());
    // The sample store is shared, so bytes written through either buffer are heard in both. Play
    // state, position, notifications and 3D records are not copied and start at their defaults.
    buffer->flags_ = original->flags_;
    buffer->format_ = original->format_;
    buffer->store_ = original->store_;
    // A duplicate sounds like its source: the same volume and playback rate.
    buffer->volume_ = original->volume_;
    buffer->gain_ = original->gain_;
    buffer->frequency_ = original->frequency_;
    core_->mixer->Register(buffer.get());
    *out = std::move(buffer);
    return DS_OK;
}
