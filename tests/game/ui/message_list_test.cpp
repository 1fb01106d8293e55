/*
 * Tests the message ticker: which posts it keeps, when they leave, and how the lines are drawn.
 * Add stamps an entry with the current clock, Expire removes old entries, and Draw issues the
 * remaining ones from the oldest down. The clock is a plain number in the fixture that the list
 * reads through a pointer, so time passes only when a test changes it. Drawing goes to the
 * recording host, whose journal is cleared first so that it holds one draw alone.
 */
#include "game/ui/message_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/game/ui/ui_test_kit.h"

namespace {

constexpr float kTol = 1e-3f;

// The game's ticker on the kit's host: 10 entries, 5.0 s, a game clock of the test's own.
class MessageListTest : public UiKitTest {
protected:
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < ticker_.GetCount(); ++i) {
            texts.emplace_back(ticker_.GetEntry(i)->text);
        }
        return texts;
    }
    // Origin and line step are passed in design units, and the host's scale goes along as a
    // separate argument.
    std::vector<UiOp> DrawTicker() {
        host_.Journal().Clear();
        float scale[4];
        host_.GetGuiScale(scale);
        ticker_.Draw(0, 16, 16, scale);
        return ReadUiOps(host_.Journal(), host_);
    }

    // Declared before the ticker, which takes its address: members are built in this order and
    // destroyed in reverse, so the clock outlives its reader.
    double clock_ = 0.0;
    MessageListView ticker_{host_.device, host_.menuFont, host_.menuFontTexture, 10, 5.0f, &clock_};
};

