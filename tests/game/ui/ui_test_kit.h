#pragma once

// The game UI test kit, part three: layouts written from a table in code, a GUI root on a
// scripted host, and the events and frames a test drives through the root.
//
//     UiKitTest (fixture) ... in a test:
//     UiLayout layout{100, 50, 300, 200, "Options"};
//     layout.controls.push_back({"CBtnScroll", 1, 20, 40, 64, 32, "Up"});
//     CDlgSkinWood dialog;
//     ASSERT_EQ(root_.Open(dialog, WriteUiLayout(dir_, "dlg.vsc", layout)), S_OK);
//     root_.Press(130, 100); root_.Frame(0.03); const auto ops = root_.Draw();

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui/gui_classes.h"
#include "engine/gui/mirn_dlg.h"
#include "engine/gui/mirn_wnd.h"
#include "game/ui/ui_classes.h"
#include "game/ui/ui_skin.h"
#include "platform/win/keyboard_text.h"
#include "tests/game/ui/ui_journal.h"
#include "tests/game/ui/ui_test_host.h"

// One control section of a layout. A null name or an id of kNoId leaves the key out.
struct UiLayoutControl {
    static constexpr int kNoId = INT_MIN;
    const char* cls;
    int id;
    float x, y, w, h;
    const char* name;
    std::vector<std::pair<std::string, std::string>> extra{};  // more "Key = value" lines
};

// A dialog's layout: its own section (rectangle in design units, name) and the controls.
struct UiLayout {
    float x, y, w, h;
    const char* name;
    std::vector<UiLayoutControl> controls{};
};

namespace ui_kit_detail {

inline std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

inline void PutRect(std::string& out, float x, float y, float w, float h) {
    PutLine(out, "RectX = " + Number(x));
    PutLine(out, "RectY = " + Number(y));
    PutLine(out, "RectW = " + Number(w));
    PutLine(out, "RectH = " + Number(h));
}

}  // namespace ui_kit_detail

// The layout as a value script's text.
inline std::string UiLayoutText(const UiLayout& layout) {
    using namespace ui_kit_detail;
    std::string out;
    PutLine(out, "# MIRN Software Value Script");
    PutLine(out, "");
    PutLine(out, "[Dialog]");
    PutRect(out, layout.x, layout.y, layout.w, layout.h);
    if (layout.name != nullptr) {
        PutLine(out, std::string("Name = \"") + layout.name + "\"");
    }
    int index = 0;
    for (const UiLayoutControl& c : layout.controls) {
        PutLine(out, "");
        PutLine(out, "[Control" + std::to_string(index++) + "]");
        PutLine(out, std::string("Class = \"") + c.cls + "\"");
        if (c.id != UiLayoutControl::kNoId) {
            PutLine(out, "ID = " + std::to_string(c.id));
        }
        PutRect(out, c.x, c.y, c.w, c.h);
        if (c.name != nullptr) {
            PutLine(out, std::string("Name = \"") + c.name + "\"");
        }
        for (const auto& [key, value] : c.extra) {
            PutLine(out, key + " = " + value);
        }
    }
    return out;
}

// Writes the layout as a value script into the folder; gives its path.
inline std::string WriteUiLayout(const TempFolder& dir, const std::string& file,
                                 const UiLayout& layout) {
    const std::string path = dir.Path(file);
    WriteBytes(path, UiLayoutText(layout));
    return path;
}

// A window that keeps the notifications of its children (the parent of loose controls).
class UiNoteWnd : public CMirnWnd {
public:
    void OnNotify(int32_t id, int32_t code) override { notes.emplace_back(id, code); }
    std::vector<std::pair<int32_t, int32_t>> notes;
};

// The GUI root of a test on a host: windows attach below it, events go through its
// DispatchEvent after the host's input state is set, frames through its Update.
class UiTestRoot {
public:
    explicit UiTestRoot(UiTestHost& host) : host_(host) {}
    ~UiTestRoot() { root_.DestroyChildren(); }
    UiTestRoot(const UiTestRoot&) = delete;
    UiTestRoot& operator=(const UiTestRoot&) = delete;

    CMirnWnd& Root() { return root_; }
    UiTestHost& Host() { return host_; }

