// The seam between the game and what it hosts: every entry of UiHost (game/ui/ui_host.h) and of
// GameHost (game/simulation/game_host.h), called through the interface on a started Game. One
// row per entry; the rows marked "stand-in" answer harmlessly until the part of the game that
// builds the entry lands, and that part replaces its rows with its own checks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/keys.h"
#include "engine/core/lab_archive.h"
#include "engine/gui/mirn_list_box.h"
#include "engine/gui/mirn_wnd.h"
#include "engine/sound/sound_library.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "game/ui/hint_tooltip.h"
#include "game/ui/message_list.h"
#include "platform/cd/cd_audio.h"
#include "platform/input/dik.h"
#include "platform/input/physical_key.h"
#include "platform/win/cursor.h"
#include "platform/win/file_system.h"
#include "platform/win/messages.h"
#include "tests/game/flow/campaign_kit.h"
#include "tests/game/flow/counting_window.h"
#include "tests/game/flow/flow_runner.h"

namespace {

// Drives one started Game through its two interfaces and reads the effect back from the concrete
// objects. A test hands RunRows a table, and every row receives the same Game three times: as
// itself, as UiHost and as GameHost. A typical row calls an entry through the interface, then
// looks at the controller, level, desktop or device behind it. The rows of a table share that game
// and run in order, so what one leaves behind is what the next one finds; many rows therefore put
// back what they changed, and some rely on what an earlier row built.
class GameSeam : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        // Set before Start, because the game looks for its devices as it starts. With recording on
        // there is no sound device, which the HasSoundDevice and PlayResultSound rows count on.
        recording = true;
        // Exactly these two modes are what the GetDisplayModes row counts, and they are the sizes
        // the ChangeDisplayMode row asks for.
        setup->modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
        // A fatal failure here makes the test framework skip the rows but still call TearDown, so
        // Finish also runs after a start that failed.
        ASSERT_EQ(Start(), S_OK);
    }
    // The queue is emptied after Finish, so anything posted while the game closes is dropped too.
    // Otherwise a message such as the WM_QUIT of the Quit row could reach the next test.
    void TearDown() override {
        Finish();
        PlatformResetMessageQueue();
        GameFlowTest::TearDown();
    }

    // The check is a std::function rather than a plain function pointer because some rows capture
    // the fixture to reach setup, game() and Frame().
    struct Row {
        const char* entry;
        std::function<void(Game&, UiHost&, GameHost&)> check;
    };
    // An ASSERT that fails inside a row leaves only that row's lambda, and the loop goes on with
    // the next one. A row that depends on the failed one may then fail as well, so read the first
    // trace first.
    void RunRows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.entry);
            Game& g = game();
            row.check(g, g, g);
        }
    }
    // The desktop's children, which every stand-in leaves as they are.
    static uint32_t DesktopChildren(Game& g) { return g.GetDesktop()->GetChildCount(); }
};

