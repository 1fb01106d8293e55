/*
 * Checks a table of texts that is filled from blocks of the form key, "{", text, "}" and then
 * asked by key. Loading adds entries in file order, and that order matters: Lookup takes the first
 * entry whose key occurs within the asked text, while LookupText tries an exact match before it
 * falls back to that rule. Both return null when nothing matches.
 */
#include "engine/core/string_table.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/core/temp_folder.h"

namespace {
const std::string kMain = std::string(ZOR_TEST_DATA) + "/fixtures/scripts/main.txt";
}

TEST(StringTable, LoadsEntriesAsWritten) {
    StringTable table;
    EXPECT_EQ(table.Load(kMain.c_str()), 4u);
    struct Case {
        const char* key;
        const char* text;
    };
    // The two dropped characters are normally the \r\n before "}". In two_lines that removes the
    // last line end and keeps the inner one; in one_line the brace follows the word directly, so
    // letters are lost.
    const Case cases[] = {
        {"exit", "Really quit?"},
        {"exit_q", "Really quit?"},  // "exit" comes first and occurs within "exit_q"
        {"one_line", "Hell"},        // the two characters before "}" are always dropped
        {"two_lines", "First, with commas,\r\nsecond line"},
    };
    for (const Case& c : cases) {
        const char* text = table.Lookup(c.key);
        ASSERT_NE(text, nullptr) << c.key;
        EXPECT_STREQ(text, c.text) << c.key;
    }
    EXPECT_EQ(table.Lookup("empty"), nullptr);  // nothing between the braces
    EXPECT_EQ(table.Lookup("last"), nullptr);   // its "}" has no separator behind it
    EXPECT_EQ(table.Lookup("unknown"), nullptr);
    EXPECT_EQ(table.Lookup(nullptr), nullptr);
}

TEST(StringTable, UnreadableFileLeavesTheTable) {
    StringTable table;
    ASSERT_EQ(table.Load(kMain.c_str()), 4u);
    // The 0 is the number of entries this load added, not the size of the table, which keeps its
    // four.
    EXPECT_EQ(table.Load("/nonexistent/main.txt"), 0u);
    EXPECT_EQ(table.GetCount(), 4u);
    EXPECT_STREQ(table.Lookup("exit"), "Really quit?");
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.Lookup("exit"), nullptr);
}

TEST(StringTable, EdgeEntries) {
    TempFolder dir;
    ASSERT_TRUE(dir.Ok());
    struct Case {
        const char* what;
        std::string text;
        const char* key;
        const char* expected;  // null: no entry
    };
    const std::string longKey(200, 'k');
    // Of several words before a brace, the last one is the key. A stored key is found only if it
    // occurs within the asked text, so a key kept at its full 200 letters would not match the
    // shorter literal here. Comments are skipped only before the text starts; inside it, slashes
    // are kept.
    const Case cases[] = {
        {"unclosed entry", "open\r\n{\r\nnever closed\r\n", "open", nullptr},
        {"key without a block is skipped", "stray word key\r\n{\r\nText\r\n}\r\n", "key", "Text"},
        {"over-long key is cut to 127", longKey + "\r\n{\r\nLong\r\n}\r\n",
         "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"
         "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
         "Long"},
        {"a comment where the text would start is skipped",
         "c\r\n{\r\n// note\r\nText, // not a comment\r\n}\r\n", "c", "Text, // not a comment"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Path("t.txt");
        WriteBytes(path, c.text);
        // A new table for each case, since entries of an earlier one could match through the
        // substring rule.
        StringTable table;
        table.Load(path.c_str());
        const char* got = table.Lookup(c.key);
        if (c.expected == nullptr) {
            EXPECT_EQ(got, nullptr) << c.what;
        } else {
            ASSERT_NE(got, nullptr) << c.what;
            EXPECT_STREQ(got, c.expected) << c.what;
        }
    }
}

TEST(StringTable, LookupTextPrefersTheExactKey) {
    const std::string text =
        "on\r\n{\r\nOn\r\n}\r\nOptions\r\n{\r\nSettings\r\n}\r\nquit\r\n{\r\nLeave\r\n}\r\n";
    StringTable table;
    ASSERT_EQ(table.AddFromText(text.data(), static_cast<uint32_t>(text.size())), 3u);
    struct Case {
        const char* text;
        const char* expected;  // null: no entry, the caller shows the text itself
    };
    const Case cases[] = {
        {"Options", "Settings"},  // exact key, although "on" comes first and occurs in it
        {"on", "On"},             // exact
        {"quit_q", "Leave"},      // no exact key: the substring rule
        {"Buttons", "On"},        // "on" occurs within it
        {"Music", nullptr},       // nothing matches
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        const char* got = table.LookupText(c.text);
        if (c.expected == nullptr) {
            EXPECT_EQ(got, nullptr);
        } else {
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, c.expected);
        }
    }
    // The plain lookup keeps its substring rule.
    EXPECT_STREQ(table.Lookup("Options"), "On");
}
