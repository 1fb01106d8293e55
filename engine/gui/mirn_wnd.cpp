/*
 * Runs a tree of GUI windows: it routes input to a target, moves and scales subtrees, and tracks
 * focus, mouse capture and nested modal windows. DispatchEvent picks the target from the capture,
 * the focus or WindowFromPoint, then runs the base handling before the target's own handler. The
 * head of a child list is the front, so hit tests walk from the head and drawing from the tail.
 * Focus, capture and modal depth are static and shared by the whole GUI, so the destructor clears
 * what still points at the dying window. Windows closed during a dispatch or update are queued for
 * the outermost GuiDispatchGuard to free.
 */
#include "engine/gui/mirn_wnd.h"

#include <new>

#include "platform/input/dik.h"
#include "platform/win/keyboard_text.h"

MIRN_IMPLEMENT_CLASS(CMirnWnd, CMirnObject)

CMirnWnd* CMirnWnd::s_focus = nullptr;
CMirnWnd* CMirnWnd::s_capture = nullptr;
// Goes up and down together with the entries of ShownModals. The per-window m_bModalActive flags
// count only while this is above 0.
int32_t CMirnWnd::s_modalDepth = 0;

namespace {

// The modal windows now shown, oldest at the head: the modal layer goes back to the newest one
// still shown when another is hidden.
// Both lists outlive every window, also the application's member windows destroyed at exit,
// so they are built in static storage and never destroyed.
template <int N>
PtrList& LastingList() {
    // Each N instantiates its own storage and pointer, so LastingList<0> and LastingList<1> are
    // two separate lists. The first call builds the list and later calls return the same one.
    alignas(PtrList) static unsigned char storage[sizeof(PtrList)];
    static PtrList* list = new (storage) PtrList(8);
    return *list;
}

PtrList& ShownModals() {
    return LastingList<0>();
}

// Windows closed inside a dispatch or an update, freed when the outermost one returns.
PtrList& ClosedWindows() {
    return LastingList<1>();
}

// The number of guards alive. Close queues a window instead of deleting it while this is above 0.
int32_t g_nDispatchDepth = 0;

void ForgetShownModal(CMirnWnd* window) {
    PtrList& shown = ShownModals();
    const PtrListPos pos = shown.Find(window);
    if (pos != nullptr) {
        shown.RemoveAt(pos);
    }
}

}  // namespace

GuiDispatchGuard::GuiDispatchGuard() {
    ++g_nDispatchDepth;
}

GuiDispatchGuard::~GuiDispatchGuard() {
    // Update opens a guard at each tree level that has a child list, so guards nest. With a depth
    // of 3 the two inner ones just count down, and the step from 1 to 0 frees the queue.
    if (--g_nDispatchDepth > 0) {
        return;
    }
    PtrList& closed = ClosedWindows();
    // A window leaves the queue before its destructor runs and the head is read afresh each turn,
    // so no list position is held across a delete.
    while (!closed.IsEmpty()) {
        delete static_cast<CMirnWnd*>(closed.RemoveAt(closed.GetHeadPosition()));
    }
}

// The allocation does not throw, so m_pChildren may be null. Methods that walk the list must test
// for that and then treat the window as childless.
CMirnWnd::CMirnWnd() : m_pChildren(new (std::nothrow) PtrList(1)) {}

CMirnWnd::~CMirnWnd() {
    if (m_pChildren != nullptr) {
        // The children lose both pointers because their own destructors would otherwise unlink a
        // node from a list that no longer exists.
        for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
            CMirnWnd* child = m_pChildren->GetNextAs<CMirnWnd>(pos);
            child->m_pParent = nullptr;
            child->m_pNode = nullptr;
        }
        m_pChildren->RemoveAll();
    }
    if (m_pParent != nullptr && m_pNode != nullptr) {
        m_pParent->RemoveChildNode(m_pNode);
    }
    // Nothing may keep pointing here once the window is gone.
    if (s_focus == this) {
        s_focus = nullptr;
    }
    if (s_capture == this) {
        s_capture = nullptr;
    }
    PtrList& shown = ShownModals();
    // A modal window still shown may hold this one as the focus to restore. Left in place,
    // ReleaseModalLayer would later copy a dangling pointer into s_focus.
    for (PtrListPos pos = shown.GetHeadPosition(); pos != nullptr;) {
        CMirnWnd* modal = shown.GetNextAs<CMirnWnd>(pos);
        if (modal->m_pSavedFocus == this) {
            modal->m_pSavedFocus = nullptr;
        }
    }
    // This applies to a modal window deleted while still shown. After Hide or Close the list no
    // longer holds it, so the depth is not lowered twice.
    if (shown.Find(this) != nullptr) {
        ForgetShownModal(this);
        if (s_modalDepth > 0) {
            --s_modalDepth;
        }
    }
}

