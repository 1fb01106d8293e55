/*
 * Turns the selected list item into a campaign start. OnNotify offers each notification to
 * SharedStep first and handles the choose and close buttons only when that returns false.
 */
#include "game/ui/dlg_start_level.h"

#include "engine/core/lab_archive.h"
#include "game/ui/ui_host.h"

MIRN_IMPLEMENT_CLASS(CDlgStartLevel, CDlgSkinWood)

void CDlgStartLevel::OnNotify(int32_t id, int32_t code) {
    UiHost* host = Host();
    if (host == nullptr || SharedStep(id, code)) {
        return;
    }
    switch (id) {
        case kChoose:
            Start(*host);
            break;
        case kClose:
            CloseDialog();
            break;
        default:
            break;
    }
}

void CDlgStartLevel::Start(UiHost& host) {
    const ExperimentRecord* record = SelectedRecord();
    const LabArchive* lab = host.GetLab();
    if (record == nullptr || lab == nullptr) {
        return;
    }
    // A record the laboratory no longer holds would start the campaign at no experiment.
    const int32_t index = lab->IndexOf(record);
    if (index < 0) {
        return;
    }
    // Reached only once the index is valid, so a refused start leaves the dialog open.
    CloseDialog();
    host.StartCampaign(index);
}
