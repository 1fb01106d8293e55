#pragma once

#include <cstdint>

#include "engine/gui/mirn_wnd.h"

// One row of a list box: its own copy of the text and two data words of the caller's (wide
// enough for a pointer; the game keeps a record pointer in the first).
struct CMirnListBoxItem {
    CMirnString text;
    uintptr_t data = 0;
    uintptr_t data2 = 0;
};

// The list box: rows of a fixed height from the top row down, a selection set by a left press,
// and reports of presses, double clicks, Enter and Delete. It draws nothing of its own; a
// derived box draws each row in DrawItem and calls DrawItems from its Render.
//
// Items are handed out as positions, which stay valid until the item is removed.
class CMirnListBox : public CMirnWnd {
    MIRN_DECLARE_CLASS(CMirnListBox)

public:
    static constexpr int32_t kDefaultRowHeight = 16;

    // Orders two items: above 0 when the first belongs behind the second.
    using Compare = int32_t (*)(const CMirnListBoxItem* a, const CMirnListBoxItem* b);

    CMirnListBox();
    ~CMirnListBox() override;

    // Appends an item; null when memory ran out (nothing is added then).
    PtrListPos AddItem(const CMirnString& text, uintptr_t data, uintptr_t data2 = 0);
    // Removes every item; top row 0, no selection.
    void ResetContent();
    // The first item whose first data word is data, or null.
    PtrListPos FindItemByData(uintptr_t data) const;
    // The first data word; 0 for a null position.
    uintptr_t GetItemData(PtrListPos position) const;
    // The item's text; the empty text for a null position.
    const CMirnString& GetItemText(PtrListPos position) const;
    static CMirnListBoxItem* GetItem(PtrListPos position);
    uint32_t GetItemCount() const { return m_items.GetCount(); }
    // The i-th item from the first, or null.
    PtrListPos GetItemAt(int32_t index) const { return m_items.FindIndex(index); }

    void SetCurSel(PtrListPos position) { m_pSelection = position; }
    PtrListPos GetCurSel() const { return m_pSelection; }
    void SelectFirst();
    // The selected item's text, or null when nothing is selected.
    const char* GetCurSelText() const;

    uint32_t GetTopIndex() const { return m_nTopRow; }
    void SetTopIndex(uint32_t row) { m_nTopRow = row; }
    int32_t GetRowHeight() const { return m_nRowHeight; }
    void SetRowHeight(int32_t height) { m_nRowHeight = height; }
    // Rows that fit completely into the screen rectangle.
    int32_t GetFullRows() const;

    // One row down (down set) or up; 1 when the top row moved.
    int32_t Scroll(int32_t down);
    // Moves the top row so that the selection is visible.
    void EnsureVisible();
    // Reorders the items by insertion sort; equal items end up in reverse order. The selection
    // keeps its item.
    void SortItems(Compare compare);

    // Draws each row that fits through DrawItem; E_FAIL when a row fails.
    HRESULT DrawItems(GuiOwner* app);
    virtual HRESULT DrawItem(GuiOwner* /*app*/, CMirnListBoxItem* /*item*/, const GuiRect& /*row*/,
                             int32_t /*selected*/) {
        return S_OK;
    }

    void OnMouse(const GuiEvent& event) override;
    void OnKey(const GuiEvent& event) override;

private:
    // The screen rectangle of row k (0 the top row), clipped to the bottom edge.
    GuiRect RowRect(int32_t k) const;
    // The index of the item at position, counted from the first; -1 when it is none of ours.
    int32_t IndexOf(PtrListPos position) const;
    void SelectRowAtMouse();

    uint32_t m_nTopRow = 0;
    PtrListPos m_pSelection = nullptr;
    PtrList m_items{64};
    int32_t m_nRowHeight = kDefaultRowHeight;
};
