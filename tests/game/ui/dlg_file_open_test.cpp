/*
 * Drives the file chooser with mouse presses and direct notifications over a folder tree on disk
 * that is mapped to drive letters. SetUp builds the tree and shows the desktop, Load brings the
 * dialog in from a written layout, and Open or OpenAt then fills the list. The press helpers need
 * that order, because they aim at the screen rectangles of controls that must exist by then. A
 * confirmed name goes from the dialog to the desktop as a note and on to the host as an import or
 * export, so the tests compare desktop_.notes, host_.calls and the chosen path.
 */
#include "game/ui/dlg_file_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui/mirn_edit.h"
#include "engine/gui/mirn_list_box.h"
#include "game/ui/static_text.h"
#include "platform/win/drives.h"
#include "platform/win/paths.h"
#include "tests/game/ui/ui_desktop_kit.h"

namespace {

using Texts = std::vector<std::string>;
using Calls = std::vector<std::string>;
using Notes = std::vector<std::pair<int32_t, int32_t>>;

// The chooser's layout: a list of 20 rows, so that every listing of the tests fits.
std::vector<UiLayoutControl> FileOpenControls() {
    // The tests reach the controls by these ids: 1 confirms, 2 cancels, 5 shows the path, 6 and 7
    // scroll, 8 is the list and 10 the name field.
    return {
        {"CBtnMessageBox", 1, 40, 500, 120, 32, "OK"},
        {"CBtnMessageBox", 2, 200, 500, 120, 32, "Cancel"},
        {"CStaticText", 5, 40, 40, 500, 20, nullptr},
        {"CBtnScroll", 6, 540, 80, 32, 32, "Up"},
        {"CBtnScroll", 7, 540, 368, 32, 32, "Down"},
        {"CListBoxLevelChoose", 8, 40, 80, 480, 320, nullptr},
        {"CEditString", 10, 40, 440, 480, 24, nullptr},
    };
}

// The C: drive of the tests: a root with folders and files, D: "Data" with a games folder, E: a
// removable stick that the chooser must not offer.
class FileOpenTest : public UiKitTest {
protected:
    void SetUp() override {
        UiKitTest::SetUp();
        // Upper and lower case first letters are mixed on purpose: an order by raw bytes would put
        // "Music" and "Alpha" before the lower case folders.
        for (const char* folder : {"c/games", "c/filter", "c/mixed/beta", "c/mixed/Alpha",
                                   "c/Music", "d/games/old", "e"}) {
            std::filesystem::create_directories(dir_.Path(folder));
        }
        // "Notes.txt" lies beside "level1.pwe" so that a listing filtered to "pwe" has something
        // to leave out.
        for (const char* file : {"c/root.pwe", "c/games/level1.pwe", "c/games/Notes.txt",
                                 "d/top.pwe", "d/games/race.pwe", "e/stick.pwe"}) {
            WriteBytes(dir_.Path(file), "x");
        }
        // A drive with an empty label is listed as "(C:)", one with a label as "Data (D:)".
        PlatformSetDrive('C', dir_.Path("c"), "");
        PlatformSetDrive('D', dir_.Path("d"), "Data");
        PlatformSetDrive('E', dir_.Path("e"), "Stick", DRIVE_REMOVABLE);
        desktop_.SetOwner(&host_);
        desktop_.SetScreenRect(0, 0, 1024, 768);
        desktop_.Show();
        root_.Attach(desktop_, 0);
    }
    void TearDown() override {
        // The drive table belongs to no fixture object, so mappings left here would reach the next
        // test.
        PlatformResetDrives();
        UiKitTest::TearDown();
    }

