/*
 * Shows one choice out of a list and lets the user step through it with two arrow buttons or the
 * left and right keys. Arrow notifications and key presses both end in StepAndNotify, which moves
 * the current item and sends GN_CHOICE to the parent; selection from code moves it silently. The
 * control owns its items and its arrows, while the current item is only a pointer into the list.
 * Adding items selects none, and stepping does nothing until one has been selected, so fill the
 * list first and then select by text or data.
 */
#include "game/ui/btn_choose.h"

#include <new>

#include "game/ui/ui_pieces.h"
#include "platform/input/dik.h"

// MakeArrow finds the second class by its name in text, so renaming CBtnChooseScroll means
// changing that string as well.
MIRN_IMPLEMENT_CLASS(CBtnChoose, CMirnButton)
MIRN_IMPLEMENT_CLASS(CBtnChooseScroll, CMirnButton)

namespace {

// Positions in the ChooseSkin list below; the two must keep the same order, or Render takes the
// wrong texture.
enum ChooseKey : size_t {
    kBorder,
    kBorderMiddle,
    kGlow,
};

// Built on the first call and shared by all controls of this class.
UiSkinCache& ChooseSkin() {
    static UiSkinCache cache{
        {"TEXTURE_GUI_CONTROL_BORDER", UiSkinSource::kGuiGfx},
        {"TEXTURE_GUI_CONTROL_BORDER_MIDDLE_H", UiSkinSource::kGuiGfx},
        {kUiGlowKey, UiSkinSource::kGameGfx},
    };
    return cache;
}

// With a single entry there is no enum; the arrow's Render asks for index 0.
UiSkinCache& ChooseScrollSkin() {
    static UiSkinCache cache{
        {"TEXTURE_GUI_CONTROL_BLUE", UiSkinSource::kGuiGfx},
    };
    return cache;
}

constexpr float kLabelScale = 0.5f;
constexpr float kArrowLabelScale = 0.6f;
// The plate shows the texture's upper-left 39 of 64 texels both ways.
constexpr float kPlateUV = 0.609375f;

}  // namespace

CBtnChoose::CBtnChoose() = default;

CBtnChoose::~CBtnChoose() {
    // The list holds plain pointers, so the items have to be deleted here by hand.
    RemoveAllItems();
    // The arrows go with their unique pointers; each leaves this window's child list.
}

// Returns null when there is no memory for the item or for its place in the list; in the second
// case the unique pointer frees the item. The returned pointer is for use only: the list owns the
// item until RemoveAllItems.
ChoiceItem* CBtnChoose::AddItem(const CMirnString& text, uintptr_t data1, uintptr_t data2) {
    std::unique_ptr<ChoiceItem> item(new (std::nothrow) ChoiceItem);
    if (item == nullptr) {
        return nullptr;
    }
    item->text = text;
    item->data1 = data1;
    item->data2 = data2;
    if (m_items.AddTail(item.get()) == nullptr) {
        return nullptr;
    }
    return item.release();
}

void CBtnChoose::RemoveAllItems() {
    while (!m_items.IsEmpty()) {
        delete static_cast<ChoiceItem*>(m_items.RemoveAt(m_items.GetHeadPosition()));
    }
    // The item it pointed at has just been deleted.
    m_pCurItem = nullptr;
}

// Searches from the head, so among items with equal text or data the earliest added wins. Null
// means no match.
template <class Match>
ChoiceItem* CBtnChoose::FindFirst(const Match& match) const {
    for (PtrListPos pos = m_items.GetHeadPosition(); pos != nullptr;) {
        ChoiceItem* item = m_items.GetNextAs<ChoiceItem>(pos);
        if (match(*item)) {
            return item;
        }
    }
    return nullptr;
}

// Without a match the current item stays: with "Low" current in a list of "Low" and "High", asking
// for "Mid" leaves "Low". The two selections by data follow the same rule.
void CBtnChoose::SelectByText(const CMirnString& text) {
    ChoiceItem* found = FindFirst([&](const ChoiceItem& item) { return item.text == text; });
    m_pCurItem = found != nullptr ? found : m_pCurItem;
}

void CBtnChoose::SelectByData1(uintptr_t value) {
    ChoiceItem* found = FindFirst([&](const ChoiceItem& item) { return item.data1 == value; });
    m_pCurItem = found != nullptr ? found : m_pCurItem;
}

void CBtnChoose::SelectByData2(uintptr_t value) {
    ChoiceItem* found = FindFirst([&](const ChoiceItem& item) { return item.data2 == value; });
    m_pCurItem = found != nullptr ? found : m_pCurItem;
}

// Moves to the neighbour and stops at the ends without wrapping: in A, B, C a step forward from C
// stays on C.
void CBtnChoose::Step(bool forward) {
    if (m_pCurItem == nullptr) {
        return;
    }
    PtrListPos pos = m_items.Find(m_pCurItem);
    if (pos == nullptr) {
        return;
    }
    PtrListPos next = forward ? pos->pNext : pos->pPrev;
    if (next != nullptr) {
        m_pCurItem = PtrList::GetAtAs<ChoiceItem>(next);
    }
}

void CBtnChoose::SelectPrev() {
    Step(false);
}

void CBtnChoose::SelectNext() {
    Step(true);
}

// The parent is told even when Step could not move, so GN_CHOICE does not prove that the item
// changed.
void CBtnChoose::StepAndNotify(bool forward) {
    Step(forward);
    NotifyParent(GN_CHOICE);
}