TEST_F(GameSeam, UiHostResourcesAndOptions) {
    RunRows({
        {"GetGuiGfxHandler",
         [](Game& g, UiHost& h, GameHost&) {
             ASSERT_EQ(h.GetGuiGfxHandler(), g.GetGuiGfxHandler());
             EXPECT_NE(h.GetGuiGfxHandler()->Find("TEXTURE_GUI_BUTTON"), nullptr);
         }},
        {"GetGfxHandler",
         [](Game&, UiHost& h, GameHost&) {
             EXPECT_NE(h.GetGfxHandler()->Find(kFlowShaderTexture), nullptr);
         }},
        {"GetMenuFont, GetMenuFontTexture",
         [](Game& g, UiHost& h, GameHost&) {
             EXPECT_EQ(h.GetMenuFont(), g.GetGuiGfxHandler()->Find("FONT_MENU_FONT"));
             EXPECT_EQ(h.GetMenuFontTexture(), g.GetGuiGfxHandler()->Find("FONT_MENU_TEXTURE"));
             EXPECT_NE(h.GetMenuFont(), nullptr);
             EXPECT_NE(g.GetMousePointerTexture(), nullptr);
         }},
        {"GetStringTable",
         [](Game& g, UiHost& h, GameHost&) {
             EXPECT_EQ(h.GetStringTable(), &g.GetZorGame()->m_StringTable);
         }},
        {"GetOption, SetOption",
         [](Game& g, UiHost& h, GameHost&) {
             // Each option of the dialog reaches the member of its key.
             for (int32_t i = 0; i <= static_cast<int32_t>(UiHost::Option::ToolTips); ++i) {
                 const auto option = static_cast<UiHost::Option>(i);
                 // The value differs for each option, so GetOption cannot pass on a number left by
                 // the round before: option 0 gets 1000, option 1 gets 1001. The loop needs
                 // ToolTips to stay the last enumerator and the values to run without gaps from 0.
                 h.SetOption(option, 1000 + i);
                 EXPECT_EQ(h.GetOption(option), 1000 + i);
             }
             // Reading by the game's own key catches a setter and a getter that agree on the wrong
             // member. ToolTips is number 12 of the dialog, so its key must hold 1012, and
             // MusicCDOrder, number 11, must hold 1011.
             EXPECT_EQ(g.GetOptionValue(GameOption::ToolTips), 1000 + 12);
             EXPECT_EQ(g.GetOptionValue(GameOption::MusicCDOrder), 1000 + 11);
             // A stray write by the loop would have left 1000 or more here.
             EXPECT_EQ(g.GetOptionValue(GameOption::Professor), 1);  // not the dialog's
         }},
        {"HasSoundDevice", [](Game&, UiHost& h, GameHost&) { EXPECT_FALSE(h.HasSoundDevice()); }},
        {"GetSoundLibrary",
         [](Game& g, UiHost& h, GameHost&) {
             ASSERT_EQ(h.GetSoundLibrary(), g.GetSoundLibrary());
             EXPECT_NE(h.GetSoundLibrary()->Find("SOUND_CLICK"), nullptr);
         }},
        {"GetThemeStream",
         [](Game& g, UiHost& h, GameHost&) {
             EXPECT_EQ(h.GetThemeStream(), &g.GetZorGame()->m_MusicStream);
         }},
        {"GetCdPlayer, SetCdTrack",
         [](Game& g, UiHost& h, GameHost&) {
             EXPECT_EQ(h.GetCdPlayer(), g.GetCdPlayer());
             h.SetCdTrack(5);
             EXPECT_EQ(g.GetCdTrack(), 5);
         }},
        {"GetDisplayModes",
         [](Game&, UiHost& h, GameHost&) {
             ASSERT_NE(h.GetDisplayModes(), nullptr);
             EXPECT_EQ(h.GetDisplayModes()->size(), 2u);
         }},
        {"GetLabKey",
         [](Game&, UiHost& h, GameHost&) { EXPECT_STREQ(h.GetLabKey(), LabKeySetting().text); }},
        {"GetIEPath, SetIEPath, SetLabNameGame",
         [](Game& g, UiHost& h, GameHost&) {
             h.SetIEPath("c:/games");
             EXPECT_STREQ(h.GetIEPath(), "c:/games");
             h.SetLabNameGame("other");
             EXPECT_STREQ(g.GetLabNameGame(), "other");
         }},
        {"SetMainClock",
         [](Game& g, UiHost& h, GameHost&) {
             h.SetMainClock(3.5);
             // Plain equality is enough, since 3.5 has an exact binary form and no frame runs
             // between the two calls.
             EXPECT_EQ(g.GetMainTime(), 3.5);
         }},
    });
}

