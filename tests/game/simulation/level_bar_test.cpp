/*
 * Checks how the parts bar is merged, sorted, centred and given its boards. A test builds its own
 * Lab, adds templates, puts entries on the bar and has it arranged, then reads the bar's children
 * back. Templates come first because arranging renews the entries from the catalogue under
 * "element_bars", which adding a template fills. The last two tests reach the bar through calls
 * that add to it directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/scene/object3d.h"
#include "tests/game/simulation/lab_kit.h"

namespace {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// One box and no tags, so the only other object expected on an arranged entry is its board. The
// order is the sort key of the category, not of the part within it.
TemplateSpec Part(const std::string& name, const std::string& category, int32_t order) {
    return TemplateSpec(name)
        .Category(category, order)
        .Object(ObjectSpec().Box({0, 0, 0}, {0.1f, 0.15f, 0.1f}));
}

// The template with its model moved off the node's origin, so that centring has something to
// do; its entry in "element_bars" too, since the bar is renewed from there.
ObjectTreeNode* OffCentre(Lab& lab, const std::string& name) {
    ObjectTreeNode* t = lab.AddTemplate(Part(name, "misc", 1));
    for (ObjectTreeNode* node : {t, lab.Node("element_bars")->FindChild(name.c_str(), 0)}) {
        node->GetO(0)->posRel = D3DXVECTOR3(0.1f, 0.2f, 0);
    }
    return t;
}

// The names come in bar order, so comparing the list checks the sorting as well as the content.
// They are copied, and stay valid when a later arrangement replaces the entries.
std::vector<std::string> BarNames(Lab& lab) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < lab.Level().m_pBar->GetChildCount(); ++i) {
        names.emplace_back(lab.Level().m_pBar->GetChild(static_cast<int32_t>(i))->GetName());
    }
    return names;
}

// Counts the boards instead of looking for one, so that a second board left by a repeated
// arrangement shows up.
int32_t BoardsOf(const ObjectTreeNode* entry) {
    int32_t n = 0;
    for (uint32_t i = 0; i < entry->GetObjectCount(); ++i) {
        n += std::strcmp(entry->GetO(static_cast<int32_t>(i))->GetName(), "to_level_bar_board") == 0
                 ? 1
                 : 0;
    }
    return n;
}

TEST(ArrangeBar, EmptyBarStaysEmptyAndInitialisesNothing) {
    Lab lab;
    // Taken beforehand because the test does not assume that a new lab starts with no effects.
    const uint32_t effects = lab.Effects().GetCount();
    lab.Level().ArrangeBar();
    EXPECT_EQ(lab.Level().m_pBar->GetChildCount(), 0u);
    EXPECT_EQ(lab.Effects().GetCount(), effects);
}

TEST(ArrangeBar, EqualEntriesMergeByOneWhateverTheirCount) {
    Lab lab;
    ObjectTreeNode* ball = lab.AddTemplate(Part("tmo_ball_tennis", "balls", 1));
    lab.AddToBar(ball, 2);
    lab.AddToBar(ball, 3);
    lab.Level().ArrangeBar();
    ASSERT_EQ(BarNames(lab), std::vector<std::string>{"tmo_ball_tennis"});
    // The second entry adds one, not its own count: 2 and 3 give 3, not 5.
    EXPECT_EQ(lab.Level().m_pBar->GetChild(0)->count, 3);
}

TEST(ArrangeBar, RenewedEntriesShowEvenWhenTheirCatalogueBarIsHidden) {
    Lab lab;
    ObjectTreeNode* ball = lab.AddTemplate(Part("tmo_ball_tennis", "balls", 1));
    // A lowered catalogue bar hides its entries, which the parts bar is renewed from.
    lab.Node("element_bars")->SetVisible(0);
    // The bar's own entry is hidden too, so the visible flag expected below can come neither from
    // it nor from the catalogue.
    lab.AddToBar(ball, 2)->SetVisible(0);
    lab.Level().ArrangeBar();
    ASSERT_EQ(BarNames(lab), std::vector<std::string>{"tmo_ball_tennis"});
    EXPECT_EQ(lab.Level().m_pBar->GetChild(0)->visible, 1);
    EXPECT_EQ(lab.Level().m_pBar->GetChild(0)->count, 2);
}

TEST(ArrangeBar, EntriesDifferingInValFOrChildrenStaySeparate) {
    Lab lab;
    ObjectTreeNode* candle = lab.AddTemplate(Part("tmo_candle", "heat", 1));
    lab.AddToBar(candle, 1);
    // Name and count equal those of the first entry; valF alone keeps the two from merging.
    lab.AddToBar(candle, 1)->valF = 1.0f;
    lab.Level().ArrangeBar();
    EXPECT_EQ(lab.Level().m_pBar->GetChildCount(), 2u);
}

TEST(ArrangeBar, FuzeBecomesAFuzeDummyWithItsCount) {
    Lab lab;
    ObjectTreeNode* fuze = lab.AddTemplate(Part("tmo_fuze", "fire", 2));
    lab.AddToBar(fuze, 4);
    lab.Level().ArrangeBar();
    // The entry changes its name but carries its count of 4 over.
    ASSERT_EQ(BarNames(lab), std::vector<std::string>{"tmo_fuze_dummy"});
    EXPECT_EQ(lab.Level().m_pBar->GetChild(0)->count, 4);
}

TEST(ArrangeBar, SortsByCategoryThenByNameIgnoringCase) {
    Lab lab;
    // '_' sorts before the letters only when upper case is taken down to lower case.
    ObjectTreeNode* late = lab.AddTemplate(Part("tmo_a", "heat", 2));
    ObjectTreeNode* upper = lab.AddTemplate(Part("tmo_Ba", "pipes", 1));
    ObjectTreeNode* under = lab.AddTemplate(Part("tmo_b_x", "pipes", 1));
    lab.AddToBar(late, 1);
    lab.AddToBar(upper, 1);
    lab.AddToBar(under, 1);
    lab.Level().ArrangeBar();
    // "tmo_a" comes last although its name sorts first, since its category has order 2 and "pipes"
    // has order 1. Within "pipes", '_' comes before 'a'; a comparison by case would put 'B' before
    // 'b' and turn the two round.
    EXPECT_EQ(BarNames(lab), (std::vector<std::string>{"tmo_b_x", "tmo_Ba", "tmo_a"}));
    // An arranged entry carries its category's order in stateWord.
    EXPECT_EQ(lab.Level().m_pBar->GetChild(0)->stateWord, 1);
    EXPECT_EQ(lab.Level().m_pBar->GetChild(2)->stateWord, 2);
}

TEST(ArrangeBar, LaysEntriesOutCentredEachWithOneBoard) {
    Lab lab;
    for (const char* name : {"tmo_p0", "tmo_p1", "tmo_p2"}) {
        lab.AddToBar(OffCentre(lab, name), 1);
    }
    lab.Level().ArrangeBar();
    const float boardX = lab.game->m_pBarBoard->posRel.x;
    const float boardY = lab.game->m_pBarBoard->posRel.y;
    const D3DXVECTOR3 bar = lab.Level().m_pBar->pos;
    for (int32_t i = 0; i < 3; ++i) {
        const ObjectTreeNode* entry = lab.Level().m_pBar->GetChild(i);
        D3DXVECTOR3 centre;
        entry->GetBoundingBoxCentre(&centre);
        EXPECT_NEAR(centre.x - bar.x, 0.0f, 1e-5f) << i;
        // Entries step down by 0.9 from the bar's own position, so the third one is centred at
        // -1.8.
        EXPECT_NEAR(centre.y - bar.y, -0.9f * static_cast<float>(i), 1e-5f) << i;
        EXPECT_EQ(entry->usesPosRel, 1);
        EXPECT_NEAR(entry->posRel.x, -0.1f, 1e-5f) << i;
        // The offset also takes back the model's shift of (0.1, 0.2): the third entry gets y =
        // -1.8 - 0.2 = -2.0.
        EXPECT_NEAR(entry->posRel.y, -0.9f * static_cast<float>(i) - 0.2f, 1e-5f) << i;
        EXPECT_EQ(BoardsOf(entry), 1) << i;
        // The board is expected as the last object, behind the part's own box.
        const Object3D* board = entry->GetO(static_cast<int32_t>(entry->GetObjectCount()) - 1);
        // The board is moved against the entry's offset: -0.1 on the entry and +0.1 on the board
        // cancel out, so boards line up however far a model lies off its origin.
        EXPECT_NEAR(board->posRel.x, boardX + 0.1f, 1e-5f);
        EXPECT_NEAR(board->posRel.y, boardY + 0.2f, 1e-5f);
    }
}

TEST(ArrangeBar, ArrangingTwiceGivesTheSameBar) {
    Lab lab;
    lab.AddToBar(OffCentre(lab, "tmo_p0"), 2);
    lab.AddToBar(lab.AddTemplate(Part("tmo_q0", "other", 0)), 5);
    lab.Level().ArrangeBar();
    // Holds copied values and no node pointers, because the second arrangement renews the entries.
    struct Seen {
        std::string name;
        int32_t count;
        D3DXVECTOR3 posRel;
        int32_t boards;
    };
    // Captures the lab by reference, so a call reads the bar as it stands at that moment.
    const auto snapshot = [&] {
        std::vector<Seen> seen;
        for (uint32_t i = 0; i < lab.Level().m_pBar->GetChildCount(); ++i) {
            const ObjectTreeNode* e = lab.Level().m_pBar->GetChild(static_cast<int32_t>(i));
            seen.push_back({e->GetName(), e->count, e->posRel, BoardsOf(e)});
        }
        return seen;
    };
    const std::vector<Seen> first = snapshot();
    lab.Level().ArrangeBar();
    const std::vector<Seen> second = snapshot();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].count, second[i].count);
        // If centring were added to the previous offset instead of worked out anew, the off-centre
        // part would drift here.
        EXPECT_FLOAT_EQ(first[i].posRel.x, second[i].posRel.x);
        EXPECT_FLOAT_EQ(first[i].posRel.y, second[i].posRel.y);
        EXPECT_EQ(second[i].boards, 1);
    }
}

TEST(ArrangeBar, EntryWithoutTemplateIsKeptWithALogLine) {
    Lab lab;
    ObjectTreeNode* orphan = lab.AddTemplate(Part("tmo_orphan", "lost", 1));
    ObjectTreeNode* group = lab.Node("element_bars")->FindChild("lost", 0);
    // Takes away only the catalogue entry. The template itself remains, so the part can still be
    // put on the bar but has nothing to be renewed from.
    group->RemoveChild(group->GetChild(0), true);
    lab.AddToBar(orphan, 2);
    lab.AddToBar(lab.AddTemplate(Part("tmo_p0", "misc", 1)), 1);
    lab.Level().ArrangeBar();
    EXPECT_EQ(lab.Level().m_pBar->GetChildCount(), 2u);
    const ObjectTreeNode* kept = lab.Level().m_pBar->FindChild("tmo_orphan", 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->count, 2);
    EXPECT_EQ(BoardsOf(kept), 1);
    // The same pointer is read after this second pass, which relies on an entry without a
    // catalogue source staying the same node. It already carries a board from the first pass and
    // must not get another.
    lab.Level().ArrangeBar();
    EXPECT_EQ(BoardsOf(kept), 1);
    // The log is closed before its text is read, so that no buffered line is missed.
    lab.log.Close();
    EXPECT_NE(lab.LogText().find("tmo_orphan"), std::string::npos);
}

TEST(AddDummiesToBar, MakesTheMissingDummyThenRaisesIt) {
    Lab lab;
    // The arguments are the numbers of belts, power plugs and ropes to add; a zero makes no entry.
    lab.Level().AddDummiesToBar(2, 0, 0);
    ASSERT_EQ(BarNames(lab), std::vector<std::string>{"tmo_belt_dummy"});
    EXPECT_EQ(lab.Level().m_pBar->GetChild(0)->count, 2);
    lab.Level().AddDummiesToBar(1, 0, 0);
    ASSERT_EQ(lab.Level().m_pBar->GetChildCount(), 1u);
    // Here the given number is added in full, 2 + 1 = 3, to the entry that is already there.
    EXPECT_EQ(lab.Level().m_pBar->GetChild(0)->count, 3);
    lab.Level().AddDummiesToBar(0, 1, 2);
    // A zero for belts leaves the existing belt entry on the bar.
    EXPECT_EQ(BarNames(lab), (std::vector<std::string>{"tmo_belt_dummy", "tmo_power_plug_dummy",
                                                       "tmo_rope_dummy"}));
    EXPECT_EQ(lab.Level().m_pBar->GetChild(2)->count, 2);
}

TEST(AddTemplateToBar, AddsOneArrangedEntry) {
    Lab lab;
    // The template's count of 7 must not reach the bar, where a single part is added.
    ObjectTreeNode* ball = lab.AddTemplate(Part("tmo_ball_tennis", "balls", 1).Count(7));
    lab.Level().AddTemplateToBar(ball);
    ASSERT_EQ(lab.Level().m_pBar->GetChildCount(), 1u);
    const ObjectTreeNode* entry = lab.Level().m_pBar->GetChild(0);
    EXPECT_EQ(entry->count, 1);
    // The offset flag and the board show that the call arranges the bar itself, as this test never
    // does so.
    EXPECT_EQ(entry->usesPosRel, 1);
    EXPECT_EQ(BoardsOf(entry), 1);
    lab.Level().AddTemplateToBar(ball);
    ASSERT_EQ(lab.Level().m_pBar->GetChildCount(), 1u);
    // The second call merges into the same entry and raises it by one.
    EXPECT_EQ(lab.Level().m_pBar->GetChild(0)->count, 2);
}

}  // namespace