    // Loads the layout into the dialog and makes it the desktop's child 9 and the game's file
    // dialog.
    void Load(std::vector<UiLayoutControl> controls = FileOpenControls()) {
        UiLayout layout{100, 40, 600, 580, "FileOpen"};
        layout.controls = std::move(controls);
        dialog_.SetOwner(&host_);
        // A failed ASSERT ends Load alone, not the calling test, and list_ and name_ then stay
        // null.
        ASSERT_EQ(dialog_.LoadLayout(WriteUiLayout(dir_, "fileopen.vsc", layout).c_str()), S_OK);
        desktop_.AddChild(&dialog_, 9);
        root_.Rescale();
        host_.fileDialog = &dialog_;
        // The casts give null when the id is absent or the control has another class.
        list_ = dynamic_cast<CMirnListBox*>(dialog_.GetChildById(8));
        name_ = dynamic_cast<CMirnEdit*>(dialog_.GetChildById(10));
    }
    // The extension is set before Open because Open builds the listing and filters it by the
    // extension in force. A null folder gives the drive list, a null name an empty name field.
    void OpenAt(const char* folder, const char* name = nullptr) {
        dialog_.SetExtension("pwe");
        dialog_.Open("Export", "Export", folder, name);
    }

    Texts Items() const {
        Texts texts;
        for (uint32_t i = 0; i < list_->GetItemCount(); ++i) {
            texts.emplace_back(
                list_->GetItemText(list_->GetItemAt(static_cast<int32_t>(i))).GetText());
        }
        return texts;
    }
    // The item data tells the kind of a row: 0 for a drive, 1 for a folder, "[..]" included, and 2
    // for a file.
    std::vector<uintptr_t> Kinds() const {
        std::vector<uintptr_t> kinds;
        for (uint32_t i = 0; i < list_->GetItemCount(); ++i) {
            kinds.push_back(list_->GetItemData(list_->GetItemAt(static_cast<int32_t>(i))));
        }
        return kinds;
    }
    std::string PathLine() const { return dialog_.GetChildById(5)->GetName().GetText(); }
    std::string Name() const { return name_->GetText().GetText(); }

