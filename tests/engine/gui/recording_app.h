#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/mirn_3d_game.h"

// An application that writes down every slot call (with the frame time for Update) and answers
// with results a test sets. Update and Render do not reach the input or the device unless asked
// to; the device slots 15 to 17 are only recorded.
class RecordingApp : public CMirn3DGame {
public:
    std::vector<std::string> calls;
    HRESULT updateResult = S_OK;
    HRESULT renderResult = S_OK;
    HRESULT initResult = S_OK;
    LRESULT setCursorResult = 5;
    LRESULT defResult = 77;
    bool baseUpdate = false;       // run CMirn3DGame::Update (input, GUI, device check)
    bool baseInit = false;         // run CMirn3DGame::Init
    bool pauseStopsClock = false;  // OnPause clears the clock-running flag, as the game does
    int quitAfterFrames = 0;       // Quit() at the end of this frame (0: never)
    int closeAfterFrames = 0;      // ask the window to close after this frame (0: never)
    int frames = 0;
    std::vector<double> dts;
    std::function<void()> renderHook;  // runs in every frame's Render

    HRESULT Render() override {
        calls.push_back("Render");
        ++frames;
        if (renderHook) {
            renderHook();
        }
        if (quitAfterFrames != 0 && frames == quitAfterFrames) {
            Quit();
        }
        if (closeAfterFrames != 0 && frames == closeAfterFrames && m_hWnd != nullptr) {
            m_hWnd->RequestClose();
        }
        return renderResult;
    }
    HRESULT Update(double dt) override {
        calls.push_back("Update");
        dts.push_back(dt);
        if (baseUpdate) {
            const HRESULT hr = CMirn3DGame::Update(dt);
            if (FAILED(hr)) {
                return hr;
            }
        }
        return updateResult;
    }
    LRESULT DefWindowProc(PlatformWindow*, uint32_t message, WPARAM, LPARAM) override {
        calls.push_back("DefWindowProc " + std::to_string(message));
        return defResult;
    }
    HRESULT OnInit() override {
        calls.push_back("OnInit");
        if (baseInit) {
            const HRESULT hr = CMirn3DGame::OnInit();
            if (FAILED(hr)) {
                return hr;
            }
        }
        return initResult;
    }
    void OnExit() override {
        calls.push_back("OnExit");
        CMirn3DGame::OnExit();
    }
    void OnPause() override {
        calls.push_back("OnPause");
        if (pauseStopsClock) {
            SkipFrameTime();
        }
    }
    void OnResume() override {
        calls.push_back("OnResume");
        if (pauseStopsClock) {
            ResumeFrameTime();
        }
    }
    LRESULT OnSetCursor() override {
        calls.push_back("OnSetCursor");
        return setCursorResult;
    }
    void OnMciNotify(WPARAM wParam, LPARAM lParam) override {
        calls.push_back("OnMciNotify " + std::to_string(wParam) + " " + std::to_string(lParam));
    }
    void OnDeviceRestored() override { calls.push_back("OnDeviceRestored"); }
    void OnDeviceLost() override { calls.push_back("OnDeviceLost"); }
    void OnResetDevice() override { calls.push_back("OnResetDevice"); }
    HRESULT SaveConfig() override {
        calls.push_back("SaveConfig");
        return saveConfigResult;
    }
    HRESULT saveConfigResult = S_OK;

    void SetRunning() { m_bRunning = 1; }

    // The slot calls without the frames, for routing checks.
    std::vector<std::string> Slots() const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (c != "Update" && c != "Render") {
                out.push_back(c);
            }
        }
        return out;
    }
};
