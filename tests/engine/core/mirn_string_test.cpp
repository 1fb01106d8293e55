/*
 * Pins down how the engine's string behaves at its edges, above all the split between no text (a
 * null pointer) and empty text (a pointer to ""). Both count as empty and compare equal, yet
 * assigning no text leaves the target alone while assigning empty text clears it. The two token
 * readers are driven through SplitAll, which feeds each returned position back in as the next
 * start until -1 ends the walk. The other cases call the editing, searching and formatting methods
 * directly, also with positions outside the text and with arguments that point into the string's
 * own buffer.
 */
#include "engine/core/mirn_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct Split {
    std::vector<std::string> tokens;
    // Holds each returned position including the closing -1, so a finished walk has one more
    // result than it has tokens.
    std::vector<int32_t> results;
};

Split SplitAll(const char* text, const char* delimiters, bool emptyFieldsCount) {
    const CMirnString s(text);
    CMirnString token;
    Split out;
    int32_t position = 0;
    // The guard bounds the loop at 100 calls, so a reader that stops advancing gives a failed
    // comparison instead of a hang.
    for (int guard = 0; guard < 100; ++guard) {
        position = emptyFieldsCount ? s.ReadUntil(token, position, delimiters)
                                    : s.Tokenize(token, position, delimiters);
        out.results.push_back(position);
        if (position < 0) {
            break;
        }
        // An empty field from ReadUntil must pass here too, so HasText asks whether there is text
        // at all, not whether it has length. The check matters because the next line builds a
        // std::string, which must not be given null.
        EXPECT_TRUE(token.HasText());
        out.tokens.emplace_back(token.GetText());
    }
    return out;
}
}  // namespace

TEST(MirnString, NoTextAndEmptyTextDifferOnlyInAssignment) {
    CMirnString none;
    CMirnString empty("");
    EXPECT_EQ(none.GetText(), nullptr);
    ASSERT_NE(empty.GetText(), nullptr);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(none == empty);
    EXPECT_TRUE(none == "");

    // Copy construction keeps the difference that comparison hides: null stays null and "" stays
    // "".
    EXPECT_EQ(CMirnString(none).GetText(), nullptr);
    EXPECT_STREQ(CMirnString(empty).GetText(), "");

    CMirnString target("keep");
    // A source without text is ignored, whether it comes as an object, a null pointer or a
    // temporary, so the old value survives all three assignments.
    target = none;
    EXPECT_STREQ(target.GetText(), "keep");
    target = static_cast<const char*>(nullptr);
    EXPECT_STREQ(target.GetText(), "keep");
    target = CMirnString();
    EXPECT_STREQ(target.GetText(), "keep");
    target = empty;
    EXPECT_STREQ(target.GetText(), "");
    target = "x";
    // Empty() goes back to no text rather than to "", so a string emptied this way no longer
    // overwrites others when it is assigned to them.
    target.Empty();
    EXPECT_EQ(target.GetText(), nullptr);
    EXPECT_EQ(target.GetLength(), 0u);

    EXPECT_EQ(CMirnString(static_cast<const char*>(nullptr)).GetText(), nullptr);
    EXPECT_STREQ(CMirnString('q').GetText(), "q");
    EXPECT_EQ(CMirnString('\0').GetLength(), 0u);
}

TEST(MirnString, TokenizeSkipsRunsOfDelimiters) {
    const Split s = SplitAll("  a  b ", " ", false);
    EXPECT_EQ(s.tokens, (std::vector<std::string>{"a", "b"}));
    // A result is the index just past the delimiter that ended the token. Here 'a' sits at 2 and
    // its delimiter at 3, giving 4; 'b' sits at 5 and its delimiter at 6, giving 7. That is the
    // length, where only -1 can follow.
    EXPECT_EQ(s.results, (std::vector<int32_t>{4, 7, -1}));

    const Split end = SplitAll("ab cd", " ", false);
    EXPECT_EQ(end.tokens, (std::vector<std::string>{"ab", "cd"}));
    // A token ended by the end of the text also steps one further: "cd" ends at 5 and the result
    // is 6, one past the length. The next call must take that start and answer -1 instead of
    // reading there.
    EXPECT_EQ(end.results, (std::vector<int32_t>{3, 6, -1}));

    EXPECT_EQ(SplitAll("   ", " ", false).results, (std::vector<int32_t>{-1}));
    EXPECT_EQ(SplitAll("", " ", false).results, (std::vector<int32_t>{-1}));
    // The delimiters are a set of single characters, so either '=' or ';' ends a token.
    EXPECT_EQ(SplitAll("x=1;y", "=;", false).tokens, (std::vector<std::string>{"x", "1", "y"}));
}

TEST(MirnString, ReadUntilKeepsEmptyFields) {
    const Split s = SplitAll("a,,b", ",", true);
    EXPECT_EQ(s.tokens, (std::vector<std::string>{"a", "", "b"}));
    // The second comma directly follows the first, so the field starting at 2 is empty and the
    // result moves on by just one, to 3. The last field ends at 4, giving 5, which is past the
    // text and stops the walk.
    EXPECT_EQ(s.results, (std::vector<int32_t>{2, 3, 5, -1}));
    // The result after the comma is 1, equal to the length, and ReadUntil refuses that start. An
    // empty field after a final delimiter is therefore not reported.
    EXPECT_EQ(SplitAll(",", ",", true).tokens, (std::vector<std::string>{""}));
}

