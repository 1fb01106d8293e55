// The rules on the text files as files: first lines, line ends, the string table, the layouts.
#include <algorithm>
#include <set>

#include "engine/core/value_script.h"
#include "tools/lint/data_lint.h"
#include "tools/lint/lint_names.h"

namespace lint_rules {

// The two kinds of script are held to different rules: a .vsc file may carry its header anywhere
// in the text, while a .msc file must open with its marker line. A file that Read refuses is
// passed over without a report from this rule.
void Headers(DataLint& lint) {
    for (const std::string& path : lint.FilesBelow("scripts", ".vsc")) {
        std::string text;
        if (lint.Read(path, &text) && text.find(kValueScriptHeader) == std::string::npos) {
            lint.Report(path + " lacks the value-script header line");
        }
    }
    for (const std::string& path : lint.FilesBelow("scripts", ".msc")) {
        std::string text;
        // A search from position 0 backwards can match only at byte 0, so this is a prefix test.
        // The CR LF belongs to the prefix: a right first line that ends in a bare LF is reported
        // too.
        if (lint.Read(path, &text) && text.rfind("//#MIRN_SCRIPT#\r\n", 0) != 0) {
            lint.Report(path + " does not start with the object-script first line");
        }
    }
}

// Gives at most two reports for each file: the first wrong line end, and a last line that is not
// closed.
void LineEnds(DataLint& lint) {
    std::vector<std::string> files;
    for (const char* ext : {".vsc", ".msc", ".shd", ".txt"}) {
        const std::vector<std::string> found = lint.FilesBelow("scripts", ext);
        files.insert(files.end(), found.begin(), found.end());
    }
    for (const std::string& path : files) {
        std::string text;
        if (!lint.Read(path, &text)) {
            continue;
        }
        // A CR LF pair is stepped over as one, so the second byte is not taken for a lone LF. In
        // "a\r\nb\nc" the pair at bytes 1 and 2 passes and the LF at byte 4 is reported.
        for (size_t i = 0; i < text.size(); ++i) {
            const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            if (crlf) {
                ++i;
            } else if (text[i] == '\r' || text[i] == '\n') {
                lint.Report(path + " has a line end other than CR LF at byte " + std::to_string(i));
                // One report per file is enough; a file with LF ends throughout would otherwise
                // give one for every line.
                break;
            }
        }
        // The size test must come first: for a shorter text the unsigned size() - 2 would wrap
        // round. An empty file therefore counts as not ending with CR LF.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
            lint.Report(path + " does not end with CR LF");
        }
    }
}

// Key lengths may stay equal or fall from entry to entry, but not rise: lengths 5, 5, 3 pass,
// while 3, 4 reports the second key. Comparing neighbours is enough to hold the whole table to
// that order.
void StringOrder(DataLint& lint) {
    const std::vector<LintString>& table = lint.Strings();
    if (table.empty()) {
        lint.Report("scripts/strings/main.txt is missing or holds no entry");
    }
    for (size_t i = 1; i < table.size(); ++i) {
        if (table[i].key.size() > table[i - 1].key.size()) {
            lint.Report("main.txt: the key " + table[i].key + " is longer than " +
                        table[i - 1].key + " before it");
        }
    }
}

namespace {

bool HasKey(const std::vector<LintString>& table, const std::string& key) {
    return std::any_of(table.begin(), table.end(),
                       [&](const LintString& s) { return s.key == key; });
}

// The layouts' "Name" values.
std::vector<std::string> LayoutNames(DataLint& lint) {
    std::vector<std::string> names;
    for (const LayoutExpectation& layout : kLayouts) {
        std::vector<LintSection> sections;
        // A layout that cannot be read adds no names, and the other layouts are still collected.
        if (!lint.Sections(std::string("scripts/gui/") + layout.file, &sections)) {
            continue;
        }
        // The dialog's own section is included, not only its controls. Repeated names are kept, so
        // a missing name used twice is reported twice.
        for (const LintSection& section : sections) {
            if (const std::string* name = section.Find("Name")) {
                names.push_back(*name);
            }
        }
    }
    return names;
}

}  // namespace