TEST_F(GameSeam, UiHostWindowsAndTheDisplay) {
    RunRows({
        {"GetDesktop",
         [](Game& g, UiHost& h, GameHost&) {
             CWndDesktop* desktop = h.GetDesktop();
             EXPECT_EQ(g.GetRootWindow().GetChildById(0), desktop);
             EXPECT_TRUE(desktop->IsFocused());
             EXPECT_TRUE(desktop->IsVisible());
             EXPECT_STREQ(desktop->GetName().GetText(), "Desktop");
             // The layout size is the one the GUI is designed in, not the display's. The
             // ChangeDisplayMode row below relies on this when it expects a scale of 640 / 1024.
             EXPECT_EQ(desktop->GetLayoutRect(), (GuiRect{0, 0, 1024, 768}));
             // Pairs each dialog with its fixed child id. The ids run from 1 to 10 with 4 left
             // out, which is checked after the loop. The highest, 10, also decides the id that the
             // message box gets further down.
             const std::vector<std::pair<CMirnWnd*, int32_t>> dialogs = {
                 {g.GetDlgOptionMenu(), 1},    {g.GetDlgStartLevel(), 2},
                 {g.GetDlgCreditsMenu(), 3},   {g.GetDlgChooseLevel(), 5},
                 {g.GetDlgLabChoose(), 6},     {g.GetDlgMemoBox(), 7},
                 {g.GetDlgLevelProperty(), 8}, {g.GetDlgFileOpen(), 9},
                 {g.GetDlgLevelDone(), 10}};
             for (const auto& [dialog, id] : dialogs) {
                 EXPECT_EQ(desktop->GetChildById(id), dialog) << id;
                 // Game has several bases, and the cast picks the GuiOwner part of it, so the
                 // comparison is made on the pointer type the dialog returns.
                 EXPECT_EQ(dialog->GetOwner(), static_cast<GuiOwner*>(&g)) << id;
                 EXPECT_FALSE(dialog->IsVisible()) << id;
             }
             EXPECT_EQ(desktop->GetChildById(4), nullptr);
             // Compares the runtime class, which a dialog built as a plain window would fail even
             // with the right id and owner.
             EXPECT_EQ(g.GetDlgOptionMenu()->GetClass(), CDlgOptionMenu::GetThisClass());
         }},
        {"GetDlgFileOpen",
         [](Game& g, UiHost& h, GameHost&) { EXPECT_EQ(h.GetDlgFileOpen(), g.GetDlgFileOpen()); }},
        {"memo set-up",
         [](Game& g, UiHost&, GameHost&) {
             ASSERT_NE(g.GetDlgMemoBox()->GetMemo(), nullptr);
             ASSERT_NE(g.GetDlgLevelProperty()->GetMemo(), nullptr);
         }},
        {"ChangeDisplayMode",
         [this](Game& g, UiHost& h, GameHost&) {
             EXPECT_EQ(h.ChangeDisplayMode(640, 480, 32, 0, 0, 0), S_OK);
             EXPECT_EQ(g.GetDevice().GetDisplaySettings()->width, 640u);
             // 640 pixels over the 1024 units of the desktop's layout give 0.625.
             EXPECT_FLOAT_EQ(g.GetGuiScaleX(), 0.625f);
             // Makes the device refuse the next Reset, so the switch to 800x600 has to report a
             // failing HRESULT and leave the settings at the 640 of the switch that worked.
             setup->Inject("Reset", {D3DERR_INVALIDCALL});
             EXPECT_LT(h.ChangeDisplayMode(800, 600, 32, 0, 0, 0), 0);
             EXPECT_EQ(g.GetDevice().GetDisplaySettings()->width, 640u);
         }},
        {"OnSetCursor",
         [](Game& g, UiHost& h, GameHost&) {
             int width = 0;
             int height = 0;
             g.GetWindow()->GetClientSize(&width, &height);
             // The pointer is put in the middle of the client area, so the answers below depend on
             // the option and not on where an earlier test left the pointer.
             PlatformNoteCursorPos(width / 2, height / 2);
             PlatformShowCursor(true);  // shown by its count: the shape decides
             g.SetOptionValue(GameOption::SoftwareCursor, 1);
             // A result of 1 means the game has dealt with the cursor and hidden the system's; 0,
             // with the option off, leaves the system's cursor showing.
             EXPECT_EQ(h.OnSetCursor(), 1);
             EXPECT_FALSE(PlatformIsCursorVisible());
             g.SetOptionValue(GameOption::SoftwareCursor, 0);
             EXPECT_EQ(h.OnSetCursor(), 0);
             EXPECT_TRUE(PlatformIsCursorVisible());
             // Takes back the PlatformShowCursor(true) above. The calls are counted, so an
             // unpaired one would keep the cursor shown for the tests that follow.
             PlatformShowCursor(false);
             // The window procedure asks the same slot.
             g.SetOptionValue(GameOption::SoftwareCursor, 1);
             EXPECT_EQ(CMirnGame::WndProc(g.GetWindow(), WM_SETCURSOR, 0, 0), 1);
         }},
        {"Update: the GUI's events and update, none while paused",
         [](Game& g, UiHost&, GameHost&) {
             CountingWindow counter;
             // Adding a child under id 60 can move the desktop's last id, from which new children
             // are numbered. It is kept here and restored at the end of the row; without that, the
             // message box of a later row would not get id 11.
             const int32_t lastId = g.GetDesktop()->GetLastChildId();
             g.GetDesktop()->AddChild(&counter, 60);
             counter.Show();
             CMirnWnd::SetFocus(&counter);
             for (const uint8_t paused : {0, 1}) {
                 SCOPED_TRACE(static_cast<int>(paused));
                 // Both counts restart in each round. Otherwise the paused round, which must see 0
                 // and 0, would still hold the 2 keys and 1 update of the running round.
                 counter.updates = counter.keys = 0;
                 g.SetPaused(paused);
                 PlatformEvent key;
                 key.type = PlatformEventType::KeyDown;
                 key.key = PK_A;
                 PlatformRouteEvent(key);
                 key.type = PlatformEventType::KeyUp;
                 PlatformRouteEvent(key);
                 EXPECT_EQ(static_cast<CMirnGame&>(g).Update(0.0), S_OK);
                 // One press and one release make two key events for the focused window. Events
                 // are routed before Update is called, so the paused round shows that Update does
                 // not pass them on.
                 EXPECT_EQ(counter.keys, paused != 0 ? 0 : 2);
                 EXPECT_EQ(counter.updates, paused != 0 ? 0 : 1);
             }
             g.SetPaused(0);
             counter.Hide();
             CMirnWnd::SetFocus(g.GetDesktop());
             g.GetDesktop()->SetLastChildId(lastId);  // the next rows count from the dialogs
         }},
        {"OnMciNotify: no drive, no track change",
         [](Game& g, UiHost& h, GameHost&) {
             // Track 5 is a known starting point: a notification taken as the end of a track would
             // move it on, and without a drive it has to stay.
             h.SetCdTrack(5);
             CMirnGame::WndProc(g.GetWindow(), MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
             EXPECT_EQ(g.GetCdTrack(), 5);
         }},
        {"MessageBox, InputBox",
         [](Game& g, UiHost& h, GameHost&) {
             // The box takes the first id after the dialogs, 10 + 1 = 11. This holds only while
             // the rows before leave the desktop's last id at 10.
             EXPECT_EQ(h.MessageBox("Text", "Caption", h.GetDesktop(), 8), 11);
             g.GetDesktop()->GetChildById(11)->Close();
         }},
        {"Quit",
         [](Game& g, UiHost& h, GameHost&) {
             // Kept as the last row, because it clears the running flag of the game the table
             // shares.
             h.Quit();
             EXPECT_EQ(g.IsRunning(), 0);
             PlatformMsg msg;
             // Takes the first message waiting, so the rows before must not leave one of their own
             // in the queue. The wParam of WM_QUIT is the exit code, here 0.
             ASSERT_TRUE(PlatformPeekMessage(&msg));
             EXPECT_EQ(msg.message, static_cast<uint32_t>(WM_QUIT));
             EXPECT_EQ(msg.wParam, 0u);
         }},
    });
}

TEST_F(GameSeam, UiHostGameStateAndActions) {
    RunRows({
        {"GetMode, SetMode",
         [](Game& g, UiHost& h, GameHost&) {
             h.SetMode(4);
             EXPECT_EQ(g.GetZorGame()->nMode, 4);
             EXPECT_EQ(h.GetMode(), 4);
         }},
        {"GetGameMode", [](Game&, UiHost& h, GameHost&) { EXPECT_EQ(h.GetGameMode(), 0); }},
        {"GetLevelID, SetLevelID",
         [](Game& g, UiHost& h, GameHost&) {
             h.SetLevelID(3);
             EXPECT_EQ(g.GetZorGame()->m_nLevelID, 3);
             EXPECT_EQ(h.GetLevelID(), 3);
         }},
        {"GetLab", [](Game& g, UiHost& h,
                      GameHost&) { EXPECT_EQ(h.GetLab(), g.GetZorGame()->m_pLab.get()); }},
        {"IsPlayMode",
         [](Game& g, UiHost& h, GameHost&) {
             g.GetZorGame()->m_bPlayMode = 1;
             EXPECT_TRUE(h.IsPlayMode());
             g.GetZorGame()->m_bPlayMode = 0;
         }},
        {"SetCompleted, SetChanged, SetTaskText, SetLevelValue",
         [](Game& g, UiHost& h, GameHost&) {
             h.SetCompleted(1);
             h.SetChanged(1);
             h.SetTaskText(CMirnString("Ring the bell"));
             h.SetLevelValue(90);
             // The four setters write to the current level object and not to the controller. The
             // value given to SetLevelValue arrives in m_nTimeValue.
             const CZORLevel* level = g.GetZorGame()->m_pLevel.get();
             EXPECT_EQ(level->bCompleted, 1);
             EXPECT_EQ(level->bChanged, 1);
             EXPECT_STREQ(level->m_strTask.GetText(), "Ring the bell");
             EXPECT_EQ(level->m_nTimeValue, 90);
         }},
        {"GetInputKind, SetInputKind, GetRenameItem",
         [](Game& g, UiHost& h, GameHost&) {
             h.SetInputKind(2);
             EXPECT_EQ(g.GetZorGame()->m_nInputKind, 2);
             EXPECT_EQ(h.GetInputKind(), 2);
             // Kind 2 is what RenameExperiment sets while its box is open, so it is put back to 0
             // before other rows run.
             h.SetInputKind(0);
             EXPECT_EQ(h.GetRenameItem(), g.GetZorGame()->m_pRenameItem);
         }},
        {"selected record, question, record to delete, skip speech, import",
         [](Game& g, UiHost& h, GameHost&) {
             CZORGame* zor = g.GetZorGame();
             ExperimentRecord* record = reinterpret_cast<ExperimentRecord*>(zor);  // any address
             h.SetSelectedRecord(record);
             h.SetQuestion(8);
             h.SetRecordToDelete(record);
             h.SetSkipStartSpeech(1);
             h.SetImport(1);
             EXPECT_EQ(zor->m_pSelectedRecord, record);
             EXPECT_EQ(zor->m_nQuestion, 8);
             EXPECT_EQ(zor->m_pRecordToDelete, record);
             EXPECT_EQ(zor->m_bSkipStartSpeech, 1);
             EXPECT_EQ(zor->m_bImport, 1);
             EXPECT_EQ(h.GetSelectedRecord(), record);
             EXPECT_EQ(h.GetQuestion(), 8);
             EXPECT_EQ(h.GetRecordToDelete(), record);
             EXPECT_EQ(h.GetSkipStartSpeech(), 1);
             EXPECT_EQ(h.GetImport(), 1);
             // The record pointer is really the controller's address and good only for comparing.
             // It has to be gone before a later row loads or deletes an experiment through these
             // members.
             h.SetSelectedRecord(nullptr);
             h.SetQuestion(0);
             h.SetRecordToDelete(nullptr);
             h.SetSkipStartSpeech(0);
             h.SetImport(0);
         }},
        {"GetMessages, GetTooltip",
         [](Game& g, UiHost& h, GameHost&) {
             EXPECT_NE(h.GetMessages(), nullptr);
             EXPECT_EQ(h.GetMessages(), g.GetZorGame()->m_pMessages.get());
             EXPECT_NE(h.GetTooltip(), nullptr);
             EXPECT_EQ(h.GetTooltip(), g.GetZorGame()->m_pTooltip.get());
         }},
        {"the ticker expires and the tooltip is fed in every frame of the game's update",
         [this](Game& g, UiHost& h, GameHost&) {
             MessageList* ticker = h.GetMessages();
             // Notices posted during the start would spoil the counts below, so the list begins
             // empty.
             ticker->Clear();
             const uint32_t before = 0;
             ticker->Add("seam notice", false);
             ASSERT_EQ(ticker->GetCount(), before + 1);
             const double posted = g.GetGameTime();
             // A notice lives for about five seconds of game time. The loop stops at the first
             // frame at or past 4.9, where the notice must still be there, so a frame has to be
             // shorter than the 0.1 seconds left. By 5.2 it must be gone.
             while (g.GetGameTime() - posted < 4.9) {
                 Frame();
             }
             EXPECT_EQ(ticker->GetCount(), before + 1);
             while (g.GetGameTime() - posted < 5.2) {
                 Frame();
             }
             EXPECT_EQ(ticker->GetCount(), before);
             // A held button restarts the hover time of every frame while "ToolTips" is on.
             HintTooltip* tooltip = h.GetTooltip();
             // Input is scripted by frame number, so frames + 1 means the very next Frame() call
             // sees the button go down.
             game().Button(game().frames + 1, 0, true);
             Frame();
             EXPECT_EQ(tooltip->GetHoverStart(), g.GetGameTime());
             g.SetOptionValue(GameOption::ToolTips, 0);
             Frame();
             // With the option off the tooltip is no longer fed: its hover start stays at the
             // previous frame's time while game time moves on, although the button is still held.
             EXPECT_LT(tooltip->GetHoverStart(), g.GetGameTime());
             g.SetOptionValue(GameOption::ToolTips, 1);
             // Releases the button and runs the frame that delivers it, so the next rows do not
             // start with a button held.
             game().Button(game().frames + 1, 0, false);
             Frame();
         }},
        {"GetTooltip: drawn by the frame (DrawTooltip)",
         [this](Game& g, UiHost& h, GameHost&) {
             CZORGame* zor = g.GetZorGame();
             HintTooltip* tip = h.GetTooltip();
             double clock = 0.0;
             // The first call starts the hover at 0.0 on a clock of the row's own, and the second,
             // at 2.0, finds the pointer still on the same element long enough for the tip to be
             // due. No real frames are needed.
             tip->Update("mo_prof", false, &clock);
             clock = 2.0;
             ASSERT_TRUE(tip->Update("mo_prof", false, &clock));
             zor->m_bPlayMode = 0;
             // An element that is not null is what brings in the editor's second text; which one
             // it is does not matter here. The two numbers set below are the 2 and the 5 of
             // "(2/5)".
             zor->m_pContextElement = zor->m_pCursor;
             zor->m_nTooltipPlaced = 2;
             zor->m_nTooltipLimit = 5;
             // The text runs of one frame's drawing.
             auto texts = [&](bool focused, int32_t tooltips) {
                 CMirnWnd::SetFocus(focused ? static_cast<CMirnWnd*>(g.GetDesktop()) : nullptr);
                 g.SetOptionValue(GameOption::ToolTips, tooltips);
                 // The journal is cleared after the setup and before Render, so only the calls of
                 // this one frame are counted.
                 setup->journal->Clear();
                 EXPECT_EQ(g.Render(), S_OK);
                 size_t n = 0;
                 for (const std::string& call : setup->journal->Texts("DrawPrimitive")) {
                     // Keeps the calls whose text starts with primitive type 4, the triangle list.
                     // Other parts of the frame may draw such lists too, which is why the checks
                     // compare with a baseline and not with a fixed number.
                     n += call.rfind("DrawPrimitive(4, ", 0) == 0 ? 1 : 0;
                 }
                 return n;
             };
             // The baseline: the same frame with tooltips off. One more list is expected for each
             // text shown.
             const size_t off = texts(true, 0);
             // "The professor" and the editor's "(2/5)".
             EXPECT_EQ(texts(true, 1), off + 2);
             // The tip belongs to the desktop's focus: with no window focused neither text is
             // drawn, even though the option is on.
             EXPECT_EQ(texts(false, 1), off);
             zor->m_pContextElement = nullptr;
             // Without a context element the "(2/5)" goes and the name alone remains, hence one
             // more than the baseline instead of two.
             EXPECT_EQ(texts(true, 1), off + 1);
             CMirnWnd::SetFocus(g.GetDesktop());
             tip->Update("", false, &clock);
         }},
        {"ShowStartScreen, StartCampaign, GameLevelDoneContinue, InitNextLevel",
         [](Game& g, UiHost& h, GameHost&) {
             CZORGame* zor = g.GetZorGame();
             // The first row of this table left the mode at 4.
             h.SetMode(0);
             CampaignLab lab;
             lab.experiments = TinyExperiments(g, 2);
             // Written under the name the game itself uses for its campaign, so ShowStartScreen
             // loads this file. The two records counted afterwards prove it came from there.
             ASSERT_TRUE(lab.Write(g.GetLabNameGame()));
             h.ShowStartScreen();
             EXPECT_EQ(zor->m_bStartScreen, 1);
             ASSERT_EQ(zor->m_pLab->GetRecordCount(), 2u);
             h.StartCampaign(0);
             EXPECT_EQ(h.GetGameMode(), 1);
             EXPECT_EQ(h.GetLevelID(), 0);
             // Not solved this time (a replay): no certificate, the next experiment.
             zor->m_bReplay = 1;
             h.GameLevelDoneContinue();
             EXPECT_EQ(h.GetMode(), 0);
             EXPECT_EQ(h.GetLevelID(), 1);
             h.InitNextLevel();
             EXPECT_EQ(zor->m_bStartScreen, 1);
             EXPECT_EQ(h.GetGameMode(), 0);
             g.GetDlgMemoBox()->CloseDialog();
         }},
        {"OnQuestionResult: nothing in the campaign; an unknown code answered Yes cleared",
         [](Game& g, UiHost& h, GameHost&) {
             CZORGame* zor = g.GetZorGame();
             // The row switches between campaign (1) and no campaign (0) by writing the member
             // directly, and puts the old value back at its end.
             const uint8_t gameMode = zor->GameMode;
             zor->GameMode = 1;
             h.SetQuestion(11);
             zor->m_pLevel->bChanged = 0;
             h.OnQuestionResult(true);
             EXPECT_EQ(h.GetQuestion(), 11);
             EXPECT_EQ(zor->m_pLevel->bChanged, 0);
             zor->GameMode = 0;
             h.SetQuestion(42);
             // No is tried before Yes because Yes clears the code: 42 must survive the first
             // answer and become 0 on the second.
             h.OnQuestionResult(false);
             EXPECT_EQ(h.GetQuestion(), 42);
             h.OnQuestionResult(true);
             EXPECT_EQ(h.GetQuestion(), 0);
             zor->GameMode = gameMode;
         }},
        {"LeaveLevel: at once when unchanged (4 as 3), else the name box and true",
         [](Game& g, UiHost& h, GameHost&) {
             CZORGame* zor = g.GetZorGame();
             // Cleared first, so the 1 found after LeaveLevel can only come from that call.
             zor->m_bStartScreen = 0;
             zor->m_pLevel->bChanged = 0;
             EXPECT_FALSE(h.LeaveLevel(4));
             EXPECT_EQ(zor->m_bStartScreen, 1);
             const uint32_t children = DesktopChildren(g);
             // All three flags start at 0, so a sum of 3 afterwards means that LeaveLevel set
             // every one of them.
             zor->m_bButtonHeld[0] = zor->m_bButtonHeld[1] = zor->m_bButtonHeld[2] = 0;
             zor->m_pLevel->bChanged = 1;
             EXPECT_TRUE(h.LeaveLevel(3));
             EXPECT_EQ(h.GetQuestion(), 3);
             // The press that led here is held, so that it does not act again.
             EXPECT_EQ(zor->m_bButtonHeld[0] + zor->m_bButtonHeld[1] + zor->m_bButtonHeld[2], 3);
             EXPECT_EQ(DesktopChildren(g), children + 1);
             // The box gets its id at run time, so the desktop is asked for it. Closing the box
             // and clearing bChanged leave the level as unchanged for the rows below.
             g.GetDesktop()->GetChildById(g.GetDesktop()->GetOpenInputBox())->Close();
             zor->m_pLevel->bChanged = 0;
         }},
        {"ToggleSimulation: the level's run stopped and started, past the scored lock",
         [](Game& g, UiHost& h, GameHost&) {
             CZORLevel* level = g.GetZorGame()->m_pLevel.get();
             h.ToggleSimulation();
             // Fatal, because the toggles that follow only make sense from a running level. The
             // flag goes 1, 0, 1, 0, and the last three changes happen while
             // m_nLevelCompletedTries is 1, the state that locks a scored level.
             ASSERT_EQ(level->m_bRunning, 1);
             level->m_nLevelCompletedTries = 1;
             h.ToggleSimulation();
             EXPECT_EQ(level->m_bRunning, 0);
             h.ToggleSimulation();
             EXPECT_EQ(level->m_bRunning, 1);
             h.ToggleSimulation();
             level->m_nLevelCompletedTries = 0;
             EXPECT_EQ(level->m_bRunning, 0);
         }},
        {"SetBackground: no dialog of its own",
         [](Game& g, UiHost& h, GameHost&) {
             const uint32_t children = DesktopChildren(g);
             h.SetBackground(2);
             EXPECT_EQ(DesktopChildren(g), children);
         }},
    });
}

// The laboratories' entries: each reaches the controller's operation.
TEST_F(GameSeam, LaboratoryEntries) {
    // These rows form a chain. The first leaves one record named "Seam", the second lists and
    // renames it to "Renamed", the third saves and loads it under that name, and the fourth
    // exports and imports it. Moving or dropping a row breaks the ones after it.
    RunRows({
        {"LoadGameLab, SaveLab, SavePlayerLab, SaveCampaignLab",
         [](Game& g, UiHost& h, GameHost& s) {
             LabArchive* lab = g.GetZorGame()->m_pLab.get();
             lab->NewRecord("Seam");
             // A load that finds no file still empties the laboratory: the record made just before
             // is gone and the count falls from 1 to 0.
             h.LoadGameLab();  // the flow tree has no campaign laboratory
             EXPECT_EQ(lab->GetRecordCount(), 0u);
             // A fresh record, so that there is something to save. It stays in place for the rows
             // below.
             lab->NewRecord("Seam");
             EXPECT_GT(h.SaveLab(), 0u);
             EXPECT_TRUE(PlatformFileExists("data/labs/My Lab.pwl"));
             EXPECT_EQ(s.SavePlayerLab(), S_OK);
             EXPECT_EQ(s.SaveCampaignLab(), S_OK);
             EXPECT_TRUE(PlatformFileExists("data/labs/campaign.pwl"));
         }},
        {"FillExperimentList, RenameExperiment, AcceptRename",
         [](Game& g, UiHost& h, GameHost&) {
             h.FillExperimentList();
             CMirnListBox* list = g.GetDlgChooseLevel()->GetList();
             ASSERT_EQ(list->GetItemCount(), 1u);
             // The item's text is the position in the list, counted from 1, followed by the
             // record's name.
             EXPECT_STREQ(list->GetItemText(list->GetItemAt(0)).GetText(), "1. Seam");
             const uint32_t children = DesktopChildren(g);
             // A rename without an item is ignored: no box is opened, so the number of desktop
             // children stays the same.
             h.RenameExperiment(nullptr);
             EXPECT_EQ(DesktopChildren(g), children);
             h.RenameExperiment(list->GetItemAt(0));
             EXPECT_EQ(DesktopChildren(g), children + 1);
             EXPECT_EQ(h.GetInputKind(), 2);
             EXPECT_EQ(h.GetRenameItem(), list->GetItemAt(0));
             EXPECT_TRUE(h.AcceptRename(CMirnString("Renamed"), list->GetItemAt(0)));
             // The item is relabelled where it stands and keeps its "1. "; the list is not filled
             // again in between.
             EXPECT_STREQ(list->GetItemText(list->GetItemAt(0)).GetText(), "1. Renamed");
             EXPECT_EQ(h.GetInputKind(), 0);
             // AcceptRename resets the input kind but leaves the box to its caller, so the row
             // closes it.
             g.GetDesktop()->GetChildById(g.GetDesktop()->GetOpenInputBox())->Close();
         }},
        {"AcceptSaveAs, AcceptOverwrite, LoadExperiment",
         [](Game& g, UiHost& h, GameHost&) {
             LabArchive* lab = g.GetZorGame()->m_pLab.get();
             // Saving needs a current record, and record 0 is the one renamed in the row before.
             lab->SetCurrentRecord(lab->GetRecord(0));
             EXPECT_TRUE(h.AcceptSaveAs(CMirnString("Renamed")));  // its own name: saved in place
             EXPECT_EQ(lab->GetRecordCount(), 1u);
             EXPECT_GT(lab->GetRecord(0)->GetSize(), 0u);
             EXPECT_TRUE(h.AcceptOverwrite());  // no question open: nothing but the mode
             EXPECT_EQ(h.GetInputKind(), 0);
             // Loading no record has to be harmless, so this line passes simply by returning.
             g.LoadExperiment(nullptr);
             // The name is emptied first, so "Renamed" can only come out of the record's saved
             // data, which AcceptSaveAs wrote above.
             g.GetZorGame()->m_pLevel->m_szName[0] = 0;
             g.LoadExperiment(lab->GetRecord(0));
             EXPECT_STREQ(g.GetZorGame()->m_pLevel->m_szName, "Renamed");
         }},
        {"ExportExperiment, ImportExperiment",
         [](Game& g, UiHost& h, GameHost&) {
             CMirnListBox* list = g.GetDlgChooseLevel()->GetList();
             // ExportExperiment is given only a file name and a key; which experiment it writes
             // comes from the list's selection. The extension is added to the name, so "seam"
             // becomes seam.pwe.
             list->SetCurSel(list->GetItemAt(0));
             h.ExportExperiment("seam", h.GetLabKey());
             EXPECT_TRUE(PlatformFileExists("seam.pwe"));
             // Read back with the same key it was written with. The imported experiment has the
             // name of the one already there, so it takes its place and the count stays 1 instead
             // of rising to 2.
             h.ImportExperiment("seam", h.GetLabKey());
             EXPECT_EQ(g.GetZorGame()->m_pLab->GetRecordCount(), 1u);  // the same name replaced
         }},
    });
}

TEST_F(GameSeam, GameHostEntries) {
    RunRows({
        {"FindSound",
         [](Game&, UiHost&, GameHost& s) {
             GameSound* click = s.FindSound("SOUND_CLICK");
             ASSERT_NE(click, nullptr);
             EXPECT_EQ(s.FindSound("SOUND_CLICK"), click);  // kept
             // An unknown name, like a null one below, gives an object and not null, so callers
             // can play what they get without a check. Playing it starts nothing.
             GameSound* unknown = s.FindSound("SOUND_NONE");
             ASSERT_NE(unknown, nullptr);
             EXPECT_EQ(unknown->Play(-1), -1);  // silent
             EXPECT_EQ(unknown->IsPlaying(0), 0);
             EXPECT_NE(s.FindSound(nullptr), nullptr);
             s.StopAllSounds();
         }},
        {"ShowLevelDone",
         [](Game& g, UiHost&, GameHost& s) {
             s.ShowLevelDone("Well done");
             CDlgLevelDone* dialog = g.GetDlgLevelDone();
             EXPECT_TRUE(dialog->IsVisible());
             EXPECT_STREQ(dialog->GetChildById(CDlgLevelDone::kPraise)->GetName().GetText(),
                          "Well done");
             // Closed again so the dialog is not left open over the rows that follow.
             dialog->CloseDialog();
         }},
        {"SkipNextFrameTime",
         [](Game& g, UiHost&, GameHost& s) {
             // Sets the clock running first; otherwise the 0 below could simply be the state the
             // game was already in.
             g.ResumeFrameTime();
             s.SkipNextFrameTime();
             EXPECT_EQ(g.IsClockRunning(), 0);
         }},
        {"IsPaused",
         [](Game& g, UiHost&, GameHost& s) {
             g.SetPaused(1);
             EXPECT_TRUE(s.IsPaused());
             g.SetPaused(0);
             EXPECT_FALSE(s.IsPaused());
         }},
        {"IsKeyDown, IsButtonDown",
         [this](Game& g, UiHost&, GameHost& s) {
             FlowGame& f = game();
             // The key goes in as a physical key and is asked for by its DirectInput code, so the
             // row also covers the mapping between the two.
             f.Key(f.frames + 1, PK_A, true);
             f.Button(f.frames + 1, 2, true);
             // Button 3 is really pressed in the same frame, so the false answer for it below
             // comes from the range check and not from a button that is up.
             f.Button(f.frames + 1, 3, true);
             Frame();
             EXPECT_TRUE(s.IsKeyDown(DIK_A));
             EXPECT_FALSE(s.IsKeyDown(DIK_SPACE));
             EXPECT_TRUE(s.IsButtonDown(kMouseMiddle));
             EXPECT_FALSE(s.IsButtonDown(kMouseLeft));
             EXPECT_FALSE(g.IsMouseButtonDown(3));  // only buttons 0 to 2
         }},
        {"GetMousePos, GetGameTime",
         [this](Game& g, UiHost&, GameHost& s) {
             FlowGame& f = game();
             // The move takes effect in the next frame, so GetMousePos is asked only after
             // Frame().
             f.MouseMove(f.frames + 1, 123, 45);
             Frame();
             int32_t x = 0;
             int32_t y = 0;
             s.GetMousePos(&x, &y);
             EXPECT_EQ(x, 123);
             EXPECT_EQ(y, 45);
             EXPECT_EQ(s.GetGameTime(), g.GetGameTime());
         }},
        {"ClearSelection",
         [](Game& g, UiHost&, GameHost& s) {
             // The held parts stay where they are and the hold group follows the cursor again.
             CZORGame* zor = g.GetZorGame();
             ObjectTreeNode* held = g.GetSceneWorld()->GetLiveTree()->NewNode("held");
             ASSERT_TRUE(zor->m_pSelection->AddChild(held));
             // Both flags are set to the opposite of what ClearSelection must leave: the held part
             // goes from 1 to 0 and the group from 0 to 1.
             held->usesPosRel = 1;
             zor->m_pSelection->usesPosRel = 0;
             s.ClearSelection();
             EXPECT_EQ(zor->m_pSelection->usesPosRel, 1);
             EXPECT_EQ(held->usesPosRel, 0);
             // Takes the part out again so the selection is empty for the rows that follow.
             zor->m_pSelection->RemoveChild(held, true);
         }},
        {"HasFocus",
         [](Game& g, UiHost&, GameHost& s) {
             CMirnWnd::SetFocus(g.GetDesktop());
             EXPECT_TRUE(s.HasFocus());
             // The option menu is a child of the desktop, yet its focus does not count: HasFocus
             // asks for the desktop itself.
             CMirnWnd::SetFocus(g.GetDlgOptionMenu());
             EXPECT_FALSE(s.HasFocus());
             CMirnWnd::SetFocus(g.GetDesktop());
         }},
        {"AddMessage",
         [](Game& g, UiHost&, GameHost& s) {
             s.AddMessage("'bridge' loaded");
             const MessageList* ticker = g.GetZorGame()->m_pMessages.get();
             ASSERT_NE(ticker, nullptr);
             // Fatal, because the count is unsigned and an empty list would turn the index count -
             // 1 into a huge number. Other notices may stand before this one, so only the last
             // entry is compared.
             ASSERT_GE(ticker->GetCount(), 1u);
             EXPECT_STREQ(ticker->GetEntry(ticker->GetCount() - 1)->text, "'bridge' loaded");
         }},
        {"PlayResultSound",
         [](Game& g, UiHost&, GameHost& s) {
             // Without a sound device nothing opens and the professor stays home.
             CZORGame* zor = g.GetZorGame();
             const float home = zor->m_pProf->storedPosRel.x;
             // An arbitrary mark: opening a speech would overwrite it, so finding 7 again shows
             // that nothing was opened.
             zor->m_nSpeechOpenResult = 7;
             s.PlayResultSound(1);
             EXPECT_EQ(zor->m_nSpeechOpenResult, 7);
             EXPECT_EQ(zor->m_pProf->storedPosRel.x, home);
             zor->m_nSpeechOpenResult = 0;
         }},
        // Stand-ins of the parts still to come.
        {"counters, lamp (stand-in)",
         [](Game&, UiHost&, GameHost& s) {
             // Only checks that the calls return; no state is compared afterwards.
             s.UpdateCounter(GameCounter::kScore, 0.01, 10);
             s.UpdateStartScreenLamp(0.01);
         }},
    });
}

}  // namespace
