/*
 * Checks how script text is cut into tokens and brace blocks, how vectors and growing text buffers
 * are handled, and how script files are loaded and written. The tokenizer tests need no object: a
 * cursor walks through the text and keeps its place between static calls. The block and file tests
 * share a fixture that sends the reader's messages to a log in a temporary folder; tests that
 * check messages do their work first and read the log last, because reading closes it.
 */
#include "engine/core/script_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/proto.h"
#include "tests/engine/core/temp_folder.h"

namespace {

const std::string kFixtures = std::string(ZOR_TEST_DATA) + "/fixtures/scripts/";

// Calls NextToken until it returns null. The call moves cursor forward itself, which is what ends
// the loop, and a null table with count 0 selects the default separators. tokenSize counts the
// closing NUL.
std::vector<std::string> Tokens(const std::string& text, size_t tokenSize = kBlockTokenSize) {
    std::vector<std::string> tokens;
    std::vector<char> token(tokenSize);
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (ScriptReader::NextToken(token.data(), token.size(), cursor, end, nullptr, 0) !=
           nullptr) {
        tokens.emplace_back(token.data());
    }
    return tokens;
}

// A reader whose log goes to a file of its own.
class ScriptReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.Ok());
        logPath_ = dir_.Path("reader.log");
        ASSERT_EQ(log_.Open(logPath_.c_str(), nullptr), 1);
        reader_.SetLog(&log_);
    }
    // Closes the log before reading it back, so call it once per test, after the last action whose
    // messages matter.
    std::string Log() {
        log_.Close();
        return ReadBytes(logPath_);
    }

    // Members are destroyed in reverse order: reader_ goes before log_, whose address it was
    // given, and the folder holding the log goes last.
    TempFolder dir_;
    std::string logPath_;
    CProto log_;
    ScriptReader reader_;
};

}  // namespace

TEST(ScriptTokens, SplitAtSeparatorsAndComments) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> tokens;
    };
    // Line ends count only as the pair \r\n, so a lone \r or \n stays inside its token. Two
    // slashes open a comment only where a token would start. Braces do not split either: "{a}" is
    // one token, and a brace stands alone only with separators around it.
    const Case cases[] = {
        {"last token without a separator is dropped", "a b\r\nc", {"a", "b"}},
        {"all default separators", "a,b\t,c d\r\n", {"a", "b", "c", "d"}},
        {"LF alone is no separator", "x\ny z\r\n", {"x\ny", "z"}},
        {"CR alone is no separator", "a\rb\r\n", {"a\rb"}},
        {"two slashes inside a token", "path//to x\r\n", {"path//to", "x"}},
        {"comment line", "// note { }\r\nword\r\n", {"word"}},
        {"comment after separators", "a  // rest of line\r\nb\r\n", {"a", "b"}},
        {"comment without a line end", "a // no end", {"a"}},
        {"braces are tokens", "{a}\r\n{ b }\r\n", {"{a}", "{", "b", "}"}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.text), c.tokens) << c.what;
    }
}

// The rest of an overlong token is skipped, not returned as a second token: after the 300 letters
// the next token is already y.
TEST(ScriptTokens, OverlongTokensAreCut) {
    const std::string longToken(300, 'x');
    const std::vector<std::string> tokens = Tokens(longToken + " y\r\n", kVectorTokenSize);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(kVectorTokenSize - 1, 'x'));
    EXPECT_EQ(tokens[1], "y");

    // A one-byte buffer only ever holds the NUL; a null buffer is allowed too.
    const std::string text = "abc def\r\n";
    // The result is the token's start in the text, not in the buffer, so it is exact even when the
    // buffer can hold nothing: offset 0 for abc, offset 4 for def.
    const char* cursor = text.data();
    char one[1] = {'#'};
    EXPECT_EQ(ScriptReader::NextToken(one, 1, cursor, text.data() + text.size(), nullptr, 0),
              text.data());
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(ScriptReader::NextToken(nullptr, 0, cursor, text.data() + text.size(), nullptr, 0),
              text.data() + 4);
}

