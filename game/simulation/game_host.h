#pragma once

#include <cstdint>

#include "platform/result.h"

// One sound of the sound script as the simulation plays it. The host looks the key up once and
// keeps the handle; an unknown key gives a silent handle on which every call does nothing.
class GameSound {
public:
    virtual ~GameSound() = default;

    // Starts the sound on the slot, or on the next free one for slot -1; the slot used, or -1
    // when nothing starts (a silent handle never starts).
    virtual int32_t Play(int32_t slot) = 0;
    virtual void Stop(int32_t slot) = 0;
    // 1 while the slot plays what a caller started and did not stop.
    virtual int32_t IsPlaying(int32_t slot) const = 0;
    virtual void SetFrequency(uint32_t frequency, int32_t slot) = 0;
    // Scales the sound's volume (1 full) within its own range.
    virtual void SetVolumeScale(float scale) = 0;
};

// The flip counters the fixed step feeds.
enum class GameCounter : int32_t {
    kHighScore,     // "mo_highscore", on the start screen
    kLevelScore,    // "mo_score_level": whole seconds left
    kLevelBonus,    // "mo_score_level_bonus": the part bonus
    kScore,         // "mo_score": the campaign's score total
    kElementCount,  // "mo_element_count": parts the editor may still place
};

// Mouse buttons by their DirectInput index.
inline constexpr int32_t kMouseLeft = 0;
inline constexpr int32_t kMouseRight = 1;
inline constexpr int32_t kMouseMiddle = 2;

// Everything the machine simulation needs from the game above it: sounds, the message ticker,
// the level-done dialog, laboratory saves, result sounds, the frame clock, input, the flip
// counters, the start-screen lamp and the selection. The application implements it; the
// simulation tests use a recorder. The simulation never owns the host.
class GameHost {
public:
    virtual ~GameHost() = default;

    // Sounds and messages.
    // The handle of the sound under the key, owned and kept by the host; never null.
    virtual GameSound* FindSound(const char* key) = 0;
    virtual void StopAllSounds() = 0;
    // One line of the on-screen message ticker.
    virtual void AddMessage(const char* text) = 0;
    // Opens the level-done dialog with the text of its child 4 (the result line).
    virtual void ShowLevelDone(const char* text) = 0;

    // Laboratories, results and the frame clock.
    virtual HRESULT SavePlayerLab() = 0;
    virtual HRESULT SaveCampaignLab() = 0;
    // The spoken result comment of that index.
    virtual void PlayResultSound(int32_t index) = 0;
    // The next frame's elapsed time counts as zero (after a long load or a dialog).
    virtual void SkipNextFrameTime() = 0;

    // Input and application state.
    virtual bool IsPaused() const = 0;
    // Whether the key (a DIK_ code) is down.
    virtual bool IsKeyDown(uint8_t dik) const = 0;
    // Whether the mouse button (kMouseLeft, kMouseRight, kMouseMiddle) is down.
    virtual bool IsButtonDown(int32_t button) const = 0;
    // Whether the desktop window has the input focus.
    virtual bool HasFocus() const = 0;
    // The mouse cursor in client pixels, as of the last poll.
    virtual void GetMousePos(int32_t* x, int32_t* y) const = 0;
    // The game clock (seconds): runs while the game is not paused.
    virtual double GetGameTime() const = 0;

    // Counters, the start-screen lamp and the selection.
    // One animation step of the counter toward the value.
    virtual void UpdateCounter(GameCounter counter, double dt, uint32_t value) = 0;
    // One swing step of the start-screen lamp.
    virtual void UpdateStartScreenLamp(double dt) = 0;
    // Ends the holding (the controller's ClearSelection): the held parts stay where they are and
    // the machine's free tags link; the caller then drops them into the machine.
    virtual void ClearSelection() = 0;
};
