#pragma once

// The host of the simulation tests: records what the simulation asks of the game above it and
// answers its questions (pause, keys, buttons, focus) as the test sets them.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/simulation/game_host.h"

// One sound key's record. A silent handle (an unknown key) records nothing and never plays.
class RecordedSound : public GameSound {
public:
    static constexpr int32_t kSlots = 8;

    explicit RecordedSound(bool silent) : silent_(silent) {}

    int32_t Play(int32_t slot) override {
        if (silent_) {
            return -1;
        }
        if (slot < 0) {
            slot = 0;
            while (slot < kSlots && playing.count(slot) != 0) {
                ++slot;
            }
            if (slot == kSlots) {
                return -1;
            }
        }
        playing.insert(slot);
        plays.push_back(slot);
        return slot;
    }
    void Stop(int32_t slot) override {
        if (!silent_) {
            playing.erase(slot);
            stops.push_back(slot);
        }
    }
    int32_t IsPlaying(int32_t slot) const override { return playing.count(slot) != 0 ? 1 : 0; }
    void SetFrequency(uint32_t frequency, int32_t slot) override {
        if (!silent_) {
            frequencies.push_back({frequency, slot});
        }
    }
    void SetVolumeScale(float scale) override {
        if (!silent_) {
            volumeScales.push_back(scale);
        }
    }

    bool IsSilent() const { return silent_; }

    struct Frequency {
        uint32_t frequency;
        int32_t slot;
    };
    std::vector<int32_t> plays;  // the slot of every start
    std::vector<int32_t> stops;
    std::set<int32_t> playing;
    std::vector<Frequency> frequencies;
    std::vector<float> volumeScales;

private:
    bool silent_;
};

class RecordingHost : public GameHost {
public:
    // Every key is a known sound unless it is listed here.
    std::set<std::string> unknownSounds;

    // Answers, set by the test.
    bool paused = false;
    std::set<uint8_t> keysDown;
    std::set<int32_t> buttonsDown;
    bool focus = true;
    int32_t mouseX = 0, mouseY = 0;
    double gameTime = 0.0;
    HRESULT playerSaveResult = S_OK;  // a failing save returns this
    HRESULT campaignSaveResult = S_OK;

    // Records.
    enum class Save { kPlayer, kCampaign };
    struct CounterUpdate {
        GameCounter counter;
        double dt;
        uint32_t value;
    };
    std::vector<std::string> messages;
    std::vector<std::string> levelDoneTexts;
    std::vector<Save> saves;
    std::vector<int32_t> resultSounds;
    int32_t frameSkips = 0;
    int32_t stopAllSounds = 0;
    std::vector<CounterUpdate> counters;
    int32_t lampSwings = 0;
    int32_t selectionClears = 0;

    // The record of a key (null when the simulation never looked it up).
    RecordedSound* Sound(const std::string& key) const {
        const auto it = sounds_.find(key);
        return it != sounds_.end() ? it->second.get() : nullptr;
    }
    // How many keys were looked up (each once, however often it is asked for).
    size_t SoundCount() const { return sounds_.size(); }

    GameSound* FindSound(const char* key) override {
        std::unique_ptr<RecordedSound>& sound = sounds_[key];
        if (sound == nullptr) {
            sound = std::make_unique<RecordedSound>(unknownSounds.count(key) != 0);
        }
        return sound.get();
    }
    void StopAllSounds() override {
        ++stopAllSounds;
        for (auto& entry : sounds_) {
            entry.second->playing.clear();
        }
    }
    void AddMessage(const char* text) override { messages.emplace_back(text); }
    void ShowLevelDone(const char* text) override { levelDoneTexts.emplace_back(text); }
    HRESULT SavePlayerLab() override {
        saves.push_back(Save::kPlayer);
        return playerSaveResult;
    }
    HRESULT SaveCampaignLab() override {
        saves.push_back(Save::kCampaign);
        return campaignSaveResult;
    }
    void PlayResultSound(int32_t index) override { resultSounds.push_back(index); }
    void SkipNextFrameTime() override { ++frameSkips; }
    bool IsPaused() const override { return paused; }
    bool IsKeyDown(uint8_t dik) const override { return keysDown.count(dik) != 0; }
    bool IsButtonDown(int32_t button) const override { return buttonsDown.count(button) != 0; }
    bool HasFocus() const override { return focus; }
    void GetMousePos(int32_t* x, int32_t* y) const override {
        *x = mouseX;
        *y = mouseY;
    }
    double GetGameTime() const override { return gameTime; }
    void UpdateCounter(GameCounter counter, double dt, uint32_t value) override {
        counters.push_back({counter, dt, value});
    }
    void UpdateStartScreenLamp(double /*dt*/) override { ++lampSwings; }
    void ClearSelection() override { ++selectionClears; }

private:
    std::map<std::string, std::unique_ptr<RecordedSound>> sounds_;
};