    // Loads the layout into the dialog (owner set first), attaches it with the id, scales the
    // tree with the host's scale and shows it. The layout's result.
    HRESULT Open(CMirnDlg& dialog, const std::string& layoutPath, int32_t id = 1) {
        dialog.SetOwner(&host_);
        const HRESULT result = dialog.LoadLayout(layoutPath.c_str());
        Attach(dialog, id);
        dialog.Show();
        return result;
    }
    // Attaches a window (with its subtree) and rescales.
    void Attach(CMirnWnd& window, int32_t id) {
        root_.AddChild(&window, id);
        root_.SetOwner(&host_);
        Rescale();
    }
    // After a change of the host's scale.
    void Rescale() { root_.SetScale(host_.sx, host_.sy); }

    // Mouse: the host's position and buttons change first, then the event goes through the root.
    void MoveTo(int32_t x, int32_t y) {
        const int32_t dx = x - host_.mouseX, dy = y - host_.mouseY;
        host_.mouseX = x;
        host_.mouseY = y;
        Send(kGuiMouseMoveX, dx);
        Send(kGuiMouseMoveY, dy);
    }
    void Press(int32_t x, int32_t y, int32_t button = 0) {
        MoveTo(x, y);
        host_.buttons.insert(button);
        Send(kGuiButtonDown, button);
    }
    void Release(int32_t button = 0) {
        host_.buttons.erase(button);
        Send(kGuiButtonUp, button);
    }
    void Click(int32_t x, int32_t y) {
        Press(x, y);
        Release();
    }
    // A key press with the character it types (null: none), as the input layer reports it.
    void KeyDown(uint32_t key, const char* text = nullptr) {
        PlatformNoteKeyPressed(key);
        if (text != nullptr) {
            PlatformNoteKeyText(text);
        }
        host_.keys.insert(key);
        Send(kGuiKeyDown, static_cast<int32_t>(key));
        if (text != nullptr && text[0] != '\0') {
            Send(kGuiChar, static_cast<uint8_t>(text[0]));
        }
    }
    void KeyUp(uint32_t key) {
        host_.keys.erase(key);
        Send(kGuiKeyUp, static_cast<int32_t>(key));
    }
    void Key(uint32_t key, const char* text = nullptr) {
        KeyDown(key, text);
        KeyUp(key);
    }
    void Send(uint32_t type, int32_t param) {
        root_.DispatchEvent(GuiEvent{type, static_cast<uint32_t>(param)});
    }

    // One frame: the running time moves on, then the root's Update.
    HRESULT Frame(double dt) {
        host_.time += dt;
        return root_.Update(dt);
    }
    HRESULT Frames(int count, double dt) {
        HRESULT result = S_OK;
        for (int i = 0; i < count && SUCCEEDED(result); ++i) {
            result = Frame(dt);
        }
        return result;
    }

private:
    UiTestHost& host_;
    CMirnWnd root_;
};

// Every game UI test starts, and ends, with no focus, capture, key text or skin cache of an
// earlier host, and with the engine's and the game's classes registered.
inline void ResetUiTestState() {
    CMirnWnd::SetFocus(nullptr);
    CMirnWnd::SetCapture(nullptr);
    ResetUiSkinCaches();
    PlatformResetKeyText();
    RegisterEngineGuiClasses();
    RegisterGameUiClasses();
}

// The fixture of the headless tests: a recording host, a root on it and a temporary folder.
class UiKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetUiTestState();
        ASSERT_TRUE(dir_.Ok());
        ASSERT_EQ(host_.Loaded(), S_OK);
    }
    void TearDown() override { ResetUiTestState(); }

    // Renders the root and reads what it drew.
    std::vector<UiOp> Draw() {
        host_.Journal().Clear();
        root_.Root().Render(&host_);
        return ReadUiOps(host_.Journal(), host_);
    }
    // Renders one window and reads what it drew, with its result.
    std::vector<UiOp> Draw(CMirnWnd& window, HRESULT* result) {
        host_.Journal().Clear();
        *result = window.Render(&host_);
        return ReadUiOps(host_.Journal(), host_);
    }

    TempFolder dir_;
    RecordingUiHost host_;
    UiTestRoot root_{host_};
};