TEST(MirnString, TokenReadersRefuseBadStarts) {
    const CMirnString s("abc");
    const CMirnString none;
    CMirnString token("old");
    // The refusals differ at the end of the text: ReadUntil already turns down a start equal to
    // the length, 3 here, while the start refused by Tokenize is 4, one past it.
    EXPECT_EQ(s.Tokenize(token, 4, " "), -1);
    EXPECT_EQ(s.Tokenize(token, -1, " "), -1);
    EXPECT_EQ(s.Tokenize(token, 0, nullptr), -1);
    EXPECT_EQ(s.ReadUntil(token, 3, ","), -1);
    EXPECT_EQ(s.ReadUntil(token, -5, ","), -1);
    EXPECT_EQ(none.ReadUntil(token, 0, " "), -1);
    // A refused call returns before it touches the token, so the old value is still there after
    // all six.
    EXPECT_STREQ(token.GetText(), "old");
    // Past the refusals the token is emptied, even when no token follows.
    EXPECT_EQ(none.Tokenize(token, 0, " "), -1);
    EXPECT_TRUE(token.IsEmpty());
}

TEST(MirnString, InsertDeleteEdges) {
    struct Case {
        const char* start;
        int32_t position;
        const char* text;
        const char* expected;
    };
    // Positions are clamped to the text: 99 appends and -3 inserts at the front. Empty or null
    // text changes nothing.
    const Case inserts[] = {
        {"world", 0, "hello ", "hello world"},
        {"ac", 1, "b", "abc"},
        {"ab", 2, "c", "abc"},
        {"ab", 99, "c", "abc"},
        {"ab", -3, "x", "xab"},
        {"ab", 1, "", "ab"},
        {"ab", 1, nullptr, "ab"},
    };
    for (const Case& c : inserts) {
        CMirnString s(c.start);
        s.Insert(c.position, c.text);
        EXPECT_STREQ(s.GetText(), c.expected) << c.start << " @" << c.position;
        EXPECT_EQ(s.GetLength(), std::string(c.expected).size());
    }
    CMirnString none;
    // No text acts as an empty string here, so position 5 is clamped to 0 and the insertion
    // creates the text.
    none.Insert(5, "abc");
    EXPECT_STREQ(none.GetText(), "abc");
    CMirnString self("abc");
    // The argument points into the string being changed, so its characters must be taken before
    // the buffer is shifted or released. "a" + "abc" + "bc" gives "aabcbc".
    self.Insert(1, self.GetText());
    EXPECT_STREQ(self.GetText(), "aabcbc");

    struct DeleteCase {
        int32_t position;
        int32_t count;
        const char* expected;
    };
    // A count past the end is cut: 50 from position 4 removes just "ef". A start beyond the text,
    // or a count of zero or less, removes nothing. Deleting all six characters leaves "", not
    // null, because EXPECT_STREQ tells the two apart.
    const DeleteCase deletes[] = {
        {0, 2, "cdef"}, {2, 2, "abef"},   {4, 2, "abcd"},   {4, 50, "abcd"},
        {0, 6, ""},     {1, 0, "abcdef"}, {9, 1, "abcdef"}, {2, -1, "abcdef"},
    };
    for (const DeleteCase& c : deletes) {
        CMirnString s("abcdef");
        s.Delete(c.position, c.count);
        EXPECT_STREQ(s.GetText(), c.expected) << c.position << "," << c.count;
        EXPECT_EQ(s.GetLength(), std::string(c.expected).size());
    }
    CMirnString noneDelete;
    noneDelete.Delete(0, 3);
    EXPECT_EQ(noneDelete.GetText(), nullptr);
}

TEST(MirnString, MidAndFindEdges) {
    const CMirnString s("abcabc");
    struct MidCase {
        int32_t start;
        int32_t end;
        const char* expected;
    };
    // The end is exclusive, so {1, 2} gives one character. Bounds outside the text are clamped, 99
    // to 6 and -2 to 0, and a start at or after the end gives "" rather than null.
    const MidCase mids[] = {
        {0, 3, "abc"}, {1, 2, "b"}, {3, 3, ""}, {4, 2, ""}, {4, 99, "bc"}, {-2, 1, "a"},
    };
    for (const MidCase& c : mids) {
        const CMirnString m = s.Mid(c.start, c.end);
        EXPECT_STREQ(m.GetText(), c.expected) << c.start << ".." << c.end;
    }

    struct FindCase {
        int32_t start;
        const char* text;
        int32_t find;
        int32_t findEnd;
    };
    // FindEnd gives the index of the last matched character, not the one after it: "bc" found at 1
    // ends at 1 + 2 - 1 = 2. Unlike Mid, a negative start is not clamped but finds nothing.
    const FindCase finds[] = {
        {0, "bc", 1, 2},  {2, "bc", 4, 5},   {5, "c", 5, 5},       {6, "c", -1, -1},
        {0, "x", -1, -1}, {-1, "a", -1, -1}, {0, nullptr, -1, -1}, {0, "abcabc", 0, 5},
    };
    for (const FindCase& c : finds) {
        EXPECT_EQ(s.Find(c.start, c.text), c.find) << c.start;
        EXPECT_EQ(s.FindEnd(c.start, c.text), c.findEnd) << c.start;
    }
    EXPECT_EQ(CMirnString().Find(0, "a"), -1);
}