TEST_F(MessageListTest, PostsKeepTheNewestTenAndSkipARepeatOfTheNewest) {
    struct Post {
        const char* text;
        bool noRepeat;
    };
    struct Case {
        std::vector<Post> posts;
        std::vector<std::string> kept;
        const char* why;
    };
    std::vector<Post> eleven;
    std::vector<std::string> lastTen;
    static const char* const kNames[] = {"m1", "m2", "m3", "m4",  "m5", "m6",
                                         "m7", "m8", "m9", "m10", "m11"};
    for (const char* name : kNames) {
        eleven.push_back({name, false});
        if (std::strcmp(name, "m1") != 0) {
            lastTen.emplace_back(name);
        }
    }
    // The no-repeat flag compares a post with the newest entry only, so A, B, A keeps all three.
    // The flag of the new post counts, not that of the older one.
    const Case cases[] = {
        {eleven, lastTen, "11 posts keep the last 10: the first goes at once"},
        {{{"A", true}, {"A", true}}, {"A"}, "the same text twice with no-repeat: one line"},
        {{{"A", true}, {"B", true}, {"A", true}}, {"A", "B", "A"}, "only the newest compared"},
        {{{"A", false}, {"A", false}}, {"A", "A"}, "without the flag repeats are kept"},
        {{{"A", false}, {"a", true}}, {"A", "a"}, "the comparison is case-sensitive"},
        {{{nullptr, false}, {"A", false}, {nullptr, true}}, {"A"}, "a null text adds nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ticker_.Clear();
        for (const Post& p : c.posts) {
            // Moving the clock before each post gives every entry its own time, so a stamp left
            // over from an earlier post would show.
            clock_ += 0.1;
            const MessageList::Entry* entry = ticker_.Add(p.text, p.noRepeat);
            // Null means nothing was added, as for a null text. Any entry that is returned must
            // carry the time of this very call.
            if (entry != nullptr) {
                EXPECT_EQ(entry->time, clock_);
            }
        }
        EXPECT_EQ(Texts(), c.kept);
    }
    EXPECT_EQ(ticker_.Add(nullptr, false), nullptr);
    const std::string whole(5000, 'x');
    // A text of 5000 characters must come back whole, so the list may not cut it to a fixed
    // buffer.
    ASSERT_NE(ticker_.Add(whole.c_str(), false), nullptr);
    EXPECT_EQ(std::strlen(ticker_.GetEntry(ticker_.GetCount() - 1)->text), 5000u);
    // With room for no entries Add refuses the post, and the count stays 0.
    MessageList none(0, 5.0f, &clock_);
    EXPECT_EQ(none.Add("A", false), nullptr);
    EXPECT_EQ(none.GetCount(), 0u);
}

TEST_F(MessageListTest, OneEntryLeavesPerExpiryOnceItsLifetimeIsReached) {
    clock_ = 1.0;
    ticker_.Add("one", false);
    ticker_.Add("two", false);
    ticker_.Add("three", false);
    struct Step {
        double t;
        uint32_t left;
        const char* why;
    };
    // An entry goes once its age reaches the lifetime: 6.0 - 1.0 = 5.0 is enough, 4.99 is not. All
    // three are equally old, yet each call to Expire removes one, so they disappear over three
    // frames.
    const Step steps[] = {
        {5.99, 3, "4.99 s old: all stay"},
        {5.99, 3, "again"},
        {6.0, 2, "exactly 5 s: the first expiry drops the oldest"},
        {6.0, 1, "the next frame the second"},
        {6.0, 0, "and the third"},
        {6.0, 0, "an empty list stays empty"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        clock_ = s.t;
        ticker_.Expire();
        EXPECT_EQ(ticker_.GetCount(), s.left);
    }
    // While the clock stands still (the game paused) nothing ages.
    clock_ = 20.0;
    ticker_.Add("paused", false);
    for (int frame = 0; frame < 1000; ++frame) {
        ticker_.Expire();
    }
    EXPECT_EQ(Texts(), std::vector<std::string>{"paused"});
    // Without a clock every time reads as 0.
    MessageList still(10, 5.0f, nullptr);
    ASSERT_NE(still.Add("x", false), nullptr);
    EXPECT_EQ(still.GetEntry(0)->time, 0.0);
    still.Expire();
    EXPECT_EQ(still.GetCount(), 1u);
}

TEST_F(MessageListTest, PostedAtOneIsDrawnAtFiveNinetyNineAndGoneAtSix) {
    clock_ = 1.0;
    ticker_.Add("saved", false);
    clock_ = 5.99;
    ticker_.Expire();
    EXPECT_EQ(OpsOf(DrawTicker(), UiOp::kText).size(), 1u);
    clock_ = 6.0;
    ticker_.Expire();
    EXPECT_TRUE(OpsOf(DrawTicker(), UiOp::kText).empty());
}

TEST_F(MessageListTest, LinesFromTheOldestInWhiteAtHalfTheGuiScale) {
    host_.sx = 1.25f;
    host_.sy = 0.75f;
    ticker_.Add("first", false);
    ticker_.Add("second", false);
    ticker_.Add("third", false);
    const std::vector<UiOp> ops = DrawTicker();
    const std::vector<UiOp> texts = OpsOf(ops, UiOp::kText);
    ASSERT_EQ(texts.size(), 3u);
    const uint32_t glyphs[] = {5, 6, 5};
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_NEAR(texts[i].x, 0, kTol);
        // The start and the step are both 16 and both scaled by 0.75, so the lines stand at 12, 24
        // and 36.
        EXPECT_NEAR(texts[i].y, 16 * 0.75f * static_cast<float>(i + 1), kTol);
        EXPECT_EQ(texts[i].glyphs, glyphs[i]);
        EXPECT_EQ(texts[i].colour, kUiWhite);
        EXPECT_NEAR(texts[i].scaleX, 0.625f, kTol);
        EXPECT_NEAR(texts[i].scaleY, 0.375f, kTol);
        EXPECT_EQ(texts[i].texture, "FONT_MENU_TEXTURE");
    }
    // States: blending and no depth test around the lines, then switched back.
    const UiOp::Kind rs = UiOp::kRenderState;
    // Four states, the font texture, three texts, the unbinding and two states make 11. The size
    // is asserted first because the checks below index into the list.
    ASSERT_EQ(ops.size(), 11u);
    EXPECT_TRUE(ops[0].Is(rs, D3DRS_ALPHABLENDENABLE, 1));
    EXPECT_TRUE(ops[1].Is(rs, D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
    EXPECT_TRUE(ops[2].Is(rs, D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
    EXPECT_TRUE(ops[3].Is(rs, D3DRS_ZENABLE, 0));
    EXPECT_EQ(ops[4].kind, UiOp::kTexture);
    EXPECT_EQ(ops[8].kind, UiOp::kTexture);
    EXPECT_EQ(ops[8].texture, "");
    EXPECT_TRUE(ops[9].Is(rs, D3DRS_ZENABLE, 1));
    EXPECT_TRUE(ops[10].Is(rs, D3DRS_ALPHABLENDENABLE, 0));
}

TEST_F(MessageListTest, SpacingOfOneUnitBetweenGlyphs) {
    ticker_.Add("ab", false);
    host_.Journal().Clear();
    float scale[4];
    host_.GetGuiScale(scale);
    ticker_.Draw(10, 20, 16, scale);
    const RecordedCall* draw = nullptr;
    // Keeps the last DrawPrimitive; the pointer refers into the journal, so nothing may be drawn
    // or cleared until the vertices are read.
    for (const RecordedCall& call : host_.Journal().Calls()) {
        if (call.name == "DrawPrimitive") {
            draw = &call;
        }
    }
    ASSERT_NE(draw, nullptr);
    const std::vector<VertexPRC2T1> v = ui_kit_detail::Vertices(*draw);
    // Two glyphs of two triangles each give 12 vertices, so index 6 is where the second glyph
    // starts.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_NEAR(v[0].x, 10, kTol);
    EXPECT_NEAR(v[0].y, 20, kTol);
    // 10 + 8 + 0.5 = 18.5.
    EXPECT_NEAR(v[6].x, 10 + 16 * 0.5f + 1.0f * 0.5f, kTol);  // glyph, then spacing x scale
}

TEST_F(MessageListTest, NothingDrawnWithoutDeviceOrFont) {
    float scale[4];
    host_.GetGuiScale(scale);
    // Each view lacks one thing: the device, the font or the font's texture.
    MessageListView views[] = {
        {nullptr, host_.menuFont, host_.menuFontTexture, 10, 5.0f, &clock_},
        {host_.device, nullptr, host_.menuFontTexture, 10, 5.0f, &clock_},
        {host_.device, host_.menuFont, nullptr, 10, 5.0f, &clock_},
    };
    for (MessageListView& view : views) {
        // Posting works without any of them, and the entry is needed: an empty list would draw
        // nothing anyway.
        ASSERT_NE(view.Add("saved", false), nullptr);
        host_.Journal().Clear();
        view.Draw(0, 16, 16, scale);
        EXPECT_TRUE(host_.Journal().Calls().empty());
    }
}

}  // namespace