// Every edge saturates on its own. The screen rectangles stay stale until SetScale runs, which is
// why Drag calls both.
void CMirnWnd::MoveBy(int32_t dx, int32_t dy) {
    m_rcLayout.left = GuiAdd(m_rcLayout.left, dx);
    m_rcLayout.right = GuiAdd(m_rcLayout.right, dx);
    m_rcLayout.top = GuiAdd(m_rcLayout.top, dy);
    m_rcLayout.bottom = GuiAdd(m_rcLayout.bottom, dy);
    if (m_pChildren == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
        m_pChildren->GetNextAs<CMirnWnd>(pos)->MoveBy(dx, dy);
    }
}

HRESULT CMirnWnd::Update(double dt) {
    if (m_pChildren == nullptr) {
        return S_OK;
    }
    GuiDispatchGuard guard;
    // GetNextAs moves pos on before the child's Update runs, so a child may close itself there:
    // its node goes, but pos is already past it and the guard delays the freeing.
    for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
        if (FAILED(m_pChildren->GetNextAs<CMirnWnd>(pos)->Update(dt))) {
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT CMirnWnd::Render(GuiOwner* app) {
    if (m_pChildren == nullptr) {
        return S_OK;
    }
    // A hidden child is skipped with its whole subtree. Unlike in Update, a child's result is not
    // passed on.
    for (PtrListPos pos = m_pChildren->GetTailPosition(); pos != nullptr;) {
        CMirnWnd* child = m_pChildren->GetPrevAs<CMirnWnd>(pos);
        if (child->IsVisible()) {
            child->Render(app);
        }
    }
    return S_OK;
}

int32_t CMirnWnd::HitTest(int32_t x, int32_t y) {
    const bool inside = m_rcScreen.left <= x && x <= m_rcScreen.right && m_rcScreen.top <= y &&
                        y <= m_rcScreen.bottom;
    return inside ? 2 : 1;
}

void CMirnWnd::SetScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_rcScreen = GuiRect{left, top, right, bottom};
}

void CMirnWnd::SetLayoutRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    m_rcLayout = GuiRect{left, top, right, bottom};
}

// AddChild does not pass the owner down, so a subtree attached after this call needs a SetOwner of
// its own.
void CMirnWnd::SetOwner(GuiOwner* owner) {
    m_pOwner = owner;
    if (m_pChildren == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
        m_pChildren->GetNextAs<CMirnWnd>(pos)->SetOwner(owner);
    }
}

uint32_t CMirnWnd::GetChildCount() const {
    return m_pChildren != nullptr ? m_pChildren->GetCount() : 0;
}

void CMirnWnd::AddChild(CMirnWnd* child, int32_t id) {
    if (child == nullptr || m_pChildren == nullptr) {
        return;
    }
    // The child must not still be in another parent's list: m_pNode is overwritten here, and the
    // old node could then no longer be removed through it.
    child->m_pParent = this;
    child->m_nId = id;
    child->m_pNode = m_pChildren->AddTail(child);
    m_nLastChildId = id;
}

void CMirnWnd::AddChildAutoId(CMirnWnd* child) {
    // With a last child id of 5 and children 3 and 9, the new child gets 10. Children are checked
    // too because SetId and SetLastChildId can change either side independently.
    int32_t largest = m_nLastChildId;
    if (m_pChildren != nullptr) {
        for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
            const int32_t id = m_pChildren->GetNextAs<CMirnWnd>(pos)->m_nId;
            largest = id > largest ? id : largest;
        }
    }
    AddChild(child, largest + 1);
}

CMirnWnd* CMirnWnd::GetChildById(int32_t id) const {
    if (m_pChildren == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
        CMirnWnd* child = m_pChildren->GetNextAs<CMirnWnd>(pos);
        if (child->m_nId == id) {
            return child;
        }
    }
    return nullptr;
}

void CMirnWnd::RemoveChildNode(PtrListPos node) {
    if (node == nullptr || m_pChildren == nullptr || m_pChildren->IsEmpty()) {
        return;
    }
    m_pChildren->RemoveAt(node);
}

void CMirnWnd::DestroyChildren() {
    if (m_pChildren == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
        CMirnWnd* child = m_pChildren->GetNextAs<CMirnWnd>(pos);
        child->DestroyChildren();
        child->m_pParent = nullptr;
        child->m_pNode = nullptr;
    }
    m_pChildren->RemoveAll();
}

