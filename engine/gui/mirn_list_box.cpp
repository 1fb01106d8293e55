/*
 * Keeps a scrolling list of owned items and turns presses and keys into a selection and messages
 * to the parent. Drawing, hit testing and scrolling share the top row index: DrawItems and
 * SelectRowAtMouse both start at that item and place rows through RowRect, so the two agree on
 * where a row lies. Items are heap objects whose pointers sit in m_items, and the selection is a
 * position in that same list, so emptying the list has to clear it too.
 */
#include "engine/gui/mirn_list_box.h"

#include <memory>
#include <new>

#include "platform/input/dik.h"

MIRN_IMPLEMENT_CLASS(CMirnListBox, CMirnWnd)

namespace {

// A static object, because GetItemText returns a reference and needs something that outlives the
// call when there is no item.
const CMirnString& EmptyText() {
    static const CMirnString empty("");
    return empty;
}

}  // namespace

CMirnListBox::CMirnListBox() {
    SetFlags(0);
}

CMirnListBox::~CMirnListBox() {
    ResetContent();
}

PtrListPos CMirnListBox::AddItem(const CMirnString& text, uintptr_t data, uintptr_t data2) {
    std::unique_ptr<CMirnListBoxItem> item(new (std::nothrow) CMirnListBoxItem);
    if (item == nullptr) {
        return nullptr;
    }
    item->text = text;
    if (!item->text.HasText()) {
        item->text = "";
    }
    item->data = data;
    item->data2 = data2;
    // The list takes the bare pointer, so ownership passes to it only once AddTail has succeeded;
    // until then the unique_ptr frees the item on return.
    const PtrListPos position = m_items.AddTail(item.get());
    if (position != nullptr) {
        item.release();
    }
    return position;
}

void CMirnListBox::ResetContent() {
    while (!m_items.IsEmpty()) {
        // The cast gives delete the real type, so the item's text is destroyed with it.
        delete static_cast<CMirnListBoxItem*>(m_items.RemoveAt(m_items.GetHeadPosition()));
    }
    m_nTopRow = 0;
    m_pSelection = nullptr;
}

PtrListPos CMirnListBox::FindItemByData(uintptr_t data) const {
    for (PtrListPos pos = m_items.GetHeadPosition(); pos != nullptr; pos = pos->pNext) {
        if (GetItem(pos)->data == data) {
            return pos;
        }
    }
    return nullptr;
}

CMirnListBoxItem* CMirnListBox::GetItem(PtrListPos position) {
    return position != nullptr ? PtrList::GetAtAs<CMirnListBoxItem>(position) : nullptr;
}

uintptr_t CMirnListBox::GetItemData(PtrListPos position) const {
    return position != nullptr ? GetItem(position)->data : 0;
}

const CMirnString& CMirnListBox::GetItemText(PtrListPos position) const {
    return position != nullptr ? GetItem(position)->text : EmptyText();
}

void CMirnListBox::SelectFirst() {
    if (!m_items.IsEmpty()) {
        m_pSelection = m_items.GetHeadPosition();
    }
}

const char* CMirnListBox::GetCurSelText() const {
    if (m_items.IsEmpty() || m_pSelection == nullptr) {
        return nullptr;
    }
    return GetItem(m_pSelection)->text.GetText();
}

int32_t CMirnListBox::GetFullRows() const {
    if (m_nRowHeight <= 0) {
        return 0;
    }
    const int32_t height = GetScreenRect().Height();
    return height > 0 ? height / m_nRowHeight : 0;
}

GuiRect CMirnListBox::RowRect(int32_t k) const {
    const GuiRect& screen = GetScreenRect();
    // Computed in double so that a large k cannot overflow. With the screen from 100 to 140 and
    // rows of 16, row 2 starts at 132 and its bottom of 148 is cut to 140.
    const double top = static_cast<double>(screen.top) + static_cast<double>(k) * m_nRowHeight;
    GuiRect row{screen.left, GuiTrunc(top), screen.right, GuiTrunc(top + m_nRowHeight)};
    if (row.bottom > screen.bottom) {
        row.bottom = screen.bottom;
    }
    return row;
}

int32_t CMirnListBox::IndexOf(PtrListPos position) const {
    int32_t index = 0;
    for (PtrListPos pos = m_items.GetHeadPosition(); pos != nullptr; pos = pos->pNext, ++index) {
        if (pos == position) {
            return index;
        }
    }
    return -1;
}

