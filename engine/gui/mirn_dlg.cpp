/*
 * Builds a dialog and its controls from the sections of a layout script. LoadLayout reads the file
 * into a list and hands it to BuildFromSections, which applies the first section to the dialog and
 * tries to turn each further one into a control through the class registry. The dialog's rectangle
 * has to be set before the controls are made, because theirs are offset from it. The sections are
 * freed when loading ends, the controls only in the dialog's destructor.
 */
#include "engine/gui/mirn_dlg.h"

#include <cmath>
#include <memory>

#include "engine/core/proto.h"
#include "engine/core/value_script.h"

MIRN_IMPLEMENT_CLASS(CMirnDlg, CMirnWnd)

namespace {

constexpr char kUnnamed[] = "<unnamed>";
constexpr char kNoFile[] = "<sections>";

// An integer offset added to a truncated value, saturating as well.
int32_t Offset(int32_t base, double value) {
    // The sum is formed in double, so it cannot overflow 32 bits before the outer GuiTrunc.
    // Truncating the value first matters for negatives: base 10 with -0.5 gives 10, while
    // truncating 9.5 would give 9.
    return GuiTrunc(static_cast<double>(base) + GuiTrunc(value));
}

struct LayoutRect {
    float x, y, w, h;
};

LayoutRect ReadRect(ValueScript& section) {
    LayoutRect rect{};
    rect.x = section.GetFloat("RectX", 0.0f);
    rect.y = section.GetFloat("RectY", 0.0f);
    rect.w = section.GetFloat("RectW", 0.0f);
    rect.h = section.GetFloat("RectH", 0.0f);
    return rect;
}

void DeleteSections(PtrList& sections) {
    while (!sections.IsEmpty()) {
        delete static_cast<ValueScript*>(sections.RemoveAt(sections.GetHeadPosition()));
    }
}

}  // namespace

CMirnDlg::CMirnDlg() {
    SetOwner(nullptr);
    SetFlags(kDialogFlags);
}

CMirnDlg::~CMirnDlg() {
    while (!m_ownedControls.IsEmpty()) {
        delete static_cast<CMirnWnd*>(m_ownedControls.RemoveAt(m_ownedControls.GetHeadPosition()));
    }
}

HRESULT CMirnDlg::LoadLayout(const char* fileName) {
    const char* source = fileName != nullptr ? fileName : "";
    PtrList sections(8);
    HRESULT result = ValueScript::LoadAll(source, sections);
    if (SUCCEEDED(result)) {
        // Borrowed for the log lines of the build only, and cleared right after it because the
        // caller's string need not outlive this call.
        m_pLayoutFile = source;
        result = BuildFromSections(sections);
        m_pLayoutFile = nullptr;
    } else {
        EngineLog().Log(kLogError, "CMirnDlg::LoadLayout - %s cannot be read", source);
    }
    // Runs on the failure path too, so sections collected before an error do not leak.
    DeleteSections(sections);
    return result;
}

HRESULT CMirnDlg::BuildFromSections(const PtrList& sections) {
    if (sections.IsEmpty()) {
        EngineLog().Log(kLogError, "CMirnDlg::LoadLayout - %s has no dialog section",
                        m_pLayoutFile != nullptr ? m_pLayoutFile : kNoFile);
        return E_FAIL;
    }
    PtrListPos pos = sections.GetHeadPosition();
    // GetNextAs moves pos on, so the loop below starts at the second section.
    ReadOwnSection(*sections.GetNextAs<ValueScript>(pos));
    while (pos != nullptr) {
        // A control that cannot be made is left out; the others still come.
        CreateControl(*sections.GetNextAs<ValueScript>(pos));
    }
    // Comes after the loop, so an override finds the controls already in place.
    OnCreate();
    return S_OK;
}

HRESULT CMirnDlg::ReadOwnSection(ValueScript& section) {
    const LayoutRect rect = ReadRect(section);
    SetName(section.GetString("Name", kUnnamed));
    // The sums are taken before truncating, so 10.6 + 20.6 ends at 31.
    const int32_t left = GuiTrunc(rect.x);
    const int32_t top = GuiTrunc(rect.y);
    const int32_t right = GuiTrunc(static_cast<double>(rect.x + rect.w));
    const int32_t bottom = GuiTrunc(static_cast<double>(rect.y + rect.h));
    SetLayoutRect(left, top, right, bottom);
    // Both rectangles get the same values; CreateControl relies on this when it offsets controls
    // from the screen rectangle.
    SetScreenRect(left, top, right, bottom);
    return S_OK;
}

HRESULT CMirnDlg::CreateControl(ValueScript& section) {
    if (GetChildren() == nullptr) {
        return E_FAIL;
    }
    const CMirnString& className = section.GetString("Class", "");
    CMirnClass* record = CMirnClass::FindClass(className);
    const char* file = m_pLayoutFile != nullptr ? m_pLayoutFile : kNoFile;
    if (record == nullptr) {
        EngineLog().Log(kLogError, "CMirnDlg::LoadLayout - %s: class \"%s\" is not registered",
                        file, className.GetText());
        return E_FAIL;
    }
    // Only windows may be named: anything else would be used as one.
    if (!record->IsDerivedFrom(CMirnWnd::GetThisClass())) {
        EngineLog().Log(kLogError, "CMirnDlg::LoadLayout - %s: class \"%s\" is no window", file,
                        className.GetText());
        return E_FAIL;
    }
    const float id = section.GetFloat("ID", -1.0f);
    // The negated test also refuses NaN and the -1 of a missing key. The upper bound is 2 to the
    // power 31, the first float the cast to int32_t could not hold.
    if (!(id >= 0.0f) || id >= 2147483648.0f) {
        return E_FAIL;
    }
    // Held by the smart pointer until the dialog's list has taken it, so an early return frees it.
    std::unique_ptr<CMirnWnd> control(static_cast<CMirnWnd*>(record->CreateObject()));
    if (control == nullptr) {
        return E_FAIL;
    }
    const LayoutRect rect = ReadRect(section);
    const CMirnString& name = section.GetString("Name", kUnnamed);

    control->SetId(static_cast<int32_t>(id));
    SetLastChildId(control->GetId());
    control->SetOwner(GetOwner());
    control->SetName(name);
    control->SetParent(this);

    // Relative to the dialog's screen rectangle, which still equals its layout rectangle.
    const GuiRect& dialog = GetScreenRect();
    const int32_t left = Offset(dialog.left, rect.x);
    const int32_t top = Offset(dialog.top, rect.y);
    const int32_t right = Offset(dialog.left, static_cast<double>(rect.x + rect.w));
    const int32_t bottom = Offset(dialog.top, static_cast<double>(rect.y + rect.h));
    control->SetLayoutRect(left, top, right, bottom);
    control->SetScreenRect(left, top, right, bottom);

    // Id, owner, name, parent and rectangles are set by now, so the control can use them in
    // OnCreate; it is not yet among the dialog's children.
    control->OnCreate();

    if (m_ownedControls.AddTail(control.get()) == nullptr) {
        control->SetParent(nullptr);
        return E_FAIL;
    }
    CMirnWnd* made = control.release();
    AddChild(made, made->GetId());
    return S_OK;
}
