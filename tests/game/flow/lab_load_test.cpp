// The controller's laboratories on a started game: loading the campaign's and the player's
// laboratory over fixture files (format, key, damage, owner lock, terminators), saving both with
// their headers, the laboratory list and the experiment list.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gui/mirn_list_box.h"
#include "game/simulation/zor_level.h"
#include "game/ui/dlg_choose_level.h"
#include "game/ui/dlg_lab_choose.h"
#include "platform/win/file_system.h"
#include "tests/game/flow/lab_kit.h"

namespace {

class LabLoading : public LabFlowTest {};

// What a load must leave: the result, the ticker's lines, the records, and whether the file
// stayed as it was (else it was created with the player's header).
struct LoadExpect {
    uint8_t result;
    Lines ticker;
    uint32_t records;
};

enum class Fixture { kLab, kCut, kMissing, kFullName };

struct LoadRow {
    const char* name;  // the laboratory's name, also the row's
    Fixture fixture;
    LabSpec spec;
    LoadExpect game;    // LoadGameLab
    LoadExpect editor;  // LoadEditorLab
};

LabSpec Spec(std::string owner, std::string version = "V1.01", std::string format = "0.01",
             std::string key = LabKeySetting().text) {
    LabSpec spec;
    spec.owner = std::move(owner);
    spec.version = std::move(version);
    spec.format = std::move(format);
    spec.key = std::move(key);
    return spec;
}

TEST_F(LabLoading, BothLoadsOverEveryFixture) {
    const std::string word = AccessWordSetting().text;
    Zor().SetUserName("PlayerB");
    auto unread = [this](const char* name) { return Lines{Notice(name, "could_not_be_load")}; };
    const std::string fullOwner(40, 'O');
    const std::vector<LoadRow> rows = {
        // Loads in both; the records are the file's.
        {"good", Fixture::kLab, Spec("PlayerA"), {1, {}, 3}, {1, {}, 3}},
        // Another format: the records dropped, the two messages differ in their quotes.
        {"format",
         Fixture::kLab,
         Spec("PlayerA", "V1.01", "0.02"),
         {0, {"Laboratory 'format' has wrong format: 0.02 !!!"}, 0},
         {0, {"Laboratory format has wrong format: 0.02 !!!"}, 0}},
        // Another key, or cut short: unread, nothing stale kept, the file never replaced.
        {"otherkey",
         Fixture::kLab,
         Spec("PlayerA", "V1.01", "0.01", "AnotherLabKey1"),
         {0, unread("otherkey"), 0},
         {0, unread("otherkey"), 0}},
        {"cut", Fixture::kCut, Spec("PlayerA"), {0, unread("cut"), 0}, {0, unread("cut"), 0}},
        // Missing: only the player's laboratory is made, empty, and saved.
        {"missing",
         Fixture::kMissing,
         Spec("PlayerA"),
         {0, unread("missing"), 0},
         {0, {Notice("missing", "could_not_be_load"), Zor().Text("new_lab_created")}, 0}},
        // The owner lock holds for the player's laboratory only; its records stay.
        {"word",
         Fixture::kLab,
         Spec(word),
         {1, {}, 3},
         {0, {Zor().Text("changing_lab_forbidden")}, 3}},
        {"inword",
         Fixture::kLab,
         Spec("x" + word + "y"),
         {1, {}, 3},
         {0, {Zor().Text("changing_lab_forbidden")}, 3}},
        // Every field without its zero: the format read is its 14 bytes, no more.
        {"full",
         Fixture::kLab,
         Spec(fullOwner, "V1.01-full", "0.01-full-form"),
         {0, {"Laboratory 'full' has wrong format: 0.01-full-form !!!"}, 0},
         {0, {"Laboratory full has wrong format: 0.01-full-form !!!"}, 0}},
        // Owner, version and a record name without their zeros, the format good: it loads.
        {"fullname", Fixture::kFullName, Spec(fullOwner, "V1.01-full"), {1, {}, 1}, {1, {}, 1}},
    };
    for (const LoadRow& row : rows) {
        for (const bool editor : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (editor ? " (editor)" : " (campaign)"));
            Bytes before;
            if (row.fixture == Fixture::kMissing) {
                std::remove(LabPath(row.name).c_str());
            } else if (row.fixture == Fixture::kFullName) {
                before = WriteLabWithFullName(row.name, row.spec);
            } else {
                before = WriteLab(row.name, row.spec);
            }
            if (row.fixture == Fixture::kCut) {
                before.resize(before.size() * 6 / 10);
                WriteBytes(LabPath(row.name), before);
            }
            // A stale record and overwrite record that no load may leave behind.
            Lab().SetOverwriteRecord(Lab().NewRecord("stale"));
            Ticker();
            const LoadExpect& expect = editor ? row.editor : row.game;
            if (editor) {
                game().SetLabNameEditor(row.name);
                EXPECT_EQ(Zor().LoadEditorLab(), expect.result);
            } else {
                game().SetLabNameGame(row.name);
                EXPECT_EQ(Zor().LoadGameLab(), expect.result);
            }
            EXPECT_EQ(TickerLines(), expect.ticker);
            EXPECT_EQ(Lab().GetRecordCount(), expect.records);
            EXPECT_EQ(Lab().GetOverwriteRecord(), nullptr);
            if (row.fixture != Fixture::kMissing) {
                EXPECT_EQ(ReadBytes(LabPath(row.name)), before);
            } else if (editor) {
                // Made empty, owned by this player.
                LabArchive made;
                uint8_t header[kLabHeaderSize];
                ASSERT_GT(made.Load(row.name, header, kLabHeaderSize, LabKeySetting().text), 0u);
                EXPECT_EQ(made.GetRecordCount(), 0u);
                EXPECT_STREQ(LabHeaderFields::Of(header).owner, "PlayerB");
                std::remove(LabPath(row.name).c_str());
            } else {
                EXPECT_FALSE(PlatformFileExists(LabPath(row.name)));
            }
        }
    }
    // The fields read stop at their sizes.
    game().SetLabNameGame("fullname");
    ASSERT_EQ(Zor().LoadGameLab(), 1);
    const LabHeaderFields fields = LabHeaderFields::Of(Zor().m_LabHeader);
    EXPECT_EQ(std::string(fields.owner), fullOwner);
    EXPECT_STREQ(fields.version, "V1.01-full");
    EXPECT_EQ(std::string(Lab().GetRecord(0)->GetName()), std::string(79, 'N'));
    Zor().FillExperimentList();
    EXPECT_EQ(ItemTexts(game().GetDlgChooseLevel()->GetList()),
              Lines{"1. " + std::string(79, 'N')});
}