TEST(ScriptTokens, CustomSeparatorTable) {
    // The empty entry must match nowhere, or it would split between letters. A lone colon is not
    // "::", so c:d stays whole.
    const ScriptSeparator table[] = {{"::"}, {""}, {";"}};
    const std::string text = "a::b;c:d;";
    std::vector<std::string> tokens;
    char token[16];
    const char* cursor = text.data();
    while (ScriptReader::NextToken(token, sizeof(token), cursor, text.data() + text.size(), table,
                                   3) != nullptr) {
        tokens.emplace_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c:d"}));
}

TEST(ScriptTokens, FindTokenMatchesWholeTokensOnly) {
    const std::string text = "abc ab " + std::string(2000, 'q') + " ab\r\n";
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    EXPECT_EQ(ScriptReader::FindToken("ab", cursor, end, nullptr, 0), text.data() + 4);
    // Cut to the search buffer, the long token would equal this word, so a cut token must not
    // count as a match. The failed search also uses up the text, past the last ab.
    const std::string cut(kFindTokenSize - 1, 'q');  // a prefix of the long token
    EXPECT_EQ(ScriptReader::FindToken(cut.c_str(), cursor, end, nullptr, 0), nullptr);
    EXPECT_EQ(cursor, end);
}

// An opening brace counts -1 and a closing one +1, so a balanced block sums to 0 and a negative
// sum means blocks are still open.
TEST(ScriptTokens, BlockDepth) {
    const std::pair<const char*, int32_t> cases[] = {
        {"{", -1}, {"}", 1}, {"{}", 0}, {"a", 0}, {"", 0}};
    for (const auto& [token, depth] : cases) {
        EXPECT_EQ(ScriptReader::BlockDepth(token), depth) << token;
    }
}

// Each call starts where the range before it ended. A plain token gives an empty range just behind
// itself; a block gives a range from the old position, leading blank included, to behind its
// closing brace.
TEST_F(ScriptReaderTest, GetNextBlockReturnsTokensAndWholeBlocks) {
    const std::string text = "word { a { b c } d } tail\r\n";
    const char* end = text.data() + text.size();
    ScriptRange range;
    ASSERT_TRUE(reader_.GetNextBlock(range, text.data(), end));
    EXPECT_EQ(range.begin, text.data() + 4);
    EXPECT_EQ(range.end, range.begin);

    // The depth runs -1, -2, -1, 0 over the four braces, so the range ends at the last one and not
    // at the one behind c.
    ASSERT_TRUE(reader_.GetNextBlock(range, range.end, end));
    EXPECT_EQ(std::string(range.begin, range.end), " a { b c } d }");

    ASSERT_TRUE(reader_.GetNextBlock(range, range.end, end));
    EXPECT_EQ(std::string(text.data(), range.end), "word { a { b c } d } tail");
    EXPECT_FALSE(reader_.GetNextBlock(range, range.end, end));  // nothing left: no message

    const std::string longToken(500, 'z');
    const std::string longText = longToken + "\r\n";
    ASSERT_TRUE(reader_.GetNextBlock(range, longText.data(), longText.data() + longText.size()));
    EXPECT_EQ(range.begin, longText.data() + 500);
    EXPECT_EQ(Log().find("ERROR"), std::string::npos);
}

TEST_F(ScriptReaderTest, GetNextBlockReportsUnbalancedBraces) {
    struct Case {
        std::string text;
        const char* message;
    };
    // The first text opens two blocks and closes one, so it runs out at depth -1; the second
    // closes a block that was not opened.
    const Case cases[] = {
        {"{ a { b }\r\n", "GetNextBlock - ERROR: block end expected!"},
        {"} a\r\n", "GetNextBlock - ERROR: block begin expected!"},
    };
    for (const Case& c : cases) {
        ScriptRange range;
        EXPECT_FALSE(reader_.GetNextBlock(range, c.text.data(), c.text.data() + c.text.size()));
    }
    const std::string log = Log();
    for (const Case& c : cases) {
        EXPECT_NE(log.find(c.message), std::string::npos) << c.message;
    }
}

// ReadVector leaves the cursor behind its third token, so the second call begins at 7. It stores
// components as it reads them: after a result of 0 the vector may be partly changed.
TEST(ScriptVectors, ReadAndFormat) {
    const std::string text = "1.5, -2 3e1 7\r\n";
    const char* cursor = text.data();
    D3DXVECTOR3 v(0, 0, 0);
    EXPECT_EQ(ScriptReader::ReadVector(v, cursor, text.data() + text.size()), 1);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 30.0f);
    // One token left, then the text ends: the first component is stored, the rest stay.
    D3DXVECTOR3 w(9, 9, 9);
    EXPECT_EQ(ScriptReader::ReadVector(w, cursor, text.data() + text.size()), 0);
    EXPECT_EQ(w.x, 7.0f);
    EXPECT_EQ(w.y, 9.0f);

    struct Case {
        D3DXVECTOR3 v;
        const char* text;
    };
    const Case cases[] = {
        {{0.5f, 3.0f, -3.0f}, "0.50000, 3, -3"},
        {{1.0f, 2.5f, -0.25f}, "1, 2.50000, -0.25000"},
        {{0.0f, 1e6f, 1.0f / 3.0f}, "0, 1000000, 0.33333"},
    };
    for (const Case& c : cases) {
        char out[kVectorTextSize];
        ScriptReader::FormatVector(out, sizeof(out), c.v);
        EXPECT_STREQ(out, c.text);
    }
    // Six bytes have room for five characters, yet the result is "1, 2" and not "1, 2,": a
    // component that does not fit is left out together with its comma.
    char small[6];
    ScriptReader::FormatVector(small, sizeof(small), D3DXVECTOR3(1, 2, 3));
    EXPECT_STREQ(small, "1, 2");
}

