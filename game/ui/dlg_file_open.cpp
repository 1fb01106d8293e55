/*
 * Browses drives and folders and turns a picked or typed name into a program path. The central
 * state is m_strFolder: Open and EnterFolder set it first, then refresh the path line and the list
 * from it, and empty means the drive list. OnNotify sends list events to OnDoubleClick, which
 * changes folder or chooses a file, and to OnPress, which fills the name field that confirm reads.
 * Both ways of choosing end in Choose. The filter is read while a folder is being listed, so
 * SetExtension has to come before Open to affect its list.
 */
#include "game/ui/dlg_file_open.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/mirn_edit.h"
#include "engine/gui/mirn_list_box.h"
#include "game/ui/static_text.h"
#include "platform/win/drives.h"
#include "platform/win/file_search.h"
#include "platform/win/paths.h"

MIRN_IMPLEMENT_CLASS(CDlgFileOpen, CDlgSkinWood)

namespace {

// Must equal what ListFolder makes of a ".." entry by putting it in brackets, because
// OnDoubleClick knows the way up by this text alone.
constexpr const char* kParentItem = "[..]";
// The longest drive label shown.
constexpr size_t kMaxLabel = 255;
constexpr uint32_t kNotifyBit = 0x80000000u;

// Leaves bytes above 127 alone, so accented Windows-1252 letters compare by their byte value
// whatever the locale.
unsigned char AsciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// strcasecmp in the C locale: ASCII letters folded, bytes compared unsigned.
int32_t CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int32_t ca = AsciiLower(static_cast<unsigned char>(*a));
        const int32_t cb = AsciiLower(static_cast<unsigned char>(*b));
        // The zero check ends equal strings. A shorter string needs no case of its own: "ab"
        // against "abc" gives 0 - 99, which sorts it first.
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
}

const char* TextOf(const CMirnString& text) {
    return text.GetText() != nullptr ? text.GetText() : "";
}

// The view points into the string's own buffer, so it must not be used after that string changes.
std::string_view ViewOf(const CMirnString& text) {
    return std::string_view(TextOf(text), text.GetLength());
}

// One item waiting to be added to the list.
struct PendingItem {
    std::string text;
    uintptr_t kind;
};

// The item text a search entry becomes under the filter; false when the entry is left out.
bool FileItemText(const std::string& name, std::string_view filter, std::string* text) {
    if (filter.empty()) {
        *text = name;
        return true;
    }
    // The last dot counts: under "pwe", "a.b.pwe" is shown as "a.b", while "a.pwe.txt" and a name
    // without a dot are left out.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos ||
        !Cp1252EqualNoCase(std::string_view(name).substr(dot + 1), filter)) {
        return false;
    }
    *text = name.substr(0, dot);
    return true;
}

// A name that confirm may add to the folder: no separator, no drive colon, not "." or "..".
bool IsPlainName(std::string_view name) {
    return name.find_first_of("/\\:") == std::string_view::npos && name != "." && name != "..";
}

// Whether the program path names an existing folder: a bare root of a known drive, or a folder
// whose last part the search of the path itself finds as a directory.
bool IsExistingFolder(std::string_view folder) {
    // A bare root has no directory entry that a search could find, so the drive type decides
    // instead.
    if (folder.size() == 2 && folder[1] == ':') {
        return PlatformGetDriveType(std::string(folder).c_str()) != DRIVE_NO_ROOT_DIR;
    }
    const size_t slash = folder.find_last_of("/\\");
    const std::string_view last =
        slash == std::string_view::npos ? folder : folder.substr(slash + 1);
    // A path ending in a separator has no last part to look for and counts as not existing.
    if (last.empty()) {
        return false;
    }
    PlatformFileSearch search;
    PlatformFindData data;
    bool found = false;
    for (bool more = search.First(folder, &data); more && !found; more = search.Next(&data)) {
        found =
            (data.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && Cp1252EqualNoCase(data.name, last);
    }
    search.Close();
    return found;
}

// Keep this order the same as in CompareItems. Names that differ only in case count as equal, and
// the stable sort then leaves them in search order.
bool IsKindLess(const PendingItem& a, const PendingItem& b) {
    if (a.kind != b.kind) {
        return a.kind < b.kind;
    }
    return CompareNoCase(a.text.c_str(), b.text.c_str()) < 0;
}

}  // namespace

CDlgFileOpen::CDlgFileOpen() {
    SetFlags((GetFlags() | kGuiDraggable | kGuiModal) & ~static_cast<uint32_t>(kGuiVisible));
}