// Creates the arrow through the class record and gives it this control's owner and vertical
// extent; the caller chooses the id and the horizontal span. Any failure gives null, which
// OnCreate skips.
std::unique_ptr<CMirnWnd> CBtnChoose::MakeArrow(int32_t id, const char* name, int32_t left,
                                                int32_t right) {
    const CMirnClass* record = CMirnClass::FindClass("CBtnChooseScroll");
    if (record == nullptr) {
        return nullptr;
    }
    std::unique_ptr<CMirnObject> object(record->CreateObject());
    CMirnWnd* window = dynamic_cast<CMirnWnd*>(object.get());
    if (window == nullptr) {
        return nullptr;
    }
    // Ownership passes to the window pointer only after the cast has succeeded; until then the
    // first unique pointer deletes the object on return.
    object.release();
    std::unique_ptr<CMirnWnd> arrow(window);
    const GuiRect& rect = GetLayoutRect();
    arrow->SetOwner(GetOwner());
    arrow->SetId(id);
    arrow->SetName(name);
    arrow->SetLayoutRect(left, rect.top, right, rect.bottom);
    arrow->SetScreenRect(left, rect.top, right, rect.bottom);
    return arrow;
}

// Puts an arrow at each end of the control. If the arrow width were 20, a control from 100 to 300
// would get arrows at 100 to 120 and 280 to 300. The child list receives plain pointers, and
// m_arrows remains the owner.
void CBtnChoose::OnCreate() {
    const GuiRect& rect = GetLayoutRect();
    const int32_t lastId = GetLastChildId();
    m_arrows[0] = MakeArrow(1, kPrevArrowName, rect.left, GuiAdd(rect.left, kArrowWidth));
    m_arrows[1] = MakeArrow(2, kNextArrowName, GuiAdd(rect.right, -kArrowWidth), rect.right);
    for (std::unique_ptr<CMirnWnd>& arrow : m_arrows) {
        if (arrow != nullptr) {
            AddChild(arrow.get(), arrow->GetId());
        }
    }
    // Puts the last child id back as it was before the arrows took 1 and 2.
    SetLastChildId(lastId);
}

// Only the press counts, so releasing the key does not step again. Tab hands the focus on through
// the parent.
void CBtnChoose::OnKey(const GuiEvent& event) {
    if (event.type != kGuiKeyDown) {
        return;
    }
    if (event.param == DIK_LEFT) {
        StepAndNotify(false);
    } else if (event.param == DIK_RIGHT) {
        StepAndNotify(true);
    } else if (event.param == DIK_TAB && GetParent() != nullptr) {
        GetParent()->FocusNextChild();
    }
}

// The ids are those OnCreate gave the arrows. The code is ignored, so any notification from an
// arrow counts as a step.
void CBtnChoose::OnNotify(int32_t id, int32_t /*code*/) {
    if (id == 1) {
        StepAndNotify(false);
    } else if (id == 2) {
        StepAndNotify(true);
    }
}

void CBtnChoose::OnMouse(const GuiEvent& event) {
    CMirnButton::OnMouse(event);
    FocusUiOnMouseMove(*this, event);
}

// Fails before drawing anything if the skin or its font is not there. The layers go from back to
// front: field, border, label, focus glow.
HRESULT CBtnChoose::Render(GuiOwner* app) {
    UiSkinCache& skin = ChooseSkin();
    if (!skin.Take(AsUiHost(app)) || !skin.HasFont()) {
        return E_FAIL;
    }
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    const GuiRect& rect = GetLayoutRect();

    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    DrawUiControlField(paint, rect);
    DrawUiControlBorder(paint, {skin.GetTexture(kBorder), skin.GetTexture(kBorderMiddle)}, rect);
    // With nothing selected the control is drawn without text.
    if (m_pCurItem != nullptr) {
        DrawUiCentredLabel(paint, skin, m_pCurItem->text, rect, static_cast<float>(rect.top) + 1,
                           kLabelScale);
    }
    if (IsFocused()) {
        DrawUiFocusGlow(paint, skin.GetTexture(kGlow), rect);
    }
    // Blending and the bound texture are reset before the base window draws.
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    paint.BindTexture(nullptr);
    CMirnWnd::Render(app);
    return S_OK;
}

// Every mouse event on an arrow passes the focus to the control, so the left and right keys keep
// reaching its OnKey.
void CBtnChooseScroll::OnMouse(const GuiEvent& event) {
    CMirnButton::OnMouse(event);
    if (GetParent() != nullptr) {
        SetFocus(GetParent());
    }
}

HRESULT CBtnChooseScroll::Render(GuiOwner* app) {
    UiSkinCache& skin = ChooseScrollSkin();
    if (!skin.Take(AsUiHost(app))) {
        return E_FAIL;
    }
    const UiPainter paint = UiPainter::ForHost(skin.GetDevice(), skin.GetHost());
    const GuiRect& rect = GetLayoutRect();
    const float l = static_cast<float>(rect.left), t = static_cast<float>(rect.top);
    const float w = static_cast<float>(rect.right) - l;
    const float h = static_cast<float>(rect.bottom) - t;
    const Texture* plate = skin.GetTexture(0);
    if (plate != nullptr) {
        paint.BindTexture(plate);
        // Inset by 3 on each side: an arrow from 100 to 120 gets a plate starting at 103 and 14
        // wide. A missing texture drops the plate but not the label.
        paint.Sprite(l + 3, t + 3, w - 6, h - 6, 0, 0, kPlateUV, kPlateUV);
    }
    paint.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // The window's name is also its label, so the name MakeArrow sets is what the user sees.
    DrawUiCentredLabel(paint, skin, GetName(), rect, t - 1, kArrowLabelScale);
    paint.BindTexture(nullptr);
    paint.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    return S_OK;
}