void CMirnWnd::BringChildToFront(CMirnWnd* child) {
    if (child == nullptr || m_pChildren == nullptr) {
        return;
    }
    if (HasFlag(kGuiFixedOrder) && !child->HasFlag(kGuiModal)) {
        return;
    }
    const PtrListPos pos = m_pChildren->Find(child);
    if (pos == nullptr || pos == m_pChildren->GetHeadPosition()) {
        return;
    }
    m_pChildren->RemoveAt(pos);
    // Removing the old node invalidated m_pNode. It must be set to the new one, as Close and the
    // destructor unlink through it.
    child->m_pNode = m_pChildren->AddHead(child);
}

void CMirnWnd::BringToFront() {
    // Raises the window among its siblings, then its parent among the parent's siblings, and so on
    // up to the root, so the whole branch comes forward.
    for (CMirnWnd* window = this; window->m_pParent != nullptr; window = window->m_pParent) {
        window->m_pParent->BringChildToFront(window);
    }
}

// Edges are truncated singly, not position and width, so an edge two windows share in layout stays
// shared on screen. For example, 101 at scale 1.5 gives 151.5 and becomes 151.
void CMirnWnd::ScaleScreenRect(float sx, float sy) {
    // The products are taken in float, as the scale is one.
    m_rcScreen.left = GuiTrunc(static_cast<float>(m_rcLayout.left) * sx);
    m_rcScreen.top = GuiTrunc(static_cast<float>(m_rcLayout.top) * sy);
    m_rcScreen.right = GuiTrunc(static_cast<float>(m_rcLayout.right) * sx);
    m_rcScreen.bottom = GuiTrunc(static_cast<float>(m_rcLayout.bottom) * sy);
}

void CMirnWnd::SetScale(float sx, float sy) {
    ScaleScreenRect(sx, sy);
    OnScale(sx, sy);
    if (m_pChildren == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
        m_pChildren->GetNextAs<CMirnWnd>(pos)->SetScale(sx, sy);
    }
}

void CMirnWnd::SetModalActive(int32_t on, CMirnWnd* except, int32_t upward) {
    m_bModalActive = on;
    // The parent is called with 0 and with this window as the exception, so it clears itself and
    // the sibling subtrees, then does the same one level up. For root, A and B, activating A with
    // upward set leaves A's subtree at 1 and both root and B at 0.
    if (upward != 0 && m_pParent != nullptr) {
        m_pParent->SetModalActive(0, this, 1);
    }
    if (m_pChildren == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
        CMirnWnd* child = m_pChildren->GetNextAs<CMirnWnd>(pos);
        if (child != except) {
            child->SetModalActive(on, nullptr, 0);
        }
    }
}

void CMirnWnd::Show() {
    const bool wasVisible = IsVisible();
    m_nFlags |= kGuiVisible;
    if (m_pChildren != nullptr) {
        // Children go first, so a modal child that becomes visible is recorded before this window,
        // which then counts as the newer one.
        for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
            m_pChildren->GetNextAs<CMirnWnd>(pos)->Show();
        }
    }
    if (!HasFlag(kGuiModal) || wasVisible) {
        return;
    }
    // The focus is only saved here, not moved; ReleaseModalLayer puts it back.
    m_pSavedFocus = s_focus;
    ++s_modalDepth;
    ShownModals().AddTail(this);
    if (m_pParent != nullptr) {
        m_pParent->BringChildToFront(this);
    }
    SetModalActive(1, nullptr, 1);
}

void CMirnWnd::Hide() {
    const bool wasVisible = IsVisible();
    m_nFlags &= ~static_cast<uint32_t>(kGuiVisible);
    if (m_pChildren != nullptr) {
        for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
            m_pChildren->GetNextAs<CMirnWnd>(pos)->Hide();
        }
    }
    // The visibility from before the flag was cleared decides, so a second Hide does not lower the
    // depth again.
    if (HasFlag(kGuiModal) && wasVisible) {
        ReleaseModalLayer();
    }
}

void CMirnWnd::ReleaseModalLayer() {
    // The window must leave the list before the tail is read, or it would hand the layer back to
    // itself. If A and then B are shown and B goes, the depth falls from 2 to 1, the tail is A,
    // and A's subtree gets 1 while the rest of the tree gets 0. At depth 0 the flags may stay as
    // they are, since WindowFromPoint then ignores them.
    ForgetShownModal(this);
    if (s_modalDepth > 0) {
        --s_modalDepth;
    }
    if (s_modalDepth > 0) {
        // The layer goes to the newest modal window still shown; the parent's subtree only
        // when none is left on record.
        void* const* newest = ShownModals().GetTail();
        if (newest != nullptr) {
            static_cast<CMirnWnd*>(*newest)->SetModalActive(1, nullptr, 1);
        } else if (m_pParent != nullptr) {
            m_pParent->SetModalActive(1, nullptr, 1);
        } else {
            SetModalActive(0, nullptr, 1);
        }
    }
    s_focus = m_pSavedFocus;
}