TEST(ScriptText, AppendTextAndLines) {
    char* text = nullptr;
    ASSERT_TRUE(ScriptReader::AppendText(text, nullptr));
    EXPECT_STREQ(text, "");
    // The number is the count of tabs before the line. A null line still writes its tabs and line
    // end, while AppendText adds neither. The pointer is updated through the reference, and the
    // caller releases it with free.
    ASSERT_TRUE(ScriptReader::AppendLine(text, "MO mo_box", 0));
    ASSERT_TRUE(ScriptReader::AppendLine(text, "{", 1));
    ASSERT_TRUE(ScriptReader::AppendLine(text, nullptr, 2));
    ASSERT_TRUE(ScriptReader::AppendText(text, "end"));
    EXPECT_STREQ(text, "MO mo_box\r\n\t{\r\n\t\t\r\nend");
    std::free(text);
}

// A key alone does not turn unscrambling on: the plain file loads unchanged with a key and without
// one, and the log says crypted = 0.
TEST_F(ScriptReaderTest, LoadsPlainFilesWithOrWithoutAKey) {
    const std::string path = kFixtures + "tokens.msc";
    const uint32_t size = static_cast<uint32_t>(ReadBytes(path).size());
    EXPECT_EQ(reader_.LoadScript(path.c_str(), "Lp4wGn8rXc3tHm6yBq9d", 20), size);
    EXPECT_EQ(reader_.GetSize(), size);
    EXPECT_EQ(std::string(reader_.GetText()), ReadBytes(path));
    EXPECT_EQ(reader_.LoadScript(path.c_str(), nullptr, 0), size);

    const std::vector<std::string> tokens = Tokens(reader_.GetText());
    EXPECT_EQ(tokens, (std::vector<std::string>{"alpha", "beta", "gamma", "delta",
                                                "path//not_a_comment", "BLOCK", "{", "a", "{", "b",
                                                "c", "}", "d", "}", "POS", "1.5", "-2", "3e1"}));
    const std::string log = Log();
    EXPECT_NE(log.find("LoadScript - tyring to load \"" + path + "\""), std::string::npos);
    EXPECT_NE(log.find("LoadScript - loading successful " + std::to_string(size) +
                       " chars read, crypted = 0"),
              std::string::npos)
        << log;
}

