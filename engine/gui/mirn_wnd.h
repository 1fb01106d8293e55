#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/gui_owner.h"
#include "engine/core/mirn_mini_input.h"
#include "engine/core/mirn_object.h"
#include "engine/core/mirn_string.h"
#include "engine/core/ptr_list.h"
#include "platform/result.h"

// The GUI's window tree. The application holds a plain root window; under it hang the desktop,
// the dialogs and their controls. Every window keeps a layout rectangle in design units and a
// screen rectangle in pixels (the layout rectangle times the GUI scale, truncated). A window does
// not own its children: whoever made a window deletes it, except that a window closed with
// Close() frees itself.

// Bits of a window's flags word.
enum GuiWindowFlags : uint32_t {
    kGuiDraggable = 1,   // takes the capture on a left press and follows the mouse while held
    kGuiVisible = 2,     // drawn and reachable by the mouse
    kGuiFixedOrder = 4,  // BringChildToFront moves only modal children
    kGuiFocusable = 16,  // a stop of the focus moves
    kGuiModal = 32,      // showing it confines the mouse to its subtree and saves the focus
};

// What a control reports to its parent's OnNotify with its own id.
enum GuiNotifyCode : int32_t {
    GN_ACTIVATE = 0,
    GN_CHOICE = 1,
    GN_PRESS = 3,
    GN_CLICK = 4,
    GN_DOUBLE_CLICK = 5,
    GN_RETURN = 10,
    GN_TEXT_FULL = 11,
    GN_BACK_EMPTY = 12,
    GN_DELETE = 14,
};

// The answer of a message or input box: bit 31 plus the answer's button bit, never a
// GuiNotifyCode (receivers act on codes that are not negative).
inline constexpr int32_t GuiAnswerCode(uint32_t buttonBit) {
    return static_cast<int32_t>(0x80000000u | buttonBit);
}

// Truncation toward zero that stays defined for any value: out-of-range values saturate, and a
// value that is not a number gives 0. Layout files and scales come from outside.
inline int32_t GuiTrunc(double value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// a + b, saturating at the ends of the range.
inline int32_t GuiAdd(int32_t a, int32_t b) {
    return GuiTrunc(static_cast<double>(a) + b);
}

// Left, top, right, bottom; hit tests include all four edges.
struct GuiRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return GuiTrunc(static_cast<double>(right) - left); }
    int32_t Height() const { return GuiTrunc(static_cast<double>(bottom) - top); }
    bool operator==(const GuiRect& o) const = default;
};

class CMirnWnd : public CMirnObject {
    MIRN_DECLARE_CLASS(CMirnWnd)

public:
    CMirnWnd();
    // Empties the child list (the children stay, detached) and leaves the parent's list, so that
    // windows may be destroyed in any order.
    ~CMirnWnd() override;

    // Run by the layout loader on each control right after it is made and on the dialog once
    // all its controls exist.
    virtual void OnCreate() {}
    // Moves the layout rectangle and the whole subtree; the screen rectangles wait for a
    // rescale.
    virtual void MoveBy(int32_t dx, int32_t dy);
    // Updates every child in list order, visible or not; E_FAIL at the first that fails.
    virtual HRESULT Update(double dt);
    // Draws the visible children from the tail to the head (the head ends up on top).
    virtual HRESULT Render(GuiOwner* app);
    // Run by SetScale after the screen rectangle was recomputed, before the children.
    virtual void OnScale(float /*sx*/, float /*sy*/) {}
    virtual void OnMouse(const GuiEvent& /*event*/) {}
    virtual void OnKey(const GuiEvent& /*event*/) {}
    // 2 when (x, y) lies in the screen rectangle, edges included; else 1.
    virtual int32_t HitTest(int32_t x, int32_t y);
    // A child with the given id reports code (a GuiNotifyCode or a box's answer).
    virtual void OnNotify(int32_t /*id*/, int32_t /*code*/) {}

    // Plain setters and getters.
    void SetParent(CMirnWnd* parent) { m_pParent = parent; }
    void SetId(int32_t id) { m_nId = id; }
    void SetName(const CMirnString& name) { m_strName = name; }
    void SetScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetLayoutRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The owner of this window and of its whole subtree.
    void SetOwner(GuiOwner* owner);
    GuiOwner* GetOwner() const { return m_pOwner; }
    int32_t GetId() const { return m_nId; }
    const CMirnString& GetName() const { return m_strName; }
    const GuiRect& GetScreenRect() const { return m_rcScreen; }
    const GuiRect& GetLayoutRect() const { return m_rcLayout; }
    CMirnWnd* GetParent() const { return m_pParent; }
    uint32_t GetFlags() const { return m_nFlags; }
    void SetFlags(uint32_t flags) { m_nFlags = flags; }
    bool HasFlag(uint32_t flag) const { return (m_nFlags & flag) != 0; }
    bool IsVisible() const { return HasFlag(kGuiVisible); }
    int32_t IsModalActive() const { return m_bModalActive; }
    int32_t GetLastChildId() const { return m_nLastChildId; }
    void SetLastChildId(int32_t id) { m_nLastChildId = id; }
    // The child list; null when it could not be made.
    PtrList* GetChildren() const { return m_pChildren.get(); }
    uint32_t GetChildCount() const;

