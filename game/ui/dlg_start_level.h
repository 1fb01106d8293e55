#pragma once

#include <cstdint>

#include "game/ui/dlg_list_choice.h"

// The choice of an unlocked experiment of the campaign laboratory to start the campaign at
// (window id 2 under the desktop, layout "scripts/gui/startlevel.vsc"). The list (child 3)
// holds one item per unlocked experiment, "%d. %s" (position in the laboratory from 1, name),
// first data word the record; the game fills it (FillStartLevelList) and opens the dialog only
// when it listed any. nMode is not touched.
//
// Notifications, only with an owner that is a UiHost; unknown ids are ignored, button ids act
// on any code:
//   1 with a selected item whose record is not null: hide, StartCampaign with the record's
//     index in the laboratory in use (nothing when the laboratory does not hold it).
//   2: hide.  3 (the list): a double click is 1.  4, 5: scroll up, down.
class CDlgStartLevel : public CDlgListChoice {
    MIRN_DECLARE_CLASS(CDlgStartLevel)

public:
    CDlgStartLevel() = default;

    void OnNotify(int32_t id, int32_t code) override;

private:
    void Start(UiHost& host);
};
