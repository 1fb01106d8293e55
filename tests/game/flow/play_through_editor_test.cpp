// The editor as a new player meets it, on the runtime data tree the build made, drawn on SDL's
// offscreen driver and driven only by synthetic mouse and keyboard input: the start screen's
// editor note and the experiment list's new experiment; a battery and a lamp taken from the
// catalogue's tabs and put on the table, a cable drawn between them with the connect tool; the
// board's save button and its name typed into the input box; the list's export through the file
// dialog into a .pwe, the experiment deleted from the list (Yes to the question) and the .pwe
// imported back through the file dialog with its name typed: the same record, name, elements and
// cable; a truncated copy of the .pwe refused with a message, the laboratory unchanged. Each screen
// passed is saved as artefacts/play_through_editor/NN_<screen>.png below the build folder. One
// test: the start on the data tree is the heavy part.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gui/mirn_edit.h"
#include "engine/gui/mirn_list_box.h"
#include "game/simulation/level_nodes.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_file_open.h"
#include "game/ui/dlg_input_box.h"
#include "game/ui/edit_skin_wood.h"
#include "game/ui/wnd_desktop.h"
#include "tests/game/flow/play_through_kit.h"

namespace {

class PlayThroughEditor : public PlayThroughEditorTest {
protected:
    void SetUp() override {
        PlayThroughEditorTest::SetUp();
        shotFolder = "play_through_editor";
    }
};

TEST_F(PlayThroughEditor, BuildSaveExportDeleteImport) {
    const std::string name = "Lamp test";
    StartGame();
    Steps(3);
    ASSERT_EQ(Zor().m_bStartScreen, 1);
    Shot("01_start_screen");

    // The editor note: the player's laboratory and its experiment list; a new experiment.
    // On a fresh data tree the player has no laboratory yet: the first click only sets one up
    // (the ticker says the laboratory could not be loaded and that a new one was set up) and
    // the start screen stays; the second opens the editor.
    ClickNode("mo_startscreen_note_editor");
    if (Zor().m_bStartScreen == 1) {
        ClickNode("mo_startscreen_note_editor");
    }
    ASSERT_EQ(Zor().m_bStartScreen, 0);
    ASSERT_TRUE(List()->IsVisible()) << "the editor note opened no experiment list";
    Shot("02_experiment_list");
    const std::vector<std::string> namesBefore = Names();
    ClickWindow(List()->GetChildById(CDlgChooseLevel::kNewExperiment));
    EXPECT_FALSE(List()->IsVisible());
    // The camera glides to the table and the catalogue comes up.
    Steps(200);
    ASSERT_NE(Elements(), nullptr);
    EXPECT_EQ(Elements()->GetChildCount(), 0u);
    EXPECT_EQ(Zor().m_bPlayMode, 0);
    Shot("03_new_experiment");

    // A battery and a lamp from the catalogue, a cable between them.
    ObjectTreeNode* battery = nullptr;
    ObjectTreeNode* lamp = nullptr;
    ASSERT_TRUE(PlaceBatteryAndLamp(&battery, &lamp));
    Shot("04_parts_placed");
    DrawCable(battery, lamp);
    EXPECT_EQ(Zor().m_pPendingConnection, nullptr);
    Shot("05_cable_drawn");

    // The board's save button, the name typed, Enter.
    ClickNode("mo_button_save");
    ASSERT_NE(InputBox(), nullptr) << "the save button opened no input box";
    TypeInto(InputBox()->GetEdit(), name);
    Shot("06_save_name");
    Tap(PK_RETURN);
    EXPECT_EQ(InputBox(), nullptr);
    std::vector<std::string> namesSaved = namesBefore;
    namesSaved.push_back(name);
    ASSERT_EQ(Names(), namesSaved);
    // The plug dummy still held from the catalogue is let go, not saved as a part.
    ASSERT_EQ(Elements()->GetChildCount(), 2u);
    EXPECT_EQ(Elements()->FindChild("tmo_power_plug_dummy", 0), nullptr);
    EXPECT_EQ(Zor().m_pSelection->GetChildCount(), 0u);
    const std::string saved = RecordBytesOf(name);

    // The list again (the board's load button); the experiment selected, exported.
    ClickNode("mo_button_load");
    ASSERT_TRUE(List()->IsVisible()) << "the load button opened no experiment list";
    CMirnListBox* list = List()->GetList();
    list->SetCurSel(list->GetItemAt(static_cast<int32_t>(namesSaved.size() - 1)));
    Steps(2);
    ClickWindow(List()->GetChildById(CDlgChooseLevel::kExport));
    ASSERT_TRUE(Files()->IsVisible()) << "export opened no file dialog";
    Shot("07_export_dialog");
    ClickWindow(Files()->GetChildById(CDlgFileOpen::kConfirm));
    EXPECT_FALSE(Files()->IsVisible());
    const std::string pwe = std::string(Files()->GetChosenPath().GetText()) + ".pwe";
    EXPECT_TRUE(std::filesystem::exists(pwe)) << pwe;

    // Deleted from the list, Yes to the question.
    ASSERT_TRUE(List()->IsVisible());
    list->SetCurSel(list->GetItemAt(static_cast<int32_t>(namesSaved.size() - 1)));
    ClickWindow(List()->GetChildById(CDlgChooseLevel::kDelete));
    CMirnWnd* question = AnswerBox();
    ASSERT_NE(question, nullptr) << "delete asked nothing";
    Shot("08_delete_question");
    ClickWindow(question->GetChildById(kUiAnswerYes));
    EXPECT_EQ(Names(), namesBefore);

    // Imported back: the file dialog, the name typed, confirmed.
    ASSERT_TRUE(List()->IsVisible());
    ClickWindow(List()->GetChildById(CDlgChooseLevel::kImport));
    ASSERT_TRUE(Files()->IsVisible()) << "import opened no file dialog";
    TypeInto(Files()->GetChildById(CDlgFileOpen::kNameField), name);
    Shot("09_import_dialog");
    ClickWindow(Files()->GetChildById(CDlgFileOpen::kConfirm));
    EXPECT_FALSE(Files()->IsVisible());
    ASSERT_EQ(Names(), namesSaved);
    EXPECT_EQ(RecordBytesOf(name), saved);

    // A truncated copy of the export, imported the same way: refused with a message, the
    // laboratory and its file unchanged.
    {
        std::ifstream in(pwe, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 100u);
        std::ofstream out("cut.pwe", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 6 / 10));
    }
    const std::string labFile = std::string("data/labs/") + game().GetLabNameEditor() + ".pwl";
    const std::string labBytes = ReadBytes(labFile);
    ClickWindow(List()->GetChildById(CDlgChooseLevel::kImport));
    ASSERT_TRUE(Files()->IsVisible());
    TypeInto(Files()->GetChildById(CDlgFileOpen::kNameField), "cut");
    ClickWindow(Files()->GetChildById(CDlgFileOpen::kConfirm));
    EXPECT_EQ(Names(), namesSaved);
    EXPECT_EQ(RecordBytesOf(name), saved);
    EXPECT_EQ(ReadBytes(labFile), labBytes);
    EXPECT_TRUE(TickerSays(game(), Zor().Text("importing_failed")))
        << "the truncated import was not refused on the ticker";
    Shot("10_truncated_import_refused");

    // Opened from the list: the same two elements and their cable.
    list->SetCurSel(list->GetItemAt(static_cast<int32_t>(namesSaved.size() - 1)));
    ClickWindow(List()->GetChildById(CDlgChooseLevel::kChoose));
    Steps(30);
    ASSERT_NE(Elements(), nullptr);
    // The battery and the lamp (and whatever the cable's plug put on the table), the battery's
    // power tag cabled to the lamp's.
    ObjectTreeNode* a = nullptr;
    ObjectTreeNode* b = nullptr;
    for (ObjectTreeNode* element : level_nodes::ChildrenOf(Elements())) {
        a = a == nullptr && std::string(element->GetName()) == "tmo_power_battery" ? element : a;
        b = b == nullptr && std::string(element->GetName()) == "tmo_power_lamp" ? element : b;
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a->FindTag("Power01"), nullptr);
    EXPECT_EQ(a->FindTag("Power01")->partner, b->FindTag("Power01"));
    EXPECT_STREQ(Level().m_szName, name.c_str());
    Shot("11_imported_experiment");
}

}  // namespace
