#pragma once

// The 3D application: the frame of engine/gui/mirn_game.h with the device and its settings,
// lost-device handling, display-mode changes and the run loop. The game's application class
// derives from it and overrides slots only.
//
// Slots added here: 15 OnDeviceRestored, 16 OnDeviceLost, 17 OnResetDevice, 18
// ChangeDisplayMode; then the application's configuration save, which the run loop calls.

#include <cstdint>

#include "engine/core/value_script.h"
#include "engine/gui/mirn_game.h"
#include "engine/render/mirn3d.h"
#include "platform/result.h"

inline constexpr char k3DInitPath[] = "scripts/config/3dinit.vsc";
inline constexpr char k3DInitSection[] = "3DInit";

// What Mirn3D::CheckDevice reports.
inline constexpr int32_t kDeviceUsable = 1;
inline constexpr int32_t kDeviceLost = 0;
inline constexpr int32_t kDeviceWasReset = -1;

class CMirn3DGame : public CMirnGame {
public:
    CMirn3DGame();
    ~CMirn3DGame() override;

    HRESULT Render() override;
    // The frame's update, then the device check (slots 15, 16, 17).
    HRESULT Update(double dt) override;
    // Runs Init and reports its result.
    HRESULT OnInit() override;
    // Releases the device and writes the 3DInit section back.
    void OnExit() override;

    // Slots 15 to 18.
    virtual void OnDeviceRestored();
    virtual void OnDeviceLost();
    virtual void OnResetDevice();
    virtual HRESULT ChangeDisplayMode(int32_t width, int32_t height, int32_t bpp,
                                      int32_t fullscreen, int32_t multiSampleType, int32_t vsync);
    // The application's configuration save, run by the loop after OnExit; nothing here.
    virtual HRESULT SaveConfig();

    using CMirnGame::Init;
    // Reads the 3DInit section, shapes the window and creates the device. 0 or E_FAIL.
    HRESULT Init();
    HRESULT SaveInitScript();

    // The run loop: start-up, then one message and one frame per turn until the quit message.
    // Returns the quit message's exit value, or E_FAIL when start-up, the 3DInit save or the
    // configuration save failed.
    HRESULT Run(void* instance, const char* scriptKey, const char* commandLine);

    Mirn3D& GetDevice() { return m_device; }
    ValueScript& Get3DInitSection() { return m_3DInit; }
    int32_t AreDeviceObjectsValid() const { return m_bDeviceObjectsValid; }

protected:
    // The device check of every frame: a device usable again runs slot 15, one just reset slot
    // 17, one lost slot 16, each once per change of the device-objects-valid flag.
    void CheckDeviceState();
    // What the exit path returns after OnExit and the configuration save.
    HRESULT Exit(HRESULT result);

    ValueScript m_3DInit;
    int32_t m_bDeviceObjectsValid = 0;
    Mirn3D m_device;

private:
    // Window style and client size for a mode (Init's step and the display-mode change).
    void ShapeWindow(int32_t width, int32_t height, int32_t fullscreen);
    void ScaleGui(int32_t width, int32_t height);

    // The 3DInit section was read; only then is it written back (a file that could not be read
    // is not overwritten).
    bool m_b3DInitLoaded = false;
    // The 3DInit save at exit failed: the program ends with a failure status.
    bool m_bExitFailed = false;
};