TEST_F(LabLoading, OwnerLockAndTheCampaignAfterARefusal) {
    const std::string word = AccessWordSetting().text;
    WriteLab(kCampaignLab, Spec("PlayerA"));
    LabSpec locked = Spec("The " + word + " team");
    locked.names = {"Locked one", "Locked two"};
    WriteLab(kPlayerLab, locked);
    // A player whose name holds the word anywhere may open it.
    Zor().SetUserName(("Dr" + word).c_str());
    EXPECT_EQ(Zor().LoadEditorLab(), 1);
    EXPECT_EQ(RecordNames(), (Lines{"Locked one", "Locked two"}));
    // Any other player is refused; the campaign laboratory is back at once.
    Zor().SetUserName("PlayerB");
    Ticker();
    EXPECT_EQ(Zor().OpenEditorLab(), 0);
    EXPECT_EQ(TickerLines(), Lines{Zor().Text("changing_lab_forbidden")});
    EXPECT_EQ(RecordNames(), (Lines{"First", "Second", "Third"}));
    EXPECT_STREQ(LabHeaderFields::Of(Zor().m_LabHeader).owner, "PlayerA");
    // The campaign's first experiment is the one the new-game note plays.
    EXPECT_STREQ(Lab().GetRecord(0)->GetName(), "First");
    // A player's laboratory that cannot be read leaves the campaign's too.
    WriteBytes(LabPath(kPlayerLab), Bytes(10, '\0'));
    EXPECT_EQ(Zor().OpenEditorLab(), 0);
    EXPECT_EQ(RecordNames(), (Lines{"First", "Second", "Third"}));
}

TEST_F(LabLoading, SavesStampTheirHeaders) {
    WriteLab(kPlayerLab, Spec("PlayerA"));
    WriteLab(kCampaignLab, Spec("Author", "V0.99", "0.01"));
    Zor().SetUserName("PlayerB");
    // The player's laboratory: whoever saves it becomes its owner.
    ASSERT_EQ(Zor().LoadEditorLab(), 1);
    Ticker();
    EXPECT_GT(Zor().SaveLab(), 0u);
    LabArchive back;
    uint8_t header[kLabHeaderSize];
    ASSERT_GT(back.Load(kPlayerLab, header, kLabHeaderSize, LabKeySetting().text), 0u);
    LabHeaderFields fields = LabHeaderFields::Of(header);
    EXPECT_STREQ(fields.owner, "PlayerB");
    EXPECT_STREQ(fields.version, "V1.01");
    EXPECT_STREQ(fields.format, "0.01");
    EXPECT_EQ(back.GetRecordCount(), 3u);
    // The campaign's keeps the header it had, with its progress.
    ASSERT_EQ(Zor().LoadGameLab(), 1);
    Lab().SetHeaderValueA(1234);
    EXPECT_GT(Zor().SaveGameLab(), 0u);
    ASSERT_GT(back.Load(kCampaignLab, header, kLabHeaderSize, LabKeySetting().text), 0u);
    fields = LabHeaderFields::Of(header);
    EXPECT_STREQ(fields.owner, "Author");
    EXPECT_STREQ(fields.version, "V0.99");
    EXPECT_EQ(back.GetHeaderValueA(), 1234u);
    // The host's two saves answer through them.
    GameHost& host = game();
    EXPECT_EQ(host.SaveCampaignLab(), S_OK);
    EXPECT_EQ(host.SavePlayerLab(), S_OK);
    EXPECT_EQ(TickerLines(), Lines{});
}

