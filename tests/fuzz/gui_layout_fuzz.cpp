#include <climits>
#include <cstddef>
#include <cstdint>

#include "engine/core/ptr_list.h"
#include "engine/core/value_script.h"
#include "engine/gui/gui_classes.h"
#include "engine/gui/mirn_dlg.h"
#include "game/ui/ui_classes.h"

// A layout text of any content (naming engine or game window classes) builds a dialog, which is
// then scaled, moved and torn down.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    RegisterEngineGuiClasses();
    RegisterGameUiClasses();
    PtrList sections(8);
    if (ValueScript::ParseAll(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size),
                              sections) == S_OK) {
        CMirnDlg dialog;
        dialog.BuildFromSections(sections);
        dialog.SetScale(0.625f, 1.6f);
        dialog.MoveBy(3, -7);
        dialog.MoveBy(INT32_MAX, INT32_MIN);
        dialog.SetScale(1.25f, 0.5f);
        dialog.Show();
        dialog.FocusFirstChild();
        dialog.FocusNextChild();
        dialog.FocusPrevChild();
        dialog.Hide();
    }
    while (!sections.IsEmpty()) {
        delete static_cast<ValueScript*>(sections.RemoveAt(sections.GetHeadPosition()));
    }
    CMirnWnd::SetFocus(nullptr);
    return 0;
}