TEST_F(ScriptReaderTest, LfOnlyFileKeepsLineFeedsInTokens) {
    const std::string path = kFixtures + "lf_only.txt";
    ASSERT_GT(reader_.LoadScript(path.c_str(), nullptr, 0), 0u);
    EXPECT_EQ(Tokens(reader_.GetText()), (std::vector<std::string>{"one\ntwo", "three\nfour"}));
}

// A scrambled block is longer than its text by the key's length: 17 characters become 37 bytes
// with the 20-byte key. LoadScript returns 17 but GetSize reports 37, so a walk that ends at
// GetSize also crosses the NUL bytes behind the text.
TEST_F(ScriptReaderTest, KeyedLoads) {
    const char key[] = "Lp4wGn8rXc3tHm6yBq9d";
    const std::string text = "TEMPLATES\r\n{\r\n}\r\n";
    std::string block(text.size() + 20, '\0');
    ASSERT_EQ(Scrambler().Transform(Scrambler::kScramble, text.data(),
                                    static_cast<uint32_t>(text.size()), block.data(), key, 20),
              static_cast<int32_t>(block.size()));
    const std::string scrambled = dir_.Path("elements.msc");
    WriteBytes(scrambled, block);

    EXPECT_EQ(reader_.LoadScript(scrambled.c_str(), key, 20), text.size());
    EXPECT_EQ(std::string(reader_.GetText()), text);
    EXPECT_EQ(reader_.GetSize(), block.size());
    // Behind the text, NUL bytes up to the file's length.
    EXPECT_EQ(std::string(reader_.GetText(), reader_.GetSize()), text + std::string(20, '\0'));

    // This key differs in its last character alone. The failed load also drops the text loaded
    // before it.
    EXPECT_EQ(reader_.LoadScript(scrambled.c_str(), "Lp4wGn8rXc3tHm6yBq9e", 20), 0u);
    EXPECT_EQ(reader_.GetText(), nullptr);
    const std::string keyOnly = dir_.Path("empty.msc");
    WriteBytes(keyOnly, block.substr(0, 20));
    EXPECT_EQ(reader_.LoadScript(keyOnly.c_str(), key, 20), 0u);  // no bytes left
    EXPECT_EQ(reader_.LoadScript(dir_.Path("missing.msc").c_str(), key, 20), 0u);

    const std::string log = Log();
    EXPECT_NE(log.find("crypted = 1"), std::string::npos) << log;
    // Two loads fail at unscrambling: the one with the wrong key, and the block cut to 20 bytes,
    // which leaves no text even under the right key. The missing file fails earlier, with its own
    // message.
    size_t count = 0;
    for (size_t at = log.find("LoadScript - loading NOT successful! (decrypting)");
         at != std::string::npos;
         at = log.find("LoadScript - loading NOT successful! (decrypting)", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 2u);
    EXPECT_NE(log.find("LoadScript - loading failed"), std::string::npos);
}

TEST_F(ScriptReaderTest, WriteScriptReplacesOnlyOnSuccess) {
    const std::string path = dir_.Path("out.msc");
    const char text[] = "//#MIRN_SCRIPT#\r\nMO a\r\n";
    EXPECT_EQ(reader_.WriteScript(path.c_str(), text), sizeof(text) - 1);
    EXPECT_EQ(ReadBytes(path), text);

    {
        const WritesFail full;
        EXPECT_EQ(reader_.WriteScript(path.c_str(), "lost"), 0u);
    }
    EXPECT_EQ(ReadBytes(path), text);
    // Just the script and the log are there, so the failed write left no temporary file behind.
    EXPECT_EQ(FolderNames(dir_.Root()), (std::vector<std::string>{"out.msc", "reader.log"}));
    // The size limit above covers the log file too, so the failure message checked below is
    // provoked here, where the log can be written again.
    EXPECT_EQ(reader_.WriteScript(dir_.Root().c_str(), "lost"), 0u);  // logs the failure

    const std::string log = Log();
    EXPECT_NE(log.find("WriteScript - writing successful " + std::to_string(sizeof(text) - 1) +
                       " chars written"),
              std::string::npos);
    EXPECT_NE(log.find("WriteScript - writing failed"), std::string::npos);
}
