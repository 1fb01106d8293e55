#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/file_io.h"
#include "engine/core/proto.h"
#include "engine/core/value_script.h"
#include "engine/gui/gui_classes.h"
#include "engine/gui/mirn_button.h"
#include "engine/gui/mirn_dlg.h"
#include "engine/gui/mirn_edit.h"
#include "engine/gui/mirn_list_box.h"
#include "engine/gui/mirn_slider.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/engine/gui/gui_test_support.h"

// A control that notes what it had when its OnCreate ran and makes a child of its own there.
class CTestProbe : public CMirnWnd {
    MIRN_DECLARE_CLASS(CTestProbe)

public:
    void OnCreate() override {
        sawParent = GetParent() != nullptr;
        sawOwner = GetOwner();
        sawRect = GetLayoutRect();
        AddChild(&inner, 1);
    }
    bool sawParent = false;
    GuiOwner* sawOwner = nullptr;
    GuiRect sawRect;
    CMirnWnd inner;
};
MIRN_IMPLEMENT_CLASS(CTestProbe, CMirnWnd)

// A registered class that is no window.
class CTestThing : public CMirnObject {
    MIRN_DECLARE_CLASS(CTestThing)
};
MIRN_IMPLEMENT_CLASS(CTestThing, CMirnObject)

namespace {

class CountingDlg : public CMirnDlg {
public:
    void OnCreate() override {
        ++created;
        childrenAtCreate = GetChildCount();
    }
    int created = 0;
    uint32_t childrenAtCreate = 0;
};

std::string Fixture(const char* name) {
    return std::string(ZOR_TEST_DATA) + "/fixtures/" + name;
}

class LayoutTest : public testing::Test {
protected:
    void SetUp() override {
        ResetGuiState();
        RegisterEngineGuiClasses();
        CTestProbe::GetThisClass();
        CTestThing::GetThisClass();
        dialog.SetOwner(&owner);
    }
    void TearDown() override {
        dialog.Hide();
        ResetGuiState();
    }
    std::vector<CMirnWnd*> Children() const {
        std::vector<CMirnWnd*> list;
        for (PtrListPos pos = dialog.GetChildren()->GetHeadPosition(); pos != nullptr;) {
            list.push_back(dialog.GetChildren()->GetNextAs<CMirnWnd>(pos));
        }
        return list;
    }

    TestOwner owner;
    CountingDlg dialog;
};

TEST_F(LayoutTest, DialogAndControls) {
    ASSERT_EQ(dialog.LoadLayout(Fixture("layout_controls.vsc").c_str()), S_OK);
    EXPECT_EQ(dialog.created, 1);
    EXPECT_EQ(dialog.childrenAtCreate, 5u);
    EXPECT_EQ(dialog.GetName(), "dlg_caption");
    // 10.6 + 20.6 = 31.2 ends at 31.
    EXPECT_EQ(dialog.GetLayoutRect(), (GuiRect{10, 20, 31, 120}));
    EXPECT_EQ(dialog.GetScreenRect(), (GuiRect{10, 20, 31, 120}));
    EXPECT_EQ(dialog.GetFlags(), 21u);

    // File order, the first at the front. Sections without ID, with ID -1, with an unknown,
    // empty or lower-case class, and those naming classes that are no windows are left out.
    const std::vector<CMirnWnd*> children = Children();
    ASSERT_EQ(children.size(), 5u);
    struct Expect {
        const char* cls;
        int32_t id;
        const char* name;
    };
    const Expect expected[] = {{"CMirnButton", 0, "first"},
                               {"CMirnListBox", 3, "list"},
                               {"CMirnEdit", 8, "same_a"},
                               {"CMirnSlider", 8, "same_b"},
                               {"CTestProbe", 2, "<unnamed>"}};
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(expected[i].cls);
        ASSERT_NE(children[i]->GetClass(), nullptr);
        EXPECT_STREQ(children[i]->GetClass()->GetName(), expected[i].cls);
        EXPECT_EQ(children[i]->GetId(), expected[i].id);
        EXPECT_EQ(children[i]->GetName(), expected[i].name);
        EXPECT_EQ(children[i]->GetParent(), &dialog);
        EXPECT_EQ(children[i]->GetOwner(), &owner);
    }
    // Relative to the dialog: (10 + 5, 20 + 5, 10 + trunc(15.5), 20 + 15).
    EXPECT_EQ(children[0]->GetLayoutRect(), (GuiRect{15, 25, 25, 35}));
    EXPECT_EQ(children[0]->GetScreenRect(), (GuiRect{15, 25, 25, 35}));
    EXPECT_EQ(children[1]->GetLayoutRect(), (GuiRect{10, 20, 10, 20}));
    // The last section that made a control set the last child id.
    EXPECT_EQ(dialog.GetLastChildId(), 2);
    // Equal ids: the first in the list is found.
    EXPECT_EQ(dialog.GetChildById(8), children[2]);

    auto* probe = static_cast<CTestProbe*>(children[4]);
    EXPECT_TRUE(probe->sawParent);
    EXPECT_EQ(probe->sawOwner, &owner);
    EXPECT_EQ(probe->sawRect, (GuiRect{6, 20, 10, 21}));
    EXPECT_EQ(probe->GetChildById(1), &probe->inner);