TEST_F(LabLoading, LaboratoryListAndExperimentList) {
    for (const char* name : {"a.b", "b"}) {
        WriteLab(name, Spec("PlayerA"));
    }
    // Files the archive would not write or open under their names: copies of a good one.
    WriteBytes("data/labs/.x.pwl", ReadBytes(LabPath("b")));
    WriteBytes("data/labs/A.PWL", ReadBytes(LabPath("b")));
    WriteBytes("data/labs/notes.txt", Bytes(4, 'n'));
    std::filesystem::create_directories("data/labs/folder.pwl");
    CDlgLabChoose* choose = game().GetDlgLabChoose();
    choose->GetList()->AddItem(CMirnString("old"), 7);
    Zor().ListLabs();
    EXPECT_EQ(ItemTexts(choose->GetList()), (Lines{"a.b", "b"}));
    EXPECT_EQ(choose->GetList()->GetItemData(choose->GetList()->GetItemAt(0)), 0u);
    // Choosing "a.b" loads data/labs/a.b.pwl.
    choose->GetList()->SetCurSel(choose->GetList()->GetItemAt(0));
    choose->OnNotify(CDlgListChoice::kChoose, 0);
    EXPECT_STREQ(game().GetLabNameGame(), "a.b");
    EXPECT_EQ(RecordNames(), (Lines{"First", "Second", "Third"}));

    // The experiment list: every record, each item carrying it.
    Lab().GetRecord(1)->SetType(0);
    Zor().FillExperimentList();
    CMirnListBox* list = game().GetDlgChooseLevel()->GetList();
    EXPECT_EQ(ItemTexts(list), (Lines{"1. First", "2. Second", "3. Third"}));
    EXPECT_EQ(list->GetItemData(list->GetItemAt(1)),
              reinterpret_cast<uintptr_t>(Lab().GetRecord(1)));

    // The choice opens on the current record: selected, scrolled to, then cleared.
    for (int i = 0; i < 10; ++i) {
        Lab().NewRecord(("More " + std::to_string(i)).c_str());
    }
    Lab().SetCurrentRecord(Lab().GetRecord(2));
    CZORLevel* level = Zor().m_pLevel.get();
    level->bChanged = 1;
    level->m_bNew = 1;
    std::strcpy(level->m_szName, "bridge");
    list->SetTopIndex(0);
    Zor().OpenChooseLevel();
    EXPECT_EQ(Zor().nMode, 1);
    EXPECT_EQ(level->bChanged, 0);
    EXPECT_EQ(level->m_bNew, 0);
    EXPECT_STREQ(level->m_szName, "");
    EXPECT_EQ(level->m_pElements->GetChildCount(), 0u);
    EXPECT_TRUE(game().GetDlgChooseLevel()->IsVisible());
    EXPECT_EQ(list->GetItemCount(), 13u);
    EXPECT_EQ(list->GetCurSel(), list->GetItemAt(2));
    EXPECT_EQ(list->GetTopIndex(), 2u);
    EXPECT_EQ(Lab().GetCurrentRecord(), nullptr);
    game().GetDlgChooseLevel()->CloseDialog();

    // An empty laboratory lists nothing.
    Lab().Reset();
    Zor().OpenChooseLevel();
    EXPECT_EQ(list->GetItemCount(), 0u);
    EXPECT_EQ(list->GetCurSel(), nullptr);
    game().GetDlgChooseLevel()->CloseDialog();
}

TEST_F(LabLoading, NamesThatAreNoFileNamesFallBack) {
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"../outside", "mirn"}, {"a/b", "mirn"}, {".hidden", "mirn"}, {"", "mirn"}, {"ok", "ok"}};
    for (const auto& [name, kept] : rows) {
        SCOPED_TRACE(name);
        game().SetLabNameGame(name);
        EXPECT_STREQ(game().GetLabNameGame(), kept);
        game().SetLabNameEditor(name);
        EXPECT_STREQ(game().GetLabNameEditor(), std::strcmp(kept, "ok") == 0 ? "ok" : "Mein Labor");
    }
}

}  // namespace
