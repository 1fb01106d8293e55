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

class PlayThroughEditor : public PlayThroughTest {
protected:
    void SetUp() override {
        PlayThroughTest::SetUp();
        shotFolder = "play_through_editor";
    }

    CDlgChooseLevel* List() { return game().GetDlgChooseLevel(); }
    CDlgFileOpen* Files() { return game().GetDlgFileOpen(); }
    CDlgInputBox* InputBox() {
        CWndDesktop* desktop = game().GetDesktop();
        return dynamic_cast<CDlgInputBox*>(desktop->GetChildById(desktop->GetOpenInputBox()));
    }
    // The names of the player's laboratory, in order.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (uint32_t i = 0; Zor().m_pLab != nullptr && i < Zor().m_pLab->GetRecordCount(); ++i) {
            names.push_back(Zor().m_pLab->GetRecord(static_cast<int32_t>(i))->GetName());
        }
        return names;
    }
    std::string RecordBytesOf(const std::string& name) {
        for (uint32_t i = 0; Zor().m_pLab != nullptr && i < Zor().m_pLab->GetRecordCount(); ++i) {
            const ExperimentRecord* r = Zor().m_pLab->GetRecord(static_cast<int32_t>(i));
            if (name == r->GetName()) {
                return std::string(reinterpret_cast<const char*>(r->GetData()), r->GetSize());
            }
        }
        return "(none)";
    }

    // Each character typed as a key press with its text, one frame each.
    void Type(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const uint16_t key = static_cast<uint16_t>(PK_A + i % 26);
            game().Key(game().frames + 1, key, true);
            game().Text(game().frames + 1, text.substr(i, 1));
            game().Key(game().frames + 1, key, false);
            Step();
        }
    }
    // A click into the edit field, its text cleared with backspace and the text typed.
    void TypeInto(CMirnWnd* field, const std::string& text) {
        ASSERT_NE(field, nullptr);
        ClickWindow(field);
        CMirnEdit* edit = dynamic_cast<CMirnEdit*>(field);
        ASSERT_NE(edit, nullptr);
        for (size_t n = std::string(edit->GetText().GetText()).size(); n > 0; --n) {
            Tap(PK_BACKSPACE);
        }
        Type(text);
        EXPECT_EQ(std::string(edit->GetText().GetText()), text);
    }

    // The catalogue's tab clicked, until its bar has come up.
    void OpenTab(const char* tab) {
        ClickNode(tab);
        Steps(60);
    }
    // The catalogue entry taken and put down at (x, y) on the table; the new element or null.
    ObjectTreeNode* PlaceFromCatalogue(const char* name, float x, float y) {
        ObjectTreeNode* entry = Zor().m_pElementBars->FindChild(name, 0);
        EXPECT_NE(entry, nullptr) << name;
        if (entry == nullptr) {
            return nullptr;
        }
        const uint32_t before = Elements()->GetChildCount();
        Click(PixelOver(entry));
        EXPECT_GT(Zor().m_pSelection->GetChildCount(), 0u) << "taking " << name << " held nothing";
        const D3DXVECTOR3 target = TablePixel(x, y);
        MoveTo(target, 4);
        Steps(kSettleFrames);
        Click(target);
        if (Zor().m_pSelection->GetChildCount() > 0) {
            Click(target, kMouseRight);
        }
        EXPECT_EQ(Elements()->GetChildCount(), before + 1) << name << " was not put down";
        return Elements()->GetChildCount() == before + 1
                   ? Elements()->GetChild(static_cast<int32_t>(before))
                   : nullptr;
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
    OpenTab("mo_tab_power");
    ObjectTreeNode* battery = PlaceFromCatalogue("tmo_power_battery", -1.5f, 0.5f);
    ASSERT_NE(battery, nullptr);
    OpenTab("mo_tab_devices");
    ObjectTreeNode* lamp = PlaceFromCatalogue("tmo_power_lamp", 1.5f, 0.5f);
    ASSERT_NE(lamp, nullptr);
    Shot("04_parts_placed");
    OpenTab("mo_tab_connectors");
    Tag* from = battery->FindTag("Power01");
    Tag* to = lamp->FindTag("Power01");
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    ObjectTreeNode* plug = Zor().m_pElementBars->FindChild("tmo_power_plug_dummy", 0);
    ASSERT_NE(plug, nullptr);
    Click(PixelOver(plug));
    Click(TagPixel(from, battery));
    Steps(2);
    Click(TagPixel(to, lamp));
    Steps(2);
    ASSERT_EQ(from->partner, to) << "the connect tool did not join battery and lamp";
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
    bool refused = false;
    const MessageList* ticker = game().GetMessages();
    for (uint32_t i = 0; i < ticker->GetCount(); ++i) {
        refused = refused ||
                  std::string(ticker->GetEntry(i)->text).find(Zor().Text("importing_failed")) !=
                      std::string::npos;
    }
    EXPECT_TRUE(refused) << "the truncated import was not refused on the ticker";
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