    // The first control is first in the Tab order (the list box is no stop).
    dialog.Show();
    dialog.FocusFirstChild();
    EXPECT_EQ(CMirnWnd::GetFocus(), children[0]);
    dialog.FocusNextChild();
    EXPECT_EQ(CMirnWnd::GetFocus(), children[2]);
    // Earlier controls are hit before later ones at the same place (three share (10, 20)).
    owner.MoveMouse(10, 20);
    EXPECT_EQ(dialog.WindowFromPoint(Ev(kGuiButtonDown, 0)), children[1]);
    owner.MoveMouse(20, 30);
    EXPECT_EQ(dialog.WindowFromPoint(Ev(kGuiButtonDown, 0)), children[0]);
}

TEST_F(LayoutTest, OnlyTheDialogSection) {
    ASSERT_EQ(dialog.LoadLayout(Fixture("layout_dialog_only.vsc").c_str()), S_OK);
    EXPECT_EQ(dialog.created, 1);
    EXPECT_EQ(dialog.GetChildCount(), 0u);
    EXPECT_EQ(dialog.GetLayoutRect(), (GuiRect{1, 2, 4, 6}));
    EXPECT_EQ(dialog.GetName(), "<unnamed>");
}

TEST_F(LayoutTest, UnreadableLayoutsFailAndChangeNothing) {
    TempFolder folder;
    ASSERT_TRUE(folder.Ok());
    dialog.SetLayoutRect(7, 7, 9, 9);
    const std::string missing = folder.Path("missing.vsc");
    EXPECT_EQ(dialog.LoadLayout(missing.c_str()), E_FAIL);
    // A missing layout is created with its header.
    EXPECT_TRUE(FileExists(missing.c_str()));
    EXPECT_EQ(dialog.LoadLayout(Fixture("layout_no_section.vsc").c_str()), E_FAIL);
    const std::string damaged = folder.Path("damaged.vsc");
    WriteBytes(damaged, "ab");  // headerless and shorter than the key
    EXPECT_EQ(dialog.LoadLayout(damaged.c_str()), E_FAIL);
    EXPECT_EQ(dialog.created, 0);
    EXPECT_EQ(dialog.GetLayoutRect(), (GuiRect{7, 7, 9, 9}));
}

// The lines a load writes to the engine log.
std::vector<std::string> LoggedLines(CMirnDlg& dialog, const std::string& file) {
    TempFolder folder;
    const std::string logPath = folder.Path("engine.log");
    EXPECT_EQ(EngineLog().Open(logPath.c_str(), nullptr), 1);
    dialog.LoadLayout(file.c_str());
    EngineLog().Close();
    std::vector<std::string> lines;
    const std::string text = ReadBytes(logPath);
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(begin, end - begin);
        const size_t stamp = line.find(" : ");  // after the time; the opening lines have none
        if (stamp == 8) {
            lines.push_back(line.substr(stamp + 3));
        }
        begin = end + 1;
    }
    return lines;
}

TEST_F(LayoutTest, EachRefusalWritesOneLineNamingTheFile) {
    const std::string controls = Fixture("layout_controls.vsc");
    const std::string prefix = "CMirnDlg::LoadLayout - " + controls + ": class ";
    EXPECT_EQ(
        LoggedLines(dialog, controls),
        (std::vector<std::string>{
            prefix + "\"CNoSuchClass\" is not registered", prefix + "\"CMirnObject\" is no window",
            prefix + "\"CMirnClass\" is no window", prefix + "\"\" is not registered",
            prefix + "\"cmirnbutton\" is not registered", prefix + "\"CTestThing\" is no window"}));
    const std::string empty = Fixture("layout_no_section.vsc");
    EXPECT_EQ(
        LoggedLines(dialog, empty),
        std::vector<std::string>{"CMirnDlg::LoadLayout - " + empty + " has no dialog section"});
    TempFolder folder;
    const std::string damaged = folder.Path("damaged.vsc");
    WriteBytes(damaged, "ab");
    EXPECT_EQ(LoggedLines(dialog, damaged).back(),
              "CMirnDlg::LoadLayout - " + damaged + " cannot be read");
    // A missing layout is made with its header line, and so holds no section.
    const std::string missing = folder.Path("missing.vsc");
    EXPECT_EQ(
        LoggedLines(dialog, missing),
        std::vector<std::string>{"CMirnDlg::LoadLayout - " + missing + " has no dialog section"});
}

TEST_F(LayoutTest, HugeAndOddNumbersStayDefined) {
    const char text[] =
        "[d]\r\nRectX = 1e30\r\nRectW = nan\r\nRectY = -1e30\r\n\r\n"
        "[c]\r\nClass = \"CMirnButton\"\r\nID = 1e20\r\n\r\n"
        "[c2]\r\nClass = \"CMirnButton\"\r\nID = 2\r\nRectX = 1e30\r\nRectW = -1e30\r\n";
    PtrList sections(4);
    ASSERT_EQ(ValueScript::ParseAll(text, sizeof(text) - 1, sections), S_OK);
    EXPECT_EQ(dialog.BuildFromSections(sections), S_OK);
    EXPECT_EQ(dialog.GetChildCount(), 1u);
    EXPECT_EQ(dialog.GetLayoutRect(), (GuiRect{INT32_MAX, INT32_MIN, 0, INT32_MIN}));
    // Moving and scaling such rectangles saturates instead of wrapping.
    dialog.MoveBy(INT32_MAX, INT32_MIN);
    dialog.SetScale(1.6f, 1.6f);
    EXPECT_EQ(dialog.GetScreenRect(), (GuiRect{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}));
    EXPECT_EQ(dialog.GetScreenRect().Width(), 0);
    while (!sections.IsEmpty()) {
        delete static_cast<ValueScript*>(sections.RemoveAt(sections.GetHeadPosition()));
    }
}

}  // namespace
