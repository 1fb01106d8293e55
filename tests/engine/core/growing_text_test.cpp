/*
 * Checks that text built piece by piece, or on top of a block handed in, comes out complete,
 * NUL-terminated and owned by the caller.
 */
#include "engine/core/growing_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

TEST(GrowingText, AppendsLinesAndPiecesAndHandsTheTextOver) {
    GrowingText text;
    EXPECT_EQ(text.Release(), nullptr);  // nothing appended yet
    ASSERT_TRUE(text.AppendLine("node", 0));
    ASSERT_TRUE(text.AppendLine("{", 2));
    ASSERT_TRUE(text.Append("ab\0cd", 5));  // counted bytes may hold NUL
    ASSERT_TRUE(text.Append(nullptr));
    // The sum is "node" with CR LF, then two tabs, a brace and CR LF, then the five counted bytes;
    // the null piece adds nothing.
    EXPECT_EQ(text.Length(), 6u + 5u + 5u);
    char* out = text.Release();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out, 16), std::string("node\r\n\t\t{\r\nab\0cd", 16));
    EXPECT_EQ(out[16], '\0');
    std::free(out);
    EXPECT_EQ(text.Length(), 0u);
}

TEST(GrowingText, TakesOverAMallocedTextAndGrowsPastManyDoublings) {
    // This must come from malloc, because the text takes the block over and its later result goes
    // to free().
    char* start = static_cast<char*>(std::malloc(4));
    std::memcpy(start, "abc", 4);
    GrowingText text(start);
    std::string expected = "abc";
    for (int i = 0; i < 20000; ++i) {
        ASSERT_TRUE(text.AppendLine("x", static_cast<uint32_t>(i % 7)));
        expected += std::string(static_cast<size_t>(i % 7), '\t') + "x\r\n";
    }
    char* out = text.Release();
    EXPECT_EQ(std::string(out), expected);
    std::free(out);
}
