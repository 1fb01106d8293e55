#pragma once

// The game UI test kit, part six: the desktop as the game sets it up at start, with nine hidden
// stand-in dialogs under the ids 1 to 3 and 5 to 10, so that the boxes it receives get 11, 12
// and so on. It keeps the answers it hears before it acts on them.
//
//     UiTestDesktop desk_{root_};       // after the root, so that it goes first
//     void SetUp() override { UiKitTest::SetUp(); desk_.TakeFocus(); }
//     const int32_t id = host_.MessageBox("Sure?", "Quit", &desk.desktop, 6);   // 11

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/ui/dlg_skin_wood.h"
#include "game/ui/wnd_desktop.h"
#include "tests/game/ui/ui_test_kit.h"

// The desktop that keeps every notification it gets; with a journal it also writes them there
// ("heard 11 0x80000010"), so that a test sees them in order with the host's calls.
class UiNoteDesktop : public CWndDesktop {
public:
    void OnNotify(int32_t id, int32_t code) override {
        notes.emplace_back(id, code);
        if (journal != nullptr) {
            char line[48];
            std::snprintf(line, sizeof line, "heard %d 0x%08X", id, static_cast<unsigned>(code));
            journal->push_back(line);
        }
        CWndDesktop::OnNotify(id, code);
    }
    std::vector<std::pair<int32_t, int32_t>> notes;
    std::vector<std::string>* journal = nullptr;
};

class UiTestDesktop {
public:
    static constexpr int32_t kDialogIds[9] = {1, 2, 3, 5, 6, 7, 8, 9, 10};

    explicit UiTestDesktop(UiTestRoot& root) : host_(root.Host()) {
        desktop.SetName("Desktop");
        desktop.SetLayoutRect(0, 0, 1024, 768);
        desktop.SetScreenRect(0, 0, 1024, 768);
        desktop.SetOwner(&host_);
        desktop.Show();
        root.Attach(desktop, 0);
        TakeFocus();
        for (size_t i = 0; i < 9; ++i) {
            dialogs[i].SetOwner(&host_);
            desktop.AddChild(&dialogs[i], kDialogIds[i]);
        }
        root.Rescale();
        host_.desktop = &desktop;
    }
    ~UiTestDesktop() { host_.desktop = nullptr; }
    // The desktop becomes the focus window, as at the end of the start-up (a fixture's SetUp
    // calls it again after the kit's reset).
    void TakeFocus() { CMirnWnd::SetFocus(&desktop); }
    UiTestDesktop(const UiTestDesktop&) = delete;
    UiTestDesktop& operator=(const UiTestDesktop&) = delete;

    // The open box with that id, or null.
    template <class Box>
    Box* BoxOf(int32_t id) const {
        return dynamic_cast<Box*>(desktop.GetChildById(id));
    }

    UiNoteDesktop desktop;
    CDlgSkinWood dialogs[9];

private:
    UiTestHost& host_;
};
