// The file chooser drawn for real on the offscreen OpenGL device, showing a folder with three
// subfolders and five experiments, one selected; the picture is kept as
// artefacts/ui/file_open.png for review.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/gui/mirn_list_box.h"
#include "game/ui/dlg_file_open.h"
#include "platform/win/drives.h"
#include "tests/game/ui/ui_gl_host.h"
#include "tests/game/ui/ui_test_kit.h"

namespace {

class FileOpenGlTest : public UiGlTest {
protected:
    void TearDown() override {
        PlatformResetDrives();
        UiGlTest::TearDown();
    }
};

TEST_F(FileOpenGlTest, FolderWithSubfoldersAndFilesOneSelected) {
    for (const char* folder : {"c/lab/levels", "c/lab/Music", "c/lab/saves"}) {
        std::filesystem::create_directories(dir_.Path(folder));
    }
    for (const char* file :
         {"Bridge.pwe", "catapult.pwe", "Domino.pwe", "rope.pwe", "Seesaw.pwe", "notes.txt"}) {
        WriteBytes(dir_.Path(std::string("c/lab/") + file), "x");
    }
    PlatformSetDrive('C', dir_.Path("c"), "");

    // A 600 x 600 chooser at (212, 84).
    UiLayout layout{212, 84, 600, 600, "Importing experiment"};
    layout.controls = {
        {"CStaticText", 5, 40, 44, 500, 20, nullptr},
        {"CListBoxLevelChoose", 8, 40, 80, 460, 320, nullptr},
        {"CBtnScroll", 6, 516, 80, 48, 32, "Up"},
        {"CBtnScroll", 7, 516, 368, 48, 32, "Down"},
        {"CEditString", 10, 40, 430, 460, 25, nullptr},
        {"CBtnMessageBox", 1, 80, 500, 160, 32, "OK"},
        {"CBtnMessageBox", 2, 320, 500, 160, 32, "Cancel"},
    };
    CDlgFileOpen dialog;
    dialog.SetOwner(&host_);
    ASSERT_EQ(dialog.LoadLayout(WriteUiLayout(dir_, "fileopen.vsc", layout).c_str()), S_OK);
    root_.Attach(dialog, 9);
    dialog.SetExtension("pwe");
    dialog.Open(nullptr, "Import", "c:/lab", nullptr);
    auto* list = dynamic_cast<CMirnListBox*>(dialog.GetChildById(8));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 9u);  // "[..]", three folders, five files
    ASSERT_EQ(list->GetItemText(list->GetItemAt(6)), "Domino");
    // A press on the seventh row (rows of 16 from y 164) selects the file and names it.
    root_.Click(400, 164 + 6 * 16 + 8);
    ASSERT_EQ(list->GetCurSel(), list->GetItemAt(6));
    DrawPicture();
    EXPECT_NE(host_.SavePicture("file_open"), "");

    // The bar under the selected row, right of its text; none under the row above.
    const uint32_t bar = host_.At(212 + 40 + 400, 164 + 6 * 16 + 8);
    EXPECT_TRUE(ColourWithin(bar, 0x679ABA, 4)) << std::hex << bar;
    EXPECT_FALSE(ColourWithin(host_.At(212 + 40 + 400, 164 + 5 * 16 + 8), 0x679ABA, 40));
    dialog.Hide();
}

}  // namespace
