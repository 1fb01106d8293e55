#pragma once

#include <cstdint>

#include "game/ui/dlg_list_choice.h"

// The choice of the campaign laboratory (window id 6 under the desktop, layout
// "scripts/gui/labchoose.vsc"). The list (child 3) holds one item per laboratory file, its name
// without extension, data 0; the game fills it (ListLabs), opens the dialog and sets nMode 4.
//
// Notifications, only with an owner that is a UiHost; codes with bit 31 set and unknown ids are
// ignored, button ids act on any code:
//   1 with a selected item: hide, "LabNameGame" := the item's text, LoadGameLab (nMode stays 4,
//     so that the game ignores the next click on the start screen).
//   2: nMode 0, hide.  3 (the list): a double click is 1.  4, 5: scroll up, down.
class CDlgLabChoose : public CDlgListChoice {
    MIRN_DECLARE_CLASS(CDlgLabChoose)

public:
    CDlgLabChoose() = default;

    void OnNotify(int32_t id, int32_t code) override;

private:
    void Choose(UiHost& host);
};