// Gathers the keys from three sources, the fixed list, the layouts and the pickable nodes, and
// looks each up by exact match. The fixed list ends at a null pointer.
void StringKeys(DataLint& lint) {
    const std::vector<LintString>& table = lint.Strings();
    for (const char* const* key = kFixedStringKeys; *key != nullptr; ++key) {
        if (!HasKey(table, *key)) {
            lint.Report("main.txt has no entry for the key " + std::string(*key));
        }
    }
    for (const std::string& name : LayoutNames(lint)) {
        if (!HasKey(table, name)) {
            lint.Report("main.txt has no entry for the layout name " + name);
        }
    }
    for (const std::string& name : PickableNames(lint)) {
        if (!HasKey(table, name)) {
            lint.Report("main.txt has no tooltip for the pickable node " + name);
        }
    }
}

// These texts are themselves looked up again, so none may contain another entry's key.
void StringTexts(DataLint& lint) {
    const std::vector<LintString>& table = lint.Strings();
    for (const char* const* key = kRelookedKeys; *key != nullptr; ++key) {
        const auto entry = std::find_if(table.begin(), table.end(),
                                        [&](const LintString& s) { return s.key == *key; });
        if (entry == table.end()) {
            continue;  // string-keys names it
        }
        for (const LintString& other : table) {
            // A text that equals a key as a whole is let through for that key. With the key
            // "door", the text "door" passes and "Open door" is reported.
            if (other.key != entry->text && entry->text.find(other.key) != std::string::npos) {
                lint.Report("the text of " + entry->key + " (\"" + entry->text +
                            "\") holds the key " + other.key + ", which a second lookup finds");
                break;
            }
        }
    }
}

namespace {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

// A missing key reads as -1, which fails the position and size tests in CheckLayout, so it needs
// no report of its own. Text that is not a number reads as 0.
Rect ReadRect(const LintSection& section) {
    auto value = [&](const char* key) {
        const std::string* text = section.Find(key);
        return text != nullptr ? static_cast<float>(std::atof(text->c_str())) : -1.0f;
    };
    return {value("RectX"), value("RectY"), value("RectW"), value("RectH")};
}

// The first section is taken as the dialog and each later one as a control, so the order of
// sections in the file matters.
void CheckLayout(DataLint& lint, const LayoutExpectation& layout) {
    const std::string path = std::string("scripts/gui/") + layout.file;
    std::vector<LintSection> sections;
    if (!lint.Sections(path, &sections)) {
        return;
    }
    if (sections.empty()) {
        lint.Report(path + " holds no dialog section");
        return;
    }
    const Rect dialog = ReadRect(sections[0]);
    if (dialog.w < 84 || dialog.h < 84 || dialog.x < 0 || dialog.y < 0 ||
        dialog.x + dialog.w > 1024 || dialog.y + dialog.h > 768) {
        lint.Report(path + ": the dialog must be at least 84 units and lie on the screen");
    }
    if (dialog.w < layout.minWidth || dialog.h < layout.minHeight) {
        lint.Report(path + ": the dialog is smaller than its contents need");
    }
    std::set<int> ids;
    for (size_t i = 1; i < sections.size(); ++i) {
        const LintSection& control = sections[i];
        const std::string* idText = control.Find("ID");
        const std::string* cls = control.Find("Class");
        const int id = idText != nullptr ? std::atoi(idText->c_str()) : -1;
        if (id < 0) {
            lint.Report(path + ": control " + control.name + " has no ID and is skipped");
            // Without an ID neither the class nor the rectangle is checked, and the control cannot
            // satisfy the list of expected children below.
            continue;
        }
        if (!ids.insert(id).second) {
            lint.Report(path + ": the ID " + std::to_string(id) + " is given twice");
        }
        if (cls == nullptr || !IsDrawingClass(*cls)) {
            lint.Report(path + ": control " + std::to_string(id) + " has no drawing class");
        }
        const Rect r = ReadRect(control);
        // Control positions are relative to the dialog, with 32 units kept free on each side. In a
        // dialog 300 wide, x = 200 and w = 68 end at 268 and pass; w = 69 is reported.
        if (r.x < 32 || r.y < 32 || r.x + r.w > dialog.w - 32 || r.y + r.h > dialog.h - 32 ||
            r.w <= 0 || r.h <= 0) {
            lint.Report(path + ": control " + std::to_string(id) + " reaches into the frame");
        }
    }
    // The list of expected children ends at 0, so 0 itself cannot be asked for.
    for (const int* id = layout.ids; *id != 0; ++id) {
        if (ids.count(*id) == 0) {
            lint.Report(path + " lacks the child " + std::to_string(*id));
        }
    }
}

}  // namespace

void Layouts(DataLint& lint) {
    for (const LayoutExpectation& layout : kLayouts) {
        CheckLayout(lint, layout);
    }
}

}  // namespace lint_rules