void CDlgFileOpen::SetExtension(const char* extension) {
    m_strExtension = extension != nullptr ? extension : "";
}

void CDlgFileOpen::Open(const char* caption, const char* confirmLabel, const char* folder,
                        const char* defaultName) {
    if (caption != nullptr) {
        SetName(caption);
    }
    CMirnWnd* confirm = GetChildById(kConfirm);
    if (confirm != nullptr) {
        confirm->SetName(confirmLabel != nullptr ? confirmLabel : "");
    }
    // An unusable start folder is not an error: the folder becomes empty, and the list and path
    // line below follow it to the drive list.
    const bool found = folder != nullptr && IsExistingFolder(folder);
    m_strFolder = found ? folder : "";
    ListFiles(TextOf(m_strFolder));
    SetPathLine(found ? (std::string(folder) + "/").c_str() : "");
    CMirnEdit* name = NameField();
    if (name != nullptr) {
        name->SetText(defaultName != nullptr ? defaultName : "");
    }
    Show();
}

CMirnListBox* CDlgFileOpen::List() const {
    return dynamic_cast<CMirnListBox*>(GetChildById(kList));
}

CMirnEdit* CDlgFileOpen::NameField() const {
    return dynamic_cast<CMirnEdit*>(GetChildById(kNameField));
}

void CDlgFileOpen::SetPathLine(const char* text) {
    CMirnWnd* line = GetChildById(kPathLine);
    if (line == nullptr) {
        return;
    }
    // A folder named like a string-table key ("Music") must show as it is.
    CStaticText* label = dynamic_cast<CStaticText*>(line);
    if (label != nullptr) {
        label->SetLiteral(true);
    }
    line->SetName(text);
}

void CDlgFileOpen::ListFiles(const char* folder) {
    CMirnListBox* list = List();
    if (list == nullptr) {
        return;
    }
    // Old items go first, since both fill methods only append.
    list->ResetContent();
    if (folder == nullptr || *folder == '\0') {
        ListDrives(*list);
    } else {
        ListFolder(*list, folder);
    }
    list->SelectFirst();
}

void CDlgFileOpen::ListDrives(CMirnListBox& list) {
    const uint32_t mask = PlatformGetLogicalDrives();
    for (int32_t bit = 0; bit < 26; ++bit) {
        if ((mask & (1u << bit)) == 0) {
            continue;
        }
        // Bit 0 of the mask is drive A, so bit 3 gives 'D' and the root "D:/".
        const char letter = static_cast<char>('A' + bit);
        const std::string root = std::string(1, letter) + ":/";
        if (PlatformGetDriveType(root.c_str()) != DRIVE_FIXED) {
            continue;
        }
        std::string label;
        if (!PlatformGetVolumeLabel(root.c_str(), &label)) {
            label.clear();
        }
        label.resize(std::min(label.size(), kMaxLabel));
        std::string text = label.empty() ? std::string() : label + " ";
        // OnDoubleClick reads the drive letter back from the third place from the end, so the text
        // must keep ending in "(D:)", whatever label precedes it.
        text += std::string("(") + letter + ":)";
        list.AddItem(text.c_str(), kDriveItem);
    }
}