void CMirnWnd::Close() {
    // Read before anything is taken apart, as the layer is released only after the window has left
    // its parent.
    const bool releaseLayer = HasFlag(kGuiModal) && IsVisible();
    DestroyChildren();
    if (m_pParent != nullptr) {
        m_pParent->RemoveChildNode(m_pNode);
        m_pParent = nullptr;
        m_pNode = nullptr;
    }
    if (releaseLayer) {
        ReleaseModalLayer();
    }
    // Cleared at once and not left to the destructor, which may run much later: a queued window
    // must receive no further captured events.
    if (s_capture == this) {
        s_capture = nullptr;
    }
    if (g_nDispatchDepth > 0 && ClosedWindows().AddTail(this) != nullptr) {
        return;
    }
    delete this;
}

void CMirnWnd::FocusFirstChild() {
    if (m_pChildren == nullptr || m_pChildren->IsEmpty()) {
        return;
    }
    // Focus is dropped first, so it ends as null when no child is a stop. An empty list returns
    // earlier and leaves the focus alone.
    s_focus = nullptr;
    for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
        CMirnWnd* child = m_pChildren->GetNextAs<CMirnWnd>(pos);
        if (child->IsFocusStop()) {
            s_focus = child;
            return;
        }
    }
}

void CMirnWnd::FocusNextChild() {
    if (m_pChildren == nullptr || m_pChildren->GetCount() < 2) {
        return;
    }
    if (s_focus == nullptr) {
        FocusFirstChild();
        return;
    }
    PtrListPos pos = m_pChildren->Find(s_focus);
    // The focus lies outside this window's direct children. It is cleared, and the next call
    // starts at the first stop.
    if (pos == nullptr) {
        s_focus = nullptr;
        return;
    }
    // Steps over the focused child itself, so the search begins with the one behind it.
    m_pChildren->GetNext(pos);
    while (pos != nullptr) {
        CMirnWnd* child = m_pChildren->GetNextAs<CMirnWnd>(pos);
        if (child->IsFocusStop()) {
            s_focus = child;
            return;
        }
    }
    // Past the tail the search wraps to the head. If the focused child is the single stop, it gets
    // the focus again.
    FocusFirstChild();
}

void CMirnWnd::FocusPrevChild() {
    if (m_pChildren == nullptr || m_pChildren->GetCount() < 2) {
        return;
    }
    if (s_focus == nullptr) {
        FocusFirstChild();
        return;
    }
    PtrListPos pos = m_pChildren->Find(s_focus);
    if (pos == nullptr) {
        s_focus = nullptr;
        return;
    }
    m_pChildren->GetPrev(pos);
    // From the one before the focus toward the head, then wrapping from the tail.
    for (int pass = 0; pass < 2; ++pass) {
        while (pos != nullptr) {
            CMirnWnd* child = m_pChildren->GetPrevAs<CMirnWnd>(pos);
            if (child->IsFocusStop()) {
                s_focus = child;
                return;
            }
        }
        pos = m_pChildren->GetTailPosition();
    }
    // Reached when the second pass, which covers the whole list, met no stop.
    s_focus = nullptr;
}

void CMirnWnd::NotifyParent(int32_t code) {
    if (m_pParent != nullptr) {
        m_pParent->OnNotify(m_nId, code);
    }
}

void CMirnWnd::GetMousePos(int32_t* x, int32_t* y) const {
    *x = 0;
    *y = 0;
    if (m_pOwner != nullptr) {
        m_pOwner->GetGuiMousePos(x, y);
    }
}

