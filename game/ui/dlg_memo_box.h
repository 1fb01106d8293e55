#pragma once

#include <cstdint>

#include "engine/core/mirn_string.h"
#include "game/ui/dlg_skin_wood.h"

class CMirnMemoField;
class GfxEntry;
class Mirn3D;
class UiHost;

// What the memo box and the level-property dialog share: a wood-skinned dialog, draggable and
// modal, hidden after construction, around the memo field of its layout (child 2, a
// CMirnMemoField or a class derived from it such as CMemo), with buttons 3 and 4 that scroll it
// one line up or down. The forwarders hand their argument to the memo; without a memo child
// (or with a child of another class) they do nothing and GetMemoText gives the empty text.
//
// Not registered itself: each dialog registers under its own name with the base CDlgSkinWood.
class CDlgMemoHolder : public CDlgSkinWood {
public:
    enum ChildId : int32_t {
        kOk = 1,
        kMemo = 2,
        kScrollUp = 3,
        kScrollDown = 4,
    };

    CDlgMemoHolder();

    void OnCreate() override {}
    // Shows the dialog and focuses its first focusable child; the game sets the text first.
    void OpenDialog() override;
    void CloseDialog() override;

    // The memo set-up the game does once at start-up (menu font, device, line height 20, text
    // scale 0.5 by 0.5 with spacing 0), and the text and whether the player may edit it.
    void SetMemoFont(GfxEntry* font);
    void SetMemoDevice(Mirn3D* device);
    void SetMemoTextScale(float sx, float sy, float spacing);
    void SetMemoLineHeight(int32_t height);
    // Copies the text and lays it out (caret and top line at the start).
    void SetMemoText(const CMirnString& text);
    void SetMemoEditable(uint32_t editable);
    const CMirnString& GetMemoText() const;

    // Child 2 when it is a memo field, else null.
    CMirnMemoField* GetMemo() const;

protected:
    // The host behind the owner; null without one.
    UiHost* Host() const;
    // Buttons 3 and 4; true when id was one of them.
    bool ScrollStep(int32_t id);
};

// The task text of the experiment, read-only (window id 7 under the desktop, layout
// "scripts/gui/memobox.vsc"), at each experiment start and on request. The game sets the text,
// shows the dialog and makes the memo read-only.
//
// Notifications, only with an owner that is a UiHost, on any code without bit 31: 1 hides, 3 and 4
// scroll the memo one line up or down; others nothing.
class CDlgMemoBox : public CDlgMemoHolder {
    MIRN_DECLARE_CLASS(CDlgMemoBox)

public:
    CDlgMemoBox() = default;

    void OnNotify(int32_t id, int32_t code) override;
};