void CDlgFileOpen::ListFolder(CMirnListBox& list, const char* folder) {
    const std::string_view filter = ViewOf(m_strExtension);
    std::vector<PendingItem> items;
    PlatformFileSearch search;
    PlatformFindData data;
    bool searched = false;
    bool hasParent = false;
    for (bool more = search.First(std::string(folder) + "/*.*", &data); more;
         more = search.Next(&data)) {
        // Set by any entry, even ".", so an empty but readable folder is told apart from one whose
        // search failed.
        searched = true;
        if (data.name == ".") {
            continue;
        }
        // Folders skip the extension filter, otherwise nobody could browse through them to the
        // files.
        if ((data.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            hasParent = hasParent || data.name == "..";
            items.push_back({"[" + data.name + "]", kFolderItem});
            continue;
        }
        std::string text;
        if (FileItemText(data.name, filter, &text)) {
            items.push_back({std::move(text), kFileItem});
        }
    }
    search.Close();
    // A drive root has no "..": its parent is the drive list. A folder that cannot be searched
    // still offers the way back. One way back is enough (a folder outside the drives, such as
    // "data", has its own "..").
    if (!hasParent && (!searched || std::string_view(folder).find('/') == std::string_view::npos)) {
        items.push_back({kParentItem, kFolderItem});
    }
    // Sorted before adding: the list's own sort is an insertion sort, too slow for big folders.
    std::stable_sort(items.begin(), items.end(), IsKindLess);
    for (const PendingItem& item : items) {
        list.AddItem(item.text.c_str(), item.kind);
    }
}

int32_t CDlgFileOpen::CompareItems(const CMirnListBoxItem* a, const CMirnListBoxItem* b) {
    if (a->data != b->data) {
        // Compared rather than subtracted, because the data words are unsigned and their
        // difference need not fit the int32_t result.
        return a->data < b->data ? -1 : 1;
    }
    return CompareNoCase(TextOf(a->text), TextOf(b->text));
}

void CDlgFileOpen::OnNotify(int32_t id, int32_t code) {
    if ((static_cast<uint32_t>(code) & kNotifyBit) != 0) {
        return;
    }
    switch (id) {
        case kConfirm: {
            const CMirnEdit* name = NameField();
            // The drive list has no folder to put a name into, so confirm does nothing there.
            // Typed text is checked here and not in Choose: "sub/test" or "c:test" would lead out
            // of the shown folder. An empty name passes this test and is stopped by Choose.
            if (name != nullptr && !m_strFolder.IsEmpty() && IsPlainName(ViewOf(name->GetText()))) {
                Choose(name->GetText());
            }
            break;
        }
        case kCancel:
            Hide();
            break;
        case kScrollUp:
        case kScrollDown:
            if (CMirnListBox* list = List()) {
                list->Scroll(id == kScrollDown ? 1 : 0);
            }
            break;
        case kList:
            if (code == GN_DOUBLE_CLICK) {
                OnDoubleClick();
            } else if (code == GN_PRESS) {
                OnPress();
            }
            break;
        default:
            break;
    }
}

void CDlgFileOpen::OnDoubleClick() {
    const CMirnListBox* list = List();
    PtrListPos selected = list != nullptr ? list->GetCurSel() : nullptr;
    if (selected == nullptr) {
        return;
    }
    // This refers to text inside the list, which EnterFolder empties. The cases below therefore
    // build the new folder in full before calling it.
    const CMirnString& text = list->GetItemText(selected);
    const int32_t length = static_cast<int32_t>(text.GetLength());
    switch (list->GetItemData(selected)) {
        case kDriveItem:
            if (length >= 3) {
                // "Data (D:)" has 9 characters, so index 6 is the 'D' and the new folder is "D:",
                // without a trailing slash.
                EnterFolder((std::string(1, text.GetAt(length - 3)) + ":").c_str());
            }
            break;
        case kFolderItem:
            if (text == kParentItem) {
                // Cuts off the last part: "c:/games/exp" becomes "c:/games". With no slash left,
                // as in "c:", the folder becomes empty and the drives are shown.
                const std::string_view folder = ViewOf(m_strFolder);
                const size_t slash = folder.rfind('/');
                EnterFolder(slash == std::string_view::npos
                                ? ""
                                : std::string(folder.substr(0, slash)).c_str());
            } else if (length >= 2) {
                // Drops the two brackets: "[exp]" has length 5, and the 3 characters from index 1
                // are the name.
                const std::string name(TextOf(text) + 1, static_cast<size_t>(length - 2));
                EnterFolder((std::string(TextOf(m_strFolder)) + "/" + name).c_str());
            }
            break;
        case kFileItem: {
            // Copied: the report runs the game's import or export, which may refill the list.
            const CMirnString name(text);
            Choose(name);
            break;
        }
        default:
            break;
    }
}

void CDlgFileOpen::OnPress() {
    const CMirnListBox* list = List();
    CMirnEdit* name = NameField();
    PtrListPos selected = list != nullptr ? list->GetCurSel() : nullptr;
    // Pressing a drive or folder leaves the name field alone, so a default or typed name survives
    // browsing.
    if (selected != nullptr && name != nullptr && list->GetItemData(selected) == kFileItem) {
        name->SetText(list->GetItemText(selected));
    }
}

void CDlgFileOpen::EnterFolder(const CMirnString& folder) {
    // Assigned before the refresh, as both the path line and the list are built from the member.
    m_strFolder = folder;
    SetPathLine(m_strFolder.IsEmpty() ? "" : (std::string(TextOf(m_strFolder)) + "/").c_str());
    ListFiles(TextOf(m_strFolder));
}

void CDlgFileOpen::Choose(const CMirnString& name) {
    if (name.IsEmpty()) {
        return;
    }
    // Stored before the report, so that a receiver calling GetChosenPath gets this path. Folder
    // "c:/games" and name "test" give "c:/games/test".
    m_strChosenPath = (std::string(TextOf(m_strFolder)) + "/" + TextOf(name)).c_str();
    NotifyParent(kReportChosen);
    Hide();
}
