// The experiment's background wall, cloned from the runtime data tree's eight templates.

#include <gtest/gtest.h>

#include <string>

#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/backgrounds.h"
#include "game/simulation/zor_level.h"
#include "tests/game/flow/furniture_kit.h"

namespace {

// Each test gets its own laboratory, whose background group starts without a wall. The group node
// stays the same throughout while the walls under it are replaced.
class Backgrounds : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kit.loaded);
        ASSERT_NE(kit.lab.game->m_pGameGroup, nullptr);
        group = kit.Group(kit.lab.game->m_pGameGroup, "mo_background");
        ASSERT_NE(group, nullptr);
    }
    CZORLevel& Level() { return kit.lab.Level(); }
    std::string Current() const {
        // Child 0 is taken as the wall; an empty group gives an empty name, which matches no
        // template.
        const ObjectTreeNode* wall = group->GetChild(0);
        return wall != nullptr ? wall->GetName() : "";
    }
    // The first object of the live manager's list.
    const Object3D* Head() const {
        const PtrList* list = kit.lab.Live().GetObjectManager()->GetList();
        PtrListPos pos = list->GetHeadPosition();
        return pos != nullptr ? list->GetNextAs<Object3D>(pos) : nullptr;
    }

    FurnitureLab kit;
    ObjectTreeNode* group = nullptr;
};

TEST_F(Backgrounds, EachKindClonesItsTemplateAsTheOnlyChildDrawnFirst) {
    // The group is not emptied between kinds, so a count of 1 after each call shows that the
    // previous wall was removed and not just covered.
    for (uint32_t kind = 0; kind < kBackgroundKindCount; ++kind) {
        SCOPED_TRACE(kind);
        Level().SetBackground(kind);
        ASSERT_EQ(group->GetChildCount(), 1u);
        EXPECT_EQ(Current(), kBackgroundKinds[kind].templateName);
        ASSERT_GT(group->GetChild(0)->GetObjectCount(), 0u);
        EXPECT_EQ(Head(), group->GetChild(0)->GetO(0));
    }
    // Kind 5 is named differently in its two columns, schist for the template and Granite for the
    // caption, so neither can be derived from the other.
    EXPECT_STREQ(kBackgroundKinds[5].templateName, "tmo_background_schist");
    EXPECT_STREQ(kBackgroundKinds[5].captionKey, "Granite");
}

TEST_F(Backgrounds, TheBKeyStepsThroughTheOrderAndBack) {
    // Concrete is the last name in the list below, so the eight steps go once round and the final
    // one must arrive back at the start.
    Level().SetBackground(1);  // concrete
    const std::vector<std::string> order = {"tmo_background_bricks", "tmo_background_paper",
                                            "tmo_background_metal",  "tmo_background_wall_paper",
                                            "tmo_background_schist", "tmo_background_cork",
                                            "tmo_background_pool",   "tmo_background_concrete"};
    for (const std::string& next : order) {
        Level().NextBackground();
        EXPECT_EQ(Current(), next);
        EXPECT_EQ(group->GetChildCount(), 1u);
    }
}

TEST_F(Backgrounds, OnlyTheEditorCountsAChange) {
    struct Row {
        uint8_t playMode;
        uint8_t changed;
    };
    for (const Row& row : {Row{0, 1}, Row{1, 0}}) {
        SCOPED_TRACE(row.playMode);
        kit.lab.game->m_bPlayMode = row.playMode;
        Level().bChanged = 0;
        Level().SetBackground(3);
        EXPECT_EQ(Level().bChanged, row.changed);
        // The flag is cleared again so that NextBackground has to raise it by itself, not inherit
        // it from SetBackground.
        Level().bChanged = 0;
        Level().NextBackground();
        EXPECT_EQ(Level().bChanged, row.changed);
    }
}

TEST_F(Backgrounds, NoWallAnUnknownOneAndAKindOutOfRangeChangeNothing) {
    // With no wall there is no current kind to step from, so the call must not pick one.
    Level().NextBackground();
    EXPECT_EQ(group->GetChildCount(), 0u);
    EXPECT_EQ(Level().bChanged, 0);
    // 19 is the length of the text without its terminating zero. The node it makes is a wall whose
    // name is not among the background templates.
    kit.lab.world->GetScripter()->AddScriptText(group, "mo_poster {      } ", 19, 1);
    ASSERT_EQ(Current(), "mo_poster");
    Level().NextBackground();
    EXPECT_EQ(Current(), "mo_poster");
    Level().SetBackground(2);
    // Choosing paper may itself have raised the flag, so it is cleared before the call under test.
    // Kind 9 lies beyond the eight kinds and must leave both the paper wall and the flag alone.
    Level().bChanged = 0;
    Level().SetBackground(9);
    EXPECT_EQ(Current(), "tmo_background_paper");
    EXPECT_EQ(Level().bChanged, 0);
}

}  // namespace