int32_t CMirnListBox::Scroll(int32_t down) {
    if (m_nRowHeight <= 0) {
        return 0;
    }
    const int64_t count = m_items.GetCount();
    const int64_t top = m_nTopRow;
    if (down != 0) {
        // Moves while more items remain than fit: with 10 items and 4 full rows the top row stops
        // at 6. The second test keeps it on an existing item when no full row fits.
        if (count - top > GetFullRows() && top + 1 < count) {
            ++m_nTopRow;
            return 1;
        }
        return 0;
    }
    if (m_nTopRow > 0) {
        --m_nTopRow;
        return 1;
    }
    return 0;
}

void CMirnListBox::EnsureVisible() {
    const int32_t index = IndexOf(m_pSelection);
    if (index < 0) {
        return;
    }
    const int64_t rows = GetFullRows();
    const int64_t top = m_nTopRow;
    if (index < top) {
        m_nTopRow = static_cast<uint32_t>(index);
    } else if (index >= top + rows) {
        // Puts the selection in the last full row: index 9 with 4 rows gives top row 6. With no
        // full row the selection itself becomes the top row.
        m_nTopRow = static_cast<uint32_t>(rows > 0 ? index - rows + 1 : index);
    }
}

void CMirnListBox::SortItems(Compare compare) {
    const uint32_t count = m_items.GetCount();
    if (compare == nullptr || count < 2) {
        return;
    }
    std::unique_ptr<CMirnListBoxItem*[]> order(new (std::nothrow) CMirnListBoxItem*[count]);
    if (order == nullptr) {
        return;
    }
    CMirnListBoxItem* const selected = GetItem(m_pSelection);
    uint32_t n = 0;
    for (PtrListPos pos = m_items.GetHeadPosition(); pos != nullptr; pos = pos->pNext) {
        order[n++] = GetItem(pos);
    }
    // Each item goes directly behind the nearest earlier one it sorts after, else to the front.
    for (uint32_t i = 1; i < count; ++i) {
        CMirnListBoxItem* const a = order[i];
        uint32_t j = i;
        // A result of 0 shifts too, so a later item passes its earlier equals and lands in front
        // of them.
        while (j > 0 && compare(a, order[j - 1]) <= 0) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = a;
    }
    n = 0;
    for (PtrListPos pos = m_items.GetHeadPosition(); pos != nullptr; pos = pos->pNext) {
        // The nodes stay in place and just take other item pointers, so a position kept from
        // before the sort may now name another item. That is why the selection is found again by
        // its item pointer.
        pos->item = order[n];
        if (order[n] == selected) {
            m_pSelection = pos;
        }
        ++n;
    }
}

HRESULT CMirnListBox::DrawItems(GuiOwner* app) {
    if (m_nRowHeight <= 0) {
        return S_OK;
    }
    const int32_t bottom = GetScreenRect().bottom;
    PtrListPos pos = m_items.FindIndex(static_cast<int32_t>(m_nTopRow));
    for (int32_t k = 0; pos != nullptr; ++k, pos = pos->pNext) {
        const GuiRect row = RowRect(k);
        // Only rows that fit completely; the clipped one is not drawn.
        if (static_cast<double>(GetScreenRect().top) + static_cast<double>(k + 1) * m_nRowHeight >
            bottom) {
            break;
        }
        if (FAILED(DrawItem(app, GetItem(pos), row, pos == m_pSelection ? 1 : 0))) {
            return E_FAIL;
        }
    }
    return S_OK;
}

void CMirnListBox::SelectRowAtMouse() {
    // Cleared first, so a press that hits no row leaves nothing selected.
    m_pSelection = nullptr;
    if (m_nRowHeight <= 0) {
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    GetMousePos(&x, &y);
    const int32_t bottom = GetScreenRect().bottom;
    PtrListPos pos = m_items.FindIndex(static_cast<int32_t>(m_nTopRow));
    // The full rows and, last, the one cut by the bottom edge.
    for (int32_t k = 0; pos != nullptr; ++k, pos = pos->pNext) {
        const GuiRect row = RowRect(k);
        if (row.top >= bottom) {
            break;
        }
        if (row.left <= x && x < row.right && row.top <= y && y < row.bottom) {
            m_pSelection = pos;
            return;
        }
    }
}

void CMirnListBox::OnMouse(const GuiEvent& event) {
    if (event.param != 0) {
        return;
    }
    if (event.type == kGuiButtonDown) {
        // The selection changes before the report, so a parent that reads it in its handler gets
        // the pressed row.
        SelectRowAtMouse();
        NotifyParent(GN_PRESS);
    } else if (event.type == kGuiDoubleClick) {
        NotifyParent(GN_DOUBLE_CLICK);
    }
}

void CMirnListBox::OnKey(const GuiEvent& event) {
    if (event.type != kGuiKeyDown) {
        return;
    }
    if (event.param == DIK_RETURN) {
        NotifyParent(GN_RETURN);
    } else if (event.param == DIK_DELETE) {
        NotifyParent(GN_DELETE);
    }
}