    // A left press on the item's row (scrolled into view first), then the release.
    void PressItem(const std::string& text) {
        const Texts items = Items();
        int32_t index = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            // Once index is 0 or more it no longer changes, so the first of several equal texts
            // wins.
            index = items[i] == text && index < 0 ? static_cast<int32_t>(i) : index;
        }
        ASSERT_GE(index, 0) << text;
        // The press below lands half a row under the list's top edge, so the wanted item has to be
        // the top row first.
        list_->SetTopIndex(static_cast<uint32_t>(index));
        const GuiRect& r = list_->GetScreenRect();
        root_.Press((r.left + r.right) / 2, r.top + list_->GetRowHeight() / 2);
        root_.Release();
        // Proves that the press hit the intended row; without it a missed row would surface later
        // as a puzzling failure.
        ASSERT_EQ(list_->GetCurSel(), list_->GetItemAt(index)) << text;
    }
    void DoubleClickItem(const std::string& text) {
        PressItem(text);
        // The double click follows a whole press and release, so the row is already selected when
        // it arrives.
        root_.Send(kGuiDoubleClick, 0);
    }
    void ClickChild(int32_t id) {
        const GuiRect& r = dialog_.GetChildById(id)->GetScreenRect();
        root_.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    UiNoteDesktop desktop_;
    CDlgFileOpen dialog_;
    // Both point at children of dialog_, are null until Load has run and are not deleted here.
    CMirnListBox* list_ = nullptr;
    CMirnEdit* name_ = nullptr;
};

TEST_F(FileOpenTest, FilterListsMatchingFilesWithoutTheirExtension) {
    for (const char* file :
         {"a.b.pwe", "X.PWE", "readme", "pwe", "a.pwe.txt", "\xE6\x97\xA5\xE6\x9C\xAC.pwe"}) {
        // The names probe the edges of the match: two dots, an upper case extension, no extension,
        // the bare word "pwe" without a dot, and the extension in the middle. The last name has
        // bytes outside ASCII and is expected in none of the listings, not even with the empty
        // filter.
        WriteBytes(dir_.Path(std::string("c/filter/") + file), "x");
    }
    Load();
    struct Case {
        const char* filter;
        Texts items;
    };
    // With "pwe", "a.b.pwe" loses only its last part and becomes "a.b", while "pwe" has no dot and
    // drops out. The empty filter takes files of any extension and leaves their names whole.
    const Case cases[] = {
        {"pwe", {"[..]", "a.b", "X"}},
        {"PwE", {"[..]", "a.b", "X"}},
        {"", {"[..]", "a.b.pwe", "a.pwe.txt", "pwe", "readme", "X.PWE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        dialog_.SetExtension(c.filter);
        dialog_.Open(nullptr, "Import", "c:/filter", nullptr);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(Kinds().front(), CDlgFileOpen::kFolderItem);
        EXPECT_EQ(Kinds().back(), CDlgFileOpen::kFileItem);
    }
    // The reported name opens the file as it is spelled on the disk.
    dialog_.SetExtension("pwe");
    // Opened again because the last case listed with the empty filter, where the row would read
    // "X.PWE" instead of "X".
    dialog_.Open(nullptr, "Import", "c:/filter", nullptr);
    DoubleClickItem("X");
    EXPECT_EQ(dialog_.GetChosenPath(), "c:/filter/X");
    // Adding ".pwe" to the chosen path asks for "X.pwe", yet the file is "X.PWE": resolving the
    // path has to ignore letter case.
    EXPECT_EQ(PlatformResolvePath(std::string(dialog_.GetChosenPath().GetText()) + ".pwe"),
              dir_.Path("c/filter/X.PWE"));
}

TEST_F(FileOpenTest, ListingsComeSortedByKindThenTextAndSelectTheFirstItem) {
    for (const char* file : {"b.pwe", "A.pwe", "c.PWE", "_z.pwe"}) {
        WriteBytes(dir_.Path(std::string("c/mixed/") + file), "x");
    }
    Load();
    struct Case {
        const char* folder;
        Texts items;
        std::vector<uintptr_t> kinds;
    };
    // Kind sorts before text, so "root" follows the folders. Within a kind case is folded:
    // "[mixed]" precedes "[Music]" because 'i' comes before 'u', although a raw 'M' is smaller
    // than 'm'.
    const Case cases[] = {
        {nullptr, {"(C:)", "Data (D:)"}, {0, 0}},
        // Letters fold to lower case as strcasecmp folds them, so "_" comes before them.
        {"c:/mixed", {"[..]", "[Alpha]", "[beta]", "_z", "A", "b", "c"}, {1, 1, 1, 2, 2, 2, 2}},
        {"c:", {"[..]", "[filter]", "[games]", "[mixed]", "[Music]", "root"}, {1, 1, 1, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder != nullptr ? c.folder : "drives");
        // Clears the selection so that the one checked below must come from the opening itself.
        list_->SetCurSel(nullptr);
        OpenAt(c.folder);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(Kinds(), c.kinds);
        EXPECT_EQ(list_->GetCurSel(), list_->GetItemAt(0));
        EXPECT_TRUE(dialog_.IsVisible());
    }
    // These pairs separate the two sort keys. Folded, "[a]" would precede "Data (D:)" as text,
    // since '[' is 91 and 'd' 100, so the drive comes first by kind alone. "a" precedes "B" only
    // when folded, as raw 'a' is 97 and 'B' 66.
    const CMirnListBoxItem drive{"Data (D:)", 0}, folder{"[a]", 1}, upper{"B", 2}, lower{"b", 2},
        a{"a", 2};
    EXPECT_LT(CDlgFileOpen::CompareItems(&drive, &folder), 0);
    EXPECT_GT(CDlgFileOpen::CompareItems(&upper, &folder), 0);
    EXPECT_EQ(CDlgFileOpen::CompareItems(&upper, &lower), 0);
    EXPECT_LT(CDlgFileOpen::CompareItems(&a, &upper), 0);
}

TEST_F(FileOpenTest, NavigationThroughDrivesAndFolders) {
    Load();
    OpenAt("c:");
    struct Step {
        const char* doubleClick;  // null: the opening
        const char* pathLine;
        const char* folder;
        Texts items;
    };
    // Each step starts where the previous one ended, so the rows can't be reordered. The path line
    // ends with a slash while GetDirectory has none, and both are empty on the drive list. A drive
    // opened by text keeps its letter as written, "c:", whereas one picked from the list gives
    // "D:".
    const Step steps[] = {
        {nullptr, "c:/", "c:", {"[..]", "[filter]", "[games]", "[mixed]", "[Music]", "root"}},
        {"[..]", "", "", {"(C:)", "Data (D:)"}},
        {"Data (D:)", "D:/", "D:", {"[..]", "[games]", "top"}},
        {"[games]", "D:/games/", "D:/games", {"[..]", "[old]", "race"}},
        {"[..]", "D:/", "D:", {"[..]", "[games]", "top"}},
        {"[games]", "D:/games/", "D:/games", {"[..]", "[old]", "race"}},
        {"[old]", "D:/games/old/", "D:/games/old", {"[..]"}},
        {"[..]", "D:/games/", "D:/games", {"[..]", "[old]", "race"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.doubleClick != nullptr ? step.doubleClick : "open");
        if (step.doubleClick != nullptr) {
            DoubleClickItem(step.doubleClick);
        }
        EXPECT_EQ(PathLine(), step.pathLine);
        EXPECT_EQ(dialog_.GetDirectory(), step.folder);
        EXPECT_EQ(Items(), step.items);
        EXPECT_EQ(list_->GetCurSel(), list_->GetItemAt(0));
    }
    // Moving between folders is the dialog's own affair and sends the desktop nothing.
    EXPECT_TRUE(desktop_.notes.empty());

    // A folder that is not there, or a file, opens the drive list; so does no folder.
    for (const char* folder :
         {"c:/nothere", "c:/games/level1.pwe", "c:/games/level1", "q:", "", "c:/gam*"}) {
        SCOPED_TRACE(folder);
        // "c:/gam*" would match "c:/games" as a pattern, so the drive list shows that wildcards
        // are not expanded. "c:/games/level1" fails too, because the extension is not added when
        // looking for a folder.
        OpenAt(folder);
        EXPECT_EQ(PathLine(), "");
        EXPECT_EQ(dialog_.GetDirectory(), "");
        EXPECT_EQ(Items(), (Texts{"(C:)", "Data (D:)"}));
    }
    // Letter case does not matter to the probe; the folder is kept as written.
    OpenAt("C:/GAMES");
    EXPECT_EQ(PathLine(), "C:/GAMES/");
    EXPECT_EQ(Items(), (Texts{"[..]", "level1"}));
}

TEST_F(FileOpenTest, OpenSetsCaptionConfirmLabelAndName) {
    Load();
    dialog_.Open("Importing", "Import", "c:", "Bridge");
    EXPECT_EQ(dialog_.GetName(), "Importing");
    EXPECT_EQ(dialog_.GetChildById(1)->GetName(), "Import");
    EXPECT_EQ(Name(), "Bridge");
    EXPECT_TRUE(dialog_.IsVisible());
    // The depth is counted for the whole window class, not per dialog: it is 1 while this dialog
    // is open and must fall back to 0 when it closes.
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 1);
    ClickChild(2);
    EXPECT_FALSE(dialog_.IsVisible());
    EXPECT_EQ(CMirnWnd::GetModalDepth(), 0);
    // Null texts keep the caption and empty the label and the name.
    dialog_.Open(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(dialog_.GetName(), "Importing");
    EXPECT_EQ(dialog_.GetChildById(1)->GetName(), "");
    EXPECT_EQ(Name(), "");
    // The second Open made the dialog modal again, so it is closed before the test ends.
    dialog_.Hide();
}

TEST_F(FileOpenTest, ConfirmAndDoubleClickReportToTheDesktopWhichImportsOrExports) {
    Load();
    struct Case {
        int32_t import;
        const char* name;  // typed into the field; null: a double click on "level1"
        Calls calls;
        const char* chosen;
    };
    const Case cases[] = {
        {0, "level 3", {"ExportExperiment(c:/games/level 3, lab key)"}, "c:/games/level 3"},
        {1, "level 3", {"ImportExperiment(c:/games/level 3, lab key)"}, "c:/games/level 3"},
        {1, nullptr, {"ImportExperiment(c:/games/level1, lab key)"}, "c:/games/level1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "double click");
        host_.calls.clear();
        desktop_.notes.clear();
        // Starts from another folder, so that "c:/games" found below must have been written by the
        // confirmation.
        host_.IEPath = "c:";
        host_.m_bImport = c.import;
        // The prefilled "other" must not show up in the result: typing replaces it in one route,
        // the press on the row in the other.
        OpenAt("c:/games", "other");
        if (c.name != nullptr) {
            name_->SetText(c.name);
            ClickChild(1);
        } else {
            DoubleClickItem("level1");
        }
        // The note is the same for import and export: 9 is the id under which the dialog joined
        // the desktop. Which call follows depends on the host's m_bImport.
        EXPECT_EQ(desktop_.notes, (Notes{{9, 1}}));
        EXPECT_EQ(dialog_.GetChosenPath(), c.chosen);
        EXPECT_EQ(host_.calls, c.calls);
        EXPECT_EQ(host_.IEPath, "c:/games");
        EXPECT_FALSE(dialog_.IsVisible());
    }
    // The folder goes into "IEPath" whole, however long.
    const std::string part(200, 'y');
    std::filesystem::create_directories(dir_.Path("c/" + part + "/" + part + "/" + part));
    // The path has 3 + 200 + 1 + 200 + 1 + 200 = 605 characters, well past the 260 of MAX_PATH,
    // while each single name stays under 255.
    const std::string deep = "c:/" + part + "/" + part + "/" + part;
    OpenAt(deep.c_str(), "level 3");
    ClickChild(1);
    EXPECT_EQ(host_.IEPath, deep);
    EXPECT_EQ(dialog_.GetChosenPath(), (deep + "/level 3").c_str());
}

TEST_F(FileOpenTest, PressCopiesOnlyFileNamesAndCancelReportsNothing) {
    Load();
    OpenAt("c:/games", "typed");
    // A press on a folder row selects it without opening it and leaves the typed name alone; the
    // drive row further down behaves the same way.
    PressItem("[..]");
    EXPECT_EQ(Name(), "typed");
    PressItem("level1");
    EXPECT_EQ(Name(), "level1");
    EXPECT_TRUE(dialog_.IsVisible());
    OpenAt(nullptr, "typed");
    PressItem("Data (D:)");
    EXPECT_EQ(Name(), "typed");

    // Notifications with bit 31 and other ids or codes change nothing.
    OpenAt("c:/games", "level 3");
    // Ids 1 and 2 are real buttons here, so the code alone disqualifies them: id 1 with code 0
    // would confirm.
    for (const auto& [id, code] : std::vector<std::pair<int32_t, int32_t>>{
             {1, GuiAnswerCode(1)}, {2, GuiAnswerCode(1)}, {8, GN_RETURN}, {3, 0}, {10, 0}}) {
        dialog_.OnNotify(id, code);
    }
    EXPECT_TRUE(dialog_.IsVisible());
    ClickChild(2);
    EXPECT_FALSE(dialog_.IsVisible());
    EXPECT_TRUE(desktop_.notes.empty());
    EXPECT_TRUE(host_.calls.empty());
    // Nothing in this test sets IEPath, so this is still the value the host started with.
    EXPECT_EQ(host_.IEPath, "c:");
    // A report the desktop hears with a negative code is no file dialog report.
    desktop_.OnNotify(9, GuiAnswerCode(1));
    EXPECT_TRUE(host_.calls.empty());
}

TEST_F(FileOpenTest, ScrollButtonsMoveTheList) {
    for (int i = 0; i < 30; ++i) {
        // Counting from 100 gives each name three digits, so text order equals number order. The
        // 30 files and "[..]" make 31 items, more than the 20 visible rows, which leaves room to
        // scroll.
        WriteBytes(dir_.Path("c/filter/f" + std::to_string(100 + i) + ".pwe"), "x");
    }
    Load();
    OpenAt("c:/filter");
    ASSERT_EQ(list_->GetItemCount(), 31u);
    // One click moves the list by one row: two down and one up end at top index 1.
    ClickChild(7);
    ClickChild(7);
    EXPECT_EQ(list_->GetTopIndex(), 2u);
    ClickChild(6);
    EXPECT_EQ(list_->GetTopIndex(), 1u);
    dialog_.Hide();
}

TEST_F(FileOpenTest, ConfirmRefusesNamesThatAreNoPlainFileName) {
    Load();
    struct Case {
        const char* folder;
        const char* name;
    };
    // A slash, a backslash or a colon would turn the name into a path that leads out of the shown
    // folder, and "." and ".." name folders themselves.
    const Case cases[] = {
        {nullptr, "x"},  // the drive list: there is no folder to put it in
        {"c:/games", ""},    {"c:/games", "../x"}, {"c:/games", "a/b"}, {"c:/games", "a\\b"},
        {"c:/games", "d:x"}, {"c:/games", "."},    {"c:/games", ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenAt(c.folder, c.name);
        ClickChild(1);
        EXPECT_TRUE(dialog_.IsVisible());
        // A refused name leaves the dialog open, so each round closes it by hand.
        dialog_.Hide();
    }
    // Neither record is cleared between the rows, so a report from a single one of them would show
    // here.
    EXPECT_TRUE(desktop_.notes.empty());
    EXPECT_TRUE(host_.calls.empty());
    // Dots inside a name are fine.
    OpenAt("c:/games", "..level 3..");
    ClickChild(1);
    EXPECT_EQ(dialog_.GetChosenPath(), "c:/games/..level 3..");
}

TEST_F(FileOpenTest, PathLineShowsAFolderNamedLikeAStringKeyAsItIs) {
    // Defines a string whose key is the folder's name, giving the path line a text it could
    // wrongly swap in.
    host_.AddStrings("Music\r\n{\r\nThe sound track\r\n}\r\n");
    Load();
    OpenAt("c:/Music");
    const CStaticText* line = dynamic_cast<CStaticText*>(dialog_.GetChildById(5));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->IsLiteral());
    EXPECT_EQ(PathLine(), "c:/Music/");
    // Starting from a failure code makes S_OK below prove that the drawing set it.
    HRESULT result = E_FAIL;
    size_t glyphs = 0;
    for (const UiOp& op : OpsOf(Draw(*dialog_.GetChildById(5), &result), UiOp::kText)) {
        glyphs += op.glyphs;
    }
    EXPECT_EQ(result, S_OK);
    // The path has 9 glyphs and the string "The sound track" 15, so the count tells which of them
    // was drawn.
    EXPECT_EQ(glyphs, std::string("c:/Music/").size());
    dialog_.Hide();
}

// Layouts that lack a control, or have another class in its place, still open, list and
// confirm.
TEST_F(FileOpenTest, MissingOrForeignControlsMakeTheirStepsDoNothing) {
    struct Case {
        const char* what;
        // 0 drops nothing, and 1 stands for a group: the confirm button together with ids 5, 6 and
        // 7.
        int32_t dropId;
        bool buttonAsList;
    };
    const Case cases[] = {
        {"no list", 8, false},
        {"a button as list", 0, true},
        {"no name field", 10, false},
        {"no path line, confirm or scroll buttons", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<UiLayoutControl> controls;
        // Taken by value because the class name may be changed below before the control is stored.
        for (UiLayoutControl control : FileOpenControls()) {
            const bool drop =
                control.id == c.dropId ||
                (c.dropId == 1 && (control.id == 5 || control.id == 6 || control.id == 7));
            if (c.buttonAsList && control.id == 8) {
                control.cls = "CBtnMessageBox";
            }
            if (!drop) {
                controls.push_back(control);
            }
        }
        CDlgFileOpen dialog;
        UiLayout layout{100, 40, 600, 580, "FileOpen"};
        layout.controls = controls;
        dialog.SetOwner(&host_);
        ASSERT_EQ(dialog.LoadLayout(WriteUiLayout(dir_, "partial.vsc", layout).c_str()), S_OK);
        desktop_.AddChild(&dialog, 9);
        host_.fileDialog = &dialog;
        dialog.SetExtension("pwe");
        dialog.Open("Export", "Export", "c:/games", "level 3");
        // Notifies the dialog directly, since one of the layouts has no confirm button to click.
        dialog.OnNotify(1, 0);
        // Without the name field there is no name to confirm.
        EXPECT_EQ(dialog.IsVisible(), c.dropId == 10);
        EXPECT_EQ(dialog.GetChosenPath(), c.dropId == 10 ? "" : "c:/games/level 3");
        dialog.Open("Export", "Export", "c:/games", "level 3");
        // From here to the last notification nothing is compared: the calls just have to get
        // through with their controls absent or of the wrong class.
        dialog.ListFiles("c:");
        dialog.ListFiles(nullptr);
        for (int32_t id : {8, 6, 7, 5}) {
            dialog.OnNotify(id, GN_DOUBLE_CLICK);
            dialog.OnNotify(id, GN_PRESS);
        }
        dialog.OnNotify(1, 0);
        dialog.Hide();
        // The dialog dies at the end of this round, and the host would otherwise keep a pointer to
        // it.
        host_.fileDialog = nullptr;
        desktop_.notes.clear();
        host_.calls.clear();
    }
}

TEST_F(FileOpenTest, LongPathsAndLabelsAreHandled) {
    // The label is cut to 255 characters before " (D:)" is added, which makes 260 in the list. The
    // double click must still find the drive although its label is incomplete.
    PlatformSetDrive('D', dir_.Path("d"), std::string(300, 'L'));
    Load();
    OpenAt(nullptr);
    ASSERT_EQ(Items().size(), 2u);
    EXPECT_EQ(Items()[1], std::string(255, 'L') + " (D:)");
    DoubleClickItem(Items()[1]);
    EXPECT_EQ(dialog_.GetDirectory(), "D:");

    std::string deep = "c:/games";
    // Starts at 8 characters and adds 51 a round, so it stops after 79 rounds at 4037. No such
    // folder is created.
    while (deep.size() < 4000) {
        deep += "/" + std::string(50, 'f');
    }
    OpenAt(deep.c_str(), "x");
    EXPECT_EQ(dialog_.GetDirectory(), "");
    // Open falls back to the drive list for this path, but ListFiles called directly does not: it
    // lists the way back and no files.
    dialog_.ListFiles(deep.c_str());
    EXPECT_EQ(Items(), (Texts{"[..]"}));
    dialog_.Hide();
}

// Permission bits do not bind the superuser: the test skips there and test.sh runs it once more
// as an unprivileged user.
TEST_F(FileOpenTest, ReadOnlyFolderThatCannotBeSearchedListsOnlyTheWayBack) {
    if (RunningAsSuperuser()) {
        GTEST_SKIP() << "permission bits do not bind the superuser";
    }
    std::filesystem::create_directories(dir_.Path("c/locked"));
    WriteBytes(dir_.Path("c/locked/secret.pwe"), "x");
    // Comes after the file is written, because mode 0 also takes away the right to create entries
    // in the folder.
    ASSERT_EQ(chmod(dir_.Path("c/locked").c_str(), 0), 0);
    Load();
    OpenAt("c:/locked");
    // The folder still counts as existing, so the dialog enters it instead of falling back to the
    // drive list; just its contents stay hidden.
    EXPECT_EQ(PathLine(), "c:/locked/");
    EXPECT_EQ(dialog_.GetDirectory(), "c:/locked");
    EXPECT_EQ(Items(), (Texts{"[..]"}));
    DoubleClickItem("[..]");
    EXPECT_EQ(dialog_.GetDirectory(), "c:");
    // Gives the owner access again, without which an ordinary user could not delete the file
    // inside.
    chmod(dir_.Path("c/locked").c_str(), 0700);
    dialog_.Hide();
}

}  // namespace
