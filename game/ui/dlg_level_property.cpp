/*
 * Moves an experiment's task text, value and background between a dialog's controls and the host.
 * Opening refills the background choice from a table and selects the given index. After that a
 * turn of the choice goes to the host at once, while text and value wait in their fields until OK
 * reads both and hides the dialog.
 */
#include "game/ui/dlg_level_property.h"

#include <cctype>
#include <climits>
#include <cstdint>

#include "engine/gui/mirn_edit.h"
#include "game/simulation/backgrounds.h"
#include "game/ui/btn_choose.h"
#include "game/ui/ui_host.h"
#include "game/ui/ui_skin.h"

MIRN_IMPLEMENT_CLASS(CDlgLevelProperty, CDlgSkinWood)

static_assert(CDlgLevelProperty::kBackgroundCount == static_cast<int32_t>(kBackgroundKindCount),
              "the choice offers every background kind");

CMirnEdit* CDlgLevelProperty::GetValueEdit() const {
    return dynamic_cast<CMirnEdit*>(GetChildById(kValue));
}

CBtnChoose* CDlgLevelProperty::GetBackgroundChoice() const {
    return dynamic_cast<CBtnChoose*>(GetChildById(kBackground));
}

void CDlgLevelProperty::OpenDialog(int32_t background) {
    FillBackgrounds(Host(), background);
    Show();
    FocusFirstChild();
}

void CDlgLevelProperty::FillBackgrounds(UiHost* host, int32_t background) {
    CBtnChoose* choice = GetBackgroundChoice();
    if (choice == nullptr) {
        return;
    }
    choice->RemoveAllItems();
    for (int32_t i = 0; i < kBackgroundCount; ++i) {
        // The loop index is the first data word, so ChangeBackground can hand it to the host
        // without a search by caption.
        choice->AddItem(LookupUiTableText(host, kBackgroundKinds[i].captionKey),
                        static_cast<uintptr_t>(i), 0);
    }
    // An index outside the table selects no entry.
    choice->SelectByData1(static_cast<uintptr_t>(static_cast<uint32_t>(background)));
}

void CDlgLevelProperty::OnNotify(int32_t id, int32_t code) {
    UiHost* host = Host();
    // Answers of message boxes carry bit 31; they are not this dialog's.
    if (host == nullptr || code < 0 || ScrollStep(id)) {
        return;
    }
    switch (id) {
        case kOk:
            TakeOver(*host);
            break;
        case kBackground:
            ChangeBackground(*host);
            break;
        default:
            break;
    }
}

void CDlgLevelProperty::TakeOver(UiHost& host) {
    host.SetTaskText(GetMemoText());
    host.SetLevelValue(GetNumber());
    CloseDialog();
}

void CDlgLevelProperty::ChangeBackground(UiHost& host) {
    const CBtnChoose* choice = GetBackgroundChoice();
    const ChoiceItem* item = choice != nullptr ? choice->GetCurItem() : nullptr;
    // data1 is unsigned, so this single comparison keeps the index within 0 to 7.
    if (item == nullptr || item->data1 >= static_cast<uintptr_t>(kBackgroundCount)) {
        return;
    }
    host.SetBackground(static_cast<int32_t>(item->data1));
}

void CDlgLevelProperty::SetNumberText(int32_t value) {
    CMirnEdit* edit = GetValueEdit();
    if (edit == nullptr) {
        return;
    }
    CMirnString text;
    text.Format("%d", value);
    edit->SetText(text);
}

int32_t CDlgLevelProperty::GetNumber() const {
    const CMirnEdit* edit = GetValueEdit();
    return edit != nullptr ? ParseNumber(edit->GetText().GetText()) : 0;
}

// Skips blanks, takes one optional sign, then reads digits up to the first other character: "
// -12x" gives 1, then 12, stops at x and returns -12.
int32_t CDlgLevelProperty::ParseNumber(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)) != 0) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    // Accumulated past the limit no further: the digits beyond only keep it clamped.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // The value is at most 2147483648 before each step, so ten times that plus 9 still fits in
        // 64 bits. The negative limit is one larger than the positive one, which lets -2147483648
        // through unchanged.
        if (value > limit) {
            value = limit;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}
