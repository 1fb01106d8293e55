#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/mirn_string.h"
#include "game/ui/dlg_skin_wood.h"
#include "game/ui/text_block.h"

class CBtnMessageBox;
class UiHost;

// The answer bits: a box's button mask, its buttons' ids and, plus bit 31, its answers.
enum UiAnswerBit : uint32_t {
    kUiAnswerYes = 2,
    kUiAnswerNo = 4,
    kUiAnswerOk = 8,
    kUiAnswerCancel = 16,
    kUiAnswerAll = kUiAnswerYes | kUiAnswerNo | kUiAnswerOk | kUiAnswerCancel,
};

// What the message box and the input box share: a wooden, draggable, modal box (flags 53) that
// shows a word-wrapped text above up to three answer buttons, is adopted by its receiver with
// the next free id, and answers the receiver by closing itself and calling the receiver's
// OnNotify (box id, 0x80000000 + the answer's bit). No box blocks: the code that opened it
// goes on, and the answer comes later.
//
// Layout in design units: the text 400 wide at half size in the menu font, the box 460 wide
// and the text's height plus a fixed part high (110, or 160 with the input box's field), centred
// on the design size; buttons 120 x 30, their tops 60 above the box's bottom, in the order Yes,
// No, OK, Cancel with 20 between them (three at most: Cancel goes when the other three are
// there). The box grows with its text up to 40 units less than the design height; lines beyond
// that are dropped.
//
// The box owns the controls it makes and frees them when it goes; an open box closes itself
// from its own handlers (CMirnWnd::Close), so it is made with new.
class CDlgAnswerBox : public CDlgSkinWood {
public:
    static constexpr float kTextWidth = 400;
    static constexpr float kTextScale = 0.5f;
    static constexpr float kBoxWidth = 460;
    static constexpr float kButtonWidth = 120;
    static constexpr float kButtonHeight = 30;
    static constexpr float kButtonsAboveBottom = 60;
    static constexpr float kTextInset = 30;
    static constexpr float kScreenMargin = 40;
    static constexpr uint32_t kTextColour = 0xFFD1ECE2;
    static constexpr int32_t kMaxButtons = 3;

    ~CDlgAnswerBox() override;

    // The frame and caption, the text, then the children once. E_FAIL without a UiHost or
    // device (the text is then not drawn) or when a child fails to draw. Without a menu font
    // the text is left out.
    HRESULT Render(GuiOwner* app) override;

    const CMirnString& GetText() const { return m_strText; }
    uint32_t GetButtonMask() const { return m_nButtonMask; }
    const TextBlock& GetTextBlock() const { return m_TextBlock; }

protected:
    CDlgAnswerBox();

    // The button names by answer bit: Yes, No, OK, Cancel.
    struct ButtonNames {
        CMirnString yes, no, ok, cancel;
    };

    // Builds the box up to its buttons: checks the arguments, stores text, caption (the box's
    // name) and mask, lays out the text and places box and buttons. E_FAIL, with nothing
    // attached, without text, receiver, answer bits (a mask of none of the four), host or device,
    // or when a button cannot be made. fixedHeight is the box's height besides the text.
    HRESULT Build(const char* text, const char* caption, const CMirnWnd* receiver,
                  uint32_t buttonMask, UiHost* host, float fixedHeight, const ButtonNames& names);
    // The receiver adopts the box with the next id; the box and its children take the GUI scale.
    void Adopt(CMirnWnd* receiver);
    // The buttons' top in design units, not truncated.
    float GetButtonTop() const { return m_fButtonTop; }
    // Closes the box and then tells the parent (box id, 0x80000000 + childId). The box is gone
    // (or waits to be freed) when this returns: nothing of it may be used afterwards.
    void CloseWithAnswer(int32_t childId);
    // True for the four answer bits.
    static bool IsAnswerId(int32_t id);

private:
    // The text's height in design units for the box with that fixed height.
    float TextHeight(const FontMetrics* font, float designHeight, float fixedHeight) const;
    HRESULT MakeButtons(const ButtonNames& names, float left, float right);

    CMirnString m_strText;
    uint32_t m_nButtonMask = 0;
    TextBlock m_TextBlock;
    std::unique_ptr<CBtnMessageBox> m_pButtons[kMaxButtons];
    float m_fButtonTop = 0;
};

// Frees the boxes still open among the receiver's children (they are made by the opening
// functions, and only closing frees them otherwise). A receiver that outlives no open question
// calls it from its destructor.
void DeleteOpenAnswerBoxes(CMirnWnd& receiver);