    bool IsFocused() const { return s_focus == this; }
    static void SetFocus(CMirnWnd* window) { s_focus = window; }
    static CMirnWnd* GetFocus() { return s_focus; }
    static void SetCapture(CMirnWnd* window) { s_capture = window; }
    static CMirnWnd* GetCapture() { return s_capture; }
    static int32_t GetModalDepth() { return s_modalDepth; }

    // Tree.
    // Appends child behind its siblings with the given id; the last child id becomes id.
    void AddChild(CMirnWnd* child, int32_t id);
    // The same with a new id: one above both the last child id and every child's id.
    void AddChildAutoId(CMirnWnd* child);
    // The first child from the head with that id, or null.
    CMirnWnd* GetChildById(int32_t id) const;
    void RemoveChildNode(PtrListPos node);
    // Empties the child lists of the whole subtree; the windows are detached, not deleted.
    void DestroyChildren();
    void BringChildToFront(CMirnWnd* child);
    void BringToFront();

    // Screen rectangle = layout rectangle times (sx, sy), truncated toward zero; then OnScale;
    // then the children.
    void SetScale(float sx, float sy);

    // Puts the modal layer (on 1) on this subtree; with upward set, the rest of the tree gets 0.
    void SetModalActive(int32_t on, CMirnWnd* except, int32_t upward);
    // Shows or hides the window with its subtree. A modal window that becomes visible saves the
    // focus, takes the modal layer and comes to the front; when it is hidden again the layer
    // goes back and the focus returns. Showing a visible window or hiding a hidden one leaves
    // depth, layer and focus alone.
    void Show();
    void Hide();
    // Detaches the window and its subtree, gives back the modal layer and the focus as Hide
    // does, and frees the window. Inside a dispatch or update the freeing waits until it
    // returns, so a window may close itself from its own handler. Only for windows made with
    // new; the caller must not use the window afterwards.
    void Close();

    void FocusFirstChild();
    void FocusNextChild();
    void FocusPrevChild();

    // Event dispatch on the root: capture, else focus (keys) or the window under the mouse. A
    // mouse move first tells the root's owner what it points at (OnHover with the name of the
    // window under the mouse, null over none and while a modal window is shown).
    void DispatchEvent(const GuiEvent& event);
    // The deepest visible window under the mouse in this subtree (front-most first), or null.
    CMirnWnd* WindowFromPoint(const GuiEvent& event);
    // Base handling before OnMouse: front, focus, capture and dragging.
    void HandleMouse(const GuiEvent& event);
    // Base handling before OnKey: a key released while Tab is held moves the focus.
    void HandleTabKey(const GuiEvent& event);
    // The characters a key gives with the current keyboard state: 1 with the character in
    // chars[0], 0 for none (2 when the key gives two).
    static int32_t KeyToAscii(uint32_t scanCode, uint8_t chars[2]);

    // Sends code to the parent, when there is one.
    void NotifyParent(int32_t code);

protected:
    // The mouse position of the owner's input; (0, 0) without owner.
    void GetMousePos(int32_t* x, int32_t* y) const;
    // The owner's GUI scale x and y; 1 without owner.
    void GetScale(float* sx, float* sy) const;
    bool IsMouseButtonDown(int32_t button) const;
    // Recomputes the screen rectangle from the layout rectangle.
    void ScaleScreenRect(float sx, float sy);

private:
    friend class GuiDispatchGuard;

    bool IsFocusStop() const { return HasFlag(kGuiVisible) && HasFlag(kGuiFocusable); }
    void ReportHover(const GuiEvent& event);
    // The modal steps of Hide and Close once a shown modal window goes.
    void ReleaseModalLayer();
    void Drag(const GuiEvent& event);

    GuiOwner* m_pOwner = nullptr;
    std::unique_ptr<PtrList> m_pChildren;
    GuiRect m_rcScreen;
    GuiRect m_rcLayout;
    CMirnString m_strName;
    int32_t m_nId = 0;
    CMirnWnd* m_pParent = nullptr;
    PtrListPos m_pNode = nullptr;
    uint32_t m_nFlags = 0;
    int32_t m_bModalActive = 0;
    CMirnWnd* m_pSavedFocus = nullptr;
    int32_t m_nLastChildId = 0;

    static CMirnWnd* s_focus;
    static CMirnWnd* s_capture;
    static int32_t s_modalDepth;
};

// While one exists, windows that close themselves are freed only when the last guard goes.
class GuiDispatchGuard {
public:
    GuiDispatchGuard();
    ~GuiDispatchGuard();
    GuiDispatchGuard(const GuiDispatchGuard&) = delete;
    GuiDispatchGuard& operator=(const GuiDispatchGuard&) = delete;
};