void CMirnWnd::GetScale(float* sx, float* sy) const {
    *sx = 1.0f;
    *sy = 1.0f;
    if (m_pOwner != nullptr) {
        float scale[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        m_pOwner->GetGuiScale(scale);
        *sx = scale[2];
        *sy = scale[3];
    }
}

bool CMirnWnd::IsMouseButtonDown(int32_t button) const {
    return m_pOwner != nullptr && m_pOwner->IsGuiMouseButtonDown(button);
}

void CMirnWnd::DispatchEvent(const GuiEvent& event) {
    GuiDispatchGuard guard;
    // Relies on the order of the event types: key events must be numbered up to kGuiChar and mouse
    // events above it.
    const bool isKey = event.type <= kGuiChar;
    if (event.type == kGuiMouseMoveX || event.type == kGuiMouseMoveY) {
        ReportHover(event);
    }
    // A capture takes keys as well as mouse events, so while a drag runs the focused window gets
    // none.
    CMirnWnd* target = s_capture;
    if (target == nullptr) {
        target = isKey ? s_focus : WindowFromPoint(event);
    }
    if (target == nullptr) {
        return;
    }
    if (isKey) {
        target->HandleTabKey(event);
        target->OnKey(event);
    } else {
        // The guard above keeps the target allocated through both calls, even if it closes itself
        // in one of them.
        target->HandleMouse(event);
        target->OnMouse(event);
    }
}

void CMirnWnd::ReportHover(const GuiEvent& event) {
    if (m_pOwner == nullptr) {
        return;
    }
    // Nothing is pointed at while a modal window is shown.
    const CMirnWnd* under = s_modalDepth > 0 ? nullptr : WindowFromPoint(event);
    m_pOwner->OnHover(under != nullptr ? under->m_strName.GetText() : nullptr);
}

CMirnWnd* CMirnWnd::WindowFromPoint(const GuiEvent& event) {
    // Children are asked before this window's own tests. A modal window is thus found although its
    // ancestors have m_bModalActive at 0, and a child is found even where it sticks out of its
    // parent.
    if (m_pChildren != nullptr) {
        for (PtrListPos pos = m_pChildren->GetHeadPosition(); pos != nullptr;) {
            CMirnWnd* hit = m_pChildren->GetNextAs<CMirnWnd>(pos)->WindowFromPoint(event);
            if (hit != nullptr) {
                return hit;
            }
        }
    }
    if (s_modalDepth > 0 && m_bModalActive == 0) {
        return nullptr;
    }
    if (!IsVisible()) {
        return nullptr;
    }
    int32_t x = 0;
    int32_t y = 0;
    // The position comes from the owner, not from the event, so it is the mouse's place at the
    // time of the call.
    GetMousePos(&x, &y);
    return HitTest(x, y) == 1 ? nullptr : this;
}

void CMirnWnd::HandleMouse(const GuiEvent& event) {
    const bool leftPress = event.type == kGuiButtonDown && event.param == 0;
    if (leftPress) {
        BringToFront();
        s_focus = this;
    }
    // Windows without the flag stop here, so a control that captures the mouse by itself must also
    // release it by itself.
    if (!HasFlag(kGuiDraggable)) {
        return;
    }
    if (leftPress) {
        s_capture = this;
    } else if (event.type == kGuiButtonUp && event.param == 0) {
        s_capture = nullptr;
    } else if (event.type == kGuiMouseMoveX || event.type == kGuiMouseMoveY) {
        Drag(event);
    }
}

void CMirnWnd::Drag(const GuiEvent& event) {
    if (s_capture != this || !IsMouseButtonDown(0)) {
        return;
    }
    float sx = 1.0f;
    float sy = 1.0f;
    GetScale(&sx, &sy);
    const bool alongX = event.type == kGuiMouseMoveX;
    const float scale = alongX ? sx : sy;
    // A scale of zero (no device yet) would make the step infinite.
    if (!(scale > 0.0f)) {
        return;
    }
    if (m_pOwner != nullptr && m_pOwner->AllowWindowDrag() == 0) {
        return;
    }
    // The parameter holds a signed step, so the cast to int32_t keeps moves to the left or up
    // negative. A step of -10 pixels at scale 2 becomes -5 design units; 3 pixels give 1.5 and so
    // 1.
    const float movement = static_cast<float>(static_cast<int32_t>(event.param));
    const int32_t units = GuiTrunc(movement / scale);
    MoveBy(alongX ? units : 0, alongX ? 0 : units);
    SetScale(sx, sy);
}

// The parent moves the focus because the stops are this window's siblings. DispatchEvent has
// already fixed its target, so OnKey for the same release still goes to this window.
void CMirnWnd::HandleTabKey(const GuiEvent& event) {
    if (event.type != kGuiKeyUp || m_pOwner == nullptr || !m_pOwner->IsGuiKeyDown(DIK_TAB)) {
        return;
    }
    if (m_pParent != nullptr) {
        m_pParent->FocusNextChild();
    }
}

int32_t CMirnWnd::KeyToAscii(uint32_t scanCode, uint8_t chars[2]) {
    return PlatformKeyToChars(scanCode, chars);
}
