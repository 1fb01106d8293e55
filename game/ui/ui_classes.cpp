/*
 * Runs through the game's window classes and asks each for its class object, only for the
 * registration this brings; the returned objects are not used. There is no table or loop to
 * extend: a new control or dialog that layouts should make by name needs its header included here
 * and its own call in the function. Some headers declare several of the classes, so the includes
 * and the calls do not match one to one.
 */
#include "game/ui/ui_classes.h"

#include "game/ui/btn_choose.h"
#include "game/ui/btn_message_box.h"
#include "game/ui/btn_scroll.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_credits_menu.h"
#include "game/ui/dlg_file_open.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/dlg_lab_choose.h"
#include "game/ui/dlg_level_done.h"
#include "game/ui/dlg_level_property.h"
#include "game/ui/dlg_memo_box.h"
#include "game/ui/dlg_message_box.h"
#include "game/ui/dlg_option_menu.h"
#include "game/ui/dlg_skin_wood.h"
#include "game/ui/dlg_start_level.h"
#include "game/ui/edit_skin_wood.h"
#include "game/ui/list_box_level_choose.h"
#include "game/ui/memo.h"
#include "game/ui/slider.h"
#include "game/ui/static_text.h"
#include "game/ui/wnd_desktop.h"

void RegisterGameUiClasses() {
    CStaticText::GetThisClass();
    CBtnMessageBox::GetThisClass();
    CBtnScroll::GetThisClass();
    CDlgSkinWood::GetThisClass();
    CBtnChoose::GetThisClass();
    CBtnChooseScroll::GetThisClass();
    CEditSkinWood::GetThisClass();
    CEditNumber::GetThisClass();
    CEditString::GetThisClass();
    CListBoxLevelChoose::GetThisClass();
    CSlider::GetThisClass();
    CDlgOptionMenu::GetThisClass();
    CMemo::GetThisClass();
    CDlgMessageBox::GetThisClass();
    CDlgInputBox::GetThisClass();
    CWndDesktop::GetThisClass();
    CDlgChooseLevel::GetThisClass();
    CDlgLabChoose::GetThisClass();
    CDlgStartLevel::GetThisClass();
    CDlgLevelDone::GetThisClass();
    CDlgLevelProperty::GetThisClass();
    CDlgMemoBox::GetThisClass();
    CDlgCreditsMenu::GetThisClass();
    CDlgFileOpen::GetThisClass();
}
