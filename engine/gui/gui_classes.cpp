/*
 * Calls GetThisClass on nine classes and drops the results, because only the side effect of each
 * call matters; a class missing from the list is not registered by this function.
 */
#include "engine/gui/gui_classes.h"

#include "engine/gui/mirn_button.h"
#include "engine/gui/mirn_dlg.h"
#include "engine/gui/mirn_edit.h"
#include "engine/gui/mirn_list_box.h"
#include "engine/gui/mirn_memo_field.h"
#include "engine/gui/mirn_slider.h"
#include "engine/gui/mirn_wnd.h"

void RegisterEngineGuiClasses() {
    CMirnWnd::GetThisClass();
    CMirnButton::GetThisClass();
    CMirnObject::GetThisClass();
    CMirnClass::GetThisClass();
    CMirnListBox::GetThisClass();
    CMirnSlider::GetThisClass();
    CMirnDlg::GetThisClass();
    CMirnEdit::GetThisClass();
    CMirnMemoField::GetThisClass();
}