TEST(MirnString, FormatFitsAnyLength) {
    CMirnString s;
    EXPECT_EQ(s.Format("%s-%d", "key", 42), 6);
    EXPECT_STREQ(s.GetText(), "key-42");

    const std::string big(10000, 'z');
    // The count is 10000 letters, 2 brackets and the 8 characters of "0001.500", which shows that
    // no fixed buffer limits the result.
    EXPECT_EQ(s.Format("[%s]%08.3f", big.c_str(), 1.5), 10010);
    EXPECT_EQ(s.GetLength(), 10010u);
    EXPECT_EQ(std::string(s.GetText()), "[" + big + "]0001.500");

    // Each '*' takes its width from an argument of its own: 40 + 1 + 30 + 1 = 72.
    EXPECT_EQ(s.Format("%*d|%-*s|", 40, 7, 30, "x"), 72);
    EXPECT_EQ(s.Format("%e", 1e300), static_cast<int32_t>(std::string("1.000000e+300").size()));

    CMirnString self("abc");
    // Both arguments point into the buffer that the result replaces, so formatting has to finish
    // before the old text is given up.
    self.Format("%s%s", self.GetText(), self.GetText());
    EXPECT_STREQ(self.GetText(), "abcabc");

    // Assigning a float stores it as text with six decimals, which ToFloat reads back.
    s = 1.5f;
    EXPECT_STREQ(s.GetText(), "1.500000");
    EXPECT_FLOAT_EQ(s.ToFloat(), 1.5f);
    EXPECT_EQ(CMirnString("-17xyz").ToInt(), -17);
    EXPECT_EQ(CMirnString().ToInt(), 0);
}

TEST(MirnString, ConcatenationAndComparison) {
    const CMirnString a("ab");
    const CMirnString none;
    EXPECT_STREQ((a + "cd").GetText(), "abcd");
    EXPECT_STREQ(("cd" + a).GetText(), "cdab");
    EXPECT_STREQ((a + a).GetText(), "abab");
    EXPECT_STREQ((a + 'x').GetText(), "abx");
    EXPECT_STREQ(('x' + a).GetText(), "xab");
    EXPECT_STREQ((none + "z").GetText(), "z");

    CMirnString s("a");
    // A nul character adds nothing, so it cannot end up inside the text and make the length
    // disagree with the terminator.
    s += '\0';
    s += "";
    s += none;
    EXPECT_STREQ(s.GetText(), "a");
    // The source is also the target, so the characters to append must outlive a change of buffer.
    s += s;
    EXPECT_STREQ(s.GetText(), "aa");
    CMirnString n;
    // Appending nothing to no text keeps it null and does not turn it into "".
    n += "";
    EXPECT_EQ(n.GetText(), nullptr);

    EXPECT_TRUE(a == "ab");
    EXPECT_FALSE(a == "AB");
    EXPECT_FALSE(a == "abc");
    EXPECT_FALSE(a == CMirnString("a"));
    EXPECT_TRUE(CMirnString::IsOneOf('b', "abc", 3));
    EXPECT_FALSE(CMirnString::IsOneOf('c', "abc", 2));
    EXPECT_FALSE(CMirnString::IsOneOf('a', "abc", 0));
    // The third argument says how many characters are compared, without regard to the terminator.
    // With 3 for "ab" the closing nul is part of the set; with 2 for "abc" the 'c' is left out.
    EXPECT_TRUE(CMirnString::IsOneOf('\0', "ab", 3));
}

TEST(MirnString, MoveKeepsTheAssignmentRule) {
    CMirnString a("moved");
    CMirnString b(std::move(a));
    EXPECT_STREQ(b.GetText(), "moved");
    CMirnString c("stay");
    // A temporary can bind to move assignment, which must then follow the same rule as copying: a
    // source without text does not wipe the target.
    c = CMirnString();
    EXPECT_STREQ(c.GetText(), "stay");
    c = std::move(b);
    EXPECT_STREQ(c.GetText(), "moved");
}

TEST(MirnString, GetAtGivesTheCharacterOrNulOutsideTheText) {
    const CMirnString text("abc");
    EXPECT_EQ(text.GetAt(0), 'a');
    EXPECT_EQ(text.GetAt(2), 'c');
    // Index 3 equals the length and gives nul like the indexes further out; negative ones are
    // caught as well.
    for (const int32_t outside : {-1, 3, 1000}) {
        EXPECT_EQ(text.GetAt(outside), '\0') << outside;
    }
    EXPECT_EQ(CMirnString(static_cast<const char*>(nullptr)).GetAt(0), '\0');
}
