#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/ptr_list.h"
#include "engine/gui/mirn_button.h"

// One entry of a choice button: the text it shows (the owner looks it up in the string table
// before adding it, where it wants a translated text) and two data words of the owner's, wide
// enough for a pointer (the options dialog keeps a display-mode record in the second).
struct ChoiceItem {
    CMirnString text;
    uintptr_t data1 = 0;
    uintptr_t data2 = 0;
};

// The choice button: one entry of a list shown in a wooden bar, with an arrow button at each
// end (CBtnChooseScroll, made by OnCreate). The arrows and the Left and Right keys step to the
// previous or next entry without wrapping; every step request, whether the entry changed or not,
// reports GN_CHOICE to the parent with the button's id. A left release on the bar itself reports
// GN_CLICK; Enter does nothing; Tab moves the focus to the parent's next focus stop; a mouse move
// over it takes the focus, and so does any mouse event over an arrow.
//
// The button owns its entries and the two arrows it made (they leave its child list when it is
// destroyed). Without a current entry (an empty list, or a select that matched nothing after a
// refill) GetCurItem gives null, the bar shows no label and the steps change nothing.
class CBtnChoose : public CMirnButton {
    MIRN_DECLARE_CLASS(CBtnChoose)

public:
    CBtnChoose();
    ~CBtnChoose() override;

    // Appends an entry; the current entry stays. Null when memory ran out (nothing added).
    ChoiceItem* AddItem(const CMirnString& text, uintptr_t data1, uintptr_t data2);
    // Destroys every entry; no current entry afterwards.
    void RemoveAllItems();
    // The first entry from the head whose text (whole, case-sensitive; no text counts as empty)
    // or data word equals the value becomes current; when none does, the current entry stays.
    void SelectByText(const CMirnString& text);
    void SelectByData1(uintptr_t value);
    void SelectByData2(uintptr_t value);
    // The current entry, or null.
    ChoiceItem* GetCurItem() const { return m_pCurItem; }
    // Steps to the previous or next entry; nothing at the ends or without a current entry.
    void SelectPrev();
    void SelectNext();
    uint32_t GetItemCount() const { return m_items.GetCount(); }

    // Makes the two arrows from the class registry (none while "CBtnChooseScroll" is not
    // registered): id 1 named by the single byte 0x96 (an en dash) over (L, T, L + 25, B), id 2
    // named "+" over (R - 25, T, R, B), in design units from the rectangle at this moment,
    // appended in that order. The button's last child id stays. A second call replaces them.
    void OnCreate() override;
    // E_FAIL, with nothing drawn, without a UiHost (or device) or while a menu font entry is
    // missing. Draws the shadow box, the bar (25 units high), the current entry's label (not
    // looked up), the glow while focused, then the arrows; stage 0 ends without texture and
    // with blending off.
    HRESULT Render(GuiOwner* app) override;
    void OnMouse(const GuiEvent& event) override;
    void OnKey(const GuiEvent& event) override;
    // From the arrows, whatever the code: id 1 steps back, id 2 on, each then GN_CHOICE.
    void OnNotify(int32_t id, int32_t code) override;

    // The arrows made by OnCreate (null when none), 0 the left one.
    CMirnWnd* GetArrow(int index) const {
        return index == 0 || index == 1 ? m_arrows[index].get() : nullptr;
    }

    static constexpr int32_t kArrowWidth = 25;
    static constexpr char kPrevArrowName[] = "\x96";
    static constexpr char kNextArrowName[] = "+";

private:
    // The first entry from the head for which match holds, or null.
    template <class Match>
    ChoiceItem* FindFirst(const Match& match) const;
    void Step(bool forward);
    void StepAndNotify(bool forward);
    std::unique_ptr<CMirnWnd> MakeArrow(int32_t id, const char* name, int32_t left, int32_t right);

    PtrList m_items{1};
    ChoiceItem* m_pCurItem = nullptr;
    std::unique_ptr<CMirnWnd> m_arrows[2];
};

// An arrow of the choice button: the button behaviour (a left release reports GN_CLICK to the
// choice button, which steps), then every mouse event that reaches it gives the focus to its
// parent, so an arrow never keeps the focus. Draws a blue plate 3 units inside its rectangle and
// its name (not looked up) centred at scale 0.6, in the blend state its parent left.
class CBtnChooseScroll : public CMirnButton {
    MIRN_DECLARE_CLASS(CBtnChooseScroll)

public:
    CBtnChooseScroll() = default;

    // E_FAIL, with nothing drawn, without a UiHost (or device); without a menu font only the
    // plate. Stage 0 ends without texture and with blending off.
    HRESULT Render(GuiOwner* app) override;
    void OnMouse(const GuiEvent& event) override;
};
