// The start screen's six notes, each clicked where it lies on the screen (its node projected to
// pixels), and the credits' quit button ending the program.

#include <gtest/gtest.h>

#include <string>

#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_credits_menu.h"
#include "game/ui/dlg_lab_choose.h"
#include "game/ui/dlg_option_menu.h"
#include "game/ui/dlg_start_level.h"
#include "tests/engine/core/temp_folder.h"
#include "tests/game/flow/campaign_kit.h"
#include "tests/game/flow/mouse_kit.h"
#include "tests/game/flow/picking_lab.h"

namespace {

// The notes at their homes on the start screen, each a small box.
std::string MenuWithNotes() {
    using flow_tree_detail::Node;
    using flow_tree_detail::Object;
    const std::vector<std::pair<std::string, std::string>> notes = {
        {"mo_startscreen_note_new_game", "-1.85 0.95"},
        {"mo_startscreen_note_start_level", "-0.95 0.98"},
        {"mo_startscreen_note_choose_lab", "-1.85 0.05"},
        {"mo_startscreen_note_editor", "-0.95 0.02"},
        {"mo_startscreen_note_options", "-1.85 -0.85"},
        {"mo_startscreen_note_quit", "-0.95 -0.85"}};
    picking_lab::Lines body;
    for (const auto& [name, at] : notes) {
        const picking_lab::Lines note =
            Node(name, picking_lab::Join({{"POSREL " + at + " -0.05"},
                                          Object(name + "_o0", "cube", {"SCAL 0.3 0.3 0.1"})}));
        body.insert(body.end(), note.begin(), note.end());
    }
    return flow_tree_detail::Lines(
        picking_lab::WithBody(FlowMenuPipesScript(), "tmo_startscreen_menu_main", body));
}

class StartNotes : public MouseFlowTest {
protected:
    void SetUp() override {
        MouseFlowTest::SetUp();
        recording = true;
        tree.files["scripts/elements/menu_pipes.msc"] = MenuWithNotes();
    }
    D3DXVECTOR3 NotePixel(const char* name) {
        game().GetSceneWorld()->GetLiveTree()->UpdateTransforms(nullptr);
        return NodePixel(Live(name));
    }
    void ClickNote(const char* name) { Click(NotePixel(name)); }
    void FocusDesktop() { CMirnWnd::SetFocus(game().GetDesktop()); }
    static bool Within(const CMirnWnd* window, const CMirnWnd* dialog) {
        for (; window != nullptr; window = window->GetParent()) {
            if (window == dialog) {
                return true;
            }
        }
        return false;
    }
    // A laboratory of n tiny experiments written under the name, owned by the owner.
    void WriteLab(const std::string& name, int32_t n, const std::string& owner) {
        CampaignLab lab;
        lab.owner = owner;
        lab.experiments = TinyExperiments(game(), n);
        ASSERT_TRUE(lab.Write(name));
    }
};

TEST_F(StartNotes, EachNoteDoesItsAction) {
    ASSERT_EQ(Start(), S_OK);
    Step();
    ASSERT_EQ(Zor().m_bStartScreen, 1);
    ASSERT_EQ(Zor().m_pLab->GetRecordCount(), 0u);

    // An empty campaign laboratory: new game and start level do nothing.
    ClickNote("mo_startscreen_note_new_game");
    EXPECT_EQ(Zor().m_bStartScreen, 1);
    EXPECT_EQ(Zor().GameMode, 0);
    ClickNote("mo_startscreen_note_start_level");
    EXPECT_FALSE(game().GetDlgStartLevel()->IsVisible());

    WriteLab(game().GetLabNameGame(), 2, AccessWordSetting().text);
    Zor().ShowStartScreen();
    Step();

    // Start level: the list of the unlocked experiments, focused.
    Zor().m_bNewGame = 1;
    ClickNote("mo_startscreen_note_start_level");
    ASSERT_TRUE(game().GetDlgStartLevel()->IsVisible());
    EXPECT_TRUE(Within(CMirnWnd::GetFocus(), game().GetDlgStartLevel()));
    EXPECT_EQ(Zor().m_bNewGame, 0);
    EXPECT_EQ(game().GetDlgStartLevel()->GetList()->GetItemCount(), 1u);
    game().GetDlgStartLevel()->CloseDialog();
    FocusDesktop();

    // Choose laboratory: the list shown and focused, nMode 4; the next click on the start
    // screen only clears nMode.
    ClickNote("mo_startscreen_note_choose_lab");
    ASSERT_TRUE(game().GetDlgLabChoose()->IsVisible());
    EXPECT_TRUE(Within(CMirnWnd::GetFocus(), game().GetDlgLabChoose()));
    EXPECT_EQ(Zor().nMode, 4);
    game().GetDlgLabChoose()->CloseDialog();
    FocusDesktop();
    ClickNote("mo_startscreen_note_new_game");
    EXPECT_EQ(Zor().nMode, 0);
    EXPECT_EQ(Zor().m_bStartScreen, 1);

    // Options.
    ClickNote("mo_startscreen_note_options");
    EXPECT_TRUE(game().GetDlgOptionMenu()->IsVisible());
    game().GetDlgOptionMenu()->CloseDialog();
    FocusDesktop();

    // New game: the campaign from experiment 0.
    ClickNote("mo_startscreen_note_new_game");
    EXPECT_EQ(Zor().m_bStartScreen, 0);
    EXPECT_EQ(Zor().GameMode, 1);
    EXPECT_EQ(Zor().m_bNewGame, 1);
    EXPECT_EQ(Zor().m_nLevelID, 0);
    game().GetDlgMemoBox()->CloseDialog();

    // The editor: the player's laboratory and its experiment list.
    WriteLab(game().GetLabNameEditor(), 3, "PlayerA");
    Zor().ShowStartScreen();
    FocusDesktop();
    Step();
    ClickNote("mo_startscreen_note_editor");
    EXPECT_EQ(Zor().m_bStartScreen, 0);
    EXPECT_EQ(Zor().GameMode, 0);
    EXPECT_EQ(Zor().m_bPlayMode, 0);
    EXPECT_EQ(Zor().m_pLab->GetRecordCount(), 3u);
    EXPECT_TRUE(game().GetDlgChooseLevel()->IsVisible());
    EXPECT_EQ(Zor().nMode, 1);
    EXPECT_EQ(Finish(), S_OK);
}

TEST_F(StartNotes, QuitOpensTheCreditsWhoseQuitButtonEndsTheProgram) {
    FlowGame& g = game();
    g.OnFrame(3, [this](FlowGame& f) {
        f.SetOptionValue(GameOption::Shadows, 1);
        f.Click(NotePixel("mo_startscreen_note_quit"), 4);
    });
    g.OnFrame(6, [this](FlowGame& f) {
        ASSERT_TRUE(f.GetDlgCreditsMenu()->IsVisible());
        const GuiRect& r =
            f.GetDlgCreditsMenu()->GetChildById(CDlgCreditsMenu::kQuit)->GetScreenRect();
        f.Click(D3DXVECTOR3(static_cast<float>(r.left + r.right) / 2.0f,
                            static_cast<float>(r.top + r.bottom) / 2.0f, 0.0f),
                7);
    });
    EXPECT_EQ(Run(100), 0);
    EXPECT_LT(g.frames, 20);
    EXPECT_NE(ReadBytes("scripts/config/config.vsc").find("Shadows = 1"), std::string::npos);
    ExpectGoldenStart();
}

}  // namespace
