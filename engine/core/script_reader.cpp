/*
 * Turns a script file into text in memory, cuts that text into tokens, and in the other direction
 * builds script text and writes it out. Loading replaces the one buffer the reader owns. The token
 * functions keep no state: they move a cursor towards end and hand out pointers into the text,
 * which for a loaded text last until the next load or the destructor. NextToken is the base of
 * word search, brace blocks and vectors. The append functions grow a separate heap text that
 * belongs to the caller.
 */
#include "engine/core/script_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/c_number.h"
#include "engine/core/file_io.h"
#include "engine/core/proto.h"

namespace {

constexpr size_t kMagicLength = sizeof(kScriptMagic) - 1;

// Length of the separator of the table that stands at cursor (the first in table order), or 0.
size_t SeparatorAt(const char* cursor, const char* end, const ScriptSeparator* table,
                   uint32_t count) {
    const size_t left = static_cast<size_t>(end - cursor);
    // The first match wins, so a table has to list a longer separator before a shorter one that it
    // begins with.
    for (uint32_t i = 0; i < count; ++i) {
        const void* nul = std::memchr(table[i].text, '\0', sizeof(table[i].text));
        // An entry that fills all 5 characters has no NUL; its length is then the array size,
        // where strlen would read past it.
        const size_t length =
            nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - table[i].text)
                           : sizeof(table[i].text);
        // An empty entry would match everywhere and never move the cursor.
        if (length > 0 && length <= left && std::memcmp(cursor, table[i].text, length) == 0) {
            return length;
        }
    }
    return 0;
}

// Asked only where a token could start, so "//" inside a word stays part of it: "a//b" is one
// token with the default table.
bool CommentAt(const char* cursor, const char* end) {
    return end - cursor >= 2 && cursor[0] == '/' && cursor[1] == '/';
}

// Skips comments and separators until a token could start; false at the end of the text.
bool SkipToToken(const char*& cursor, const char* end, const ScriptSeparator* table,
                 uint32_t count) {
    // Comments and separators may alternate, so rounds repeat until one skips nothing. With two
    // blanks, "//x" CR LF, a tab and "key", the first round takes the blanks, the second the
    // comment and the tab, and the third stops at "key".
    for (;;) {
        if (cursor >= end) {
            return false;
        }
        bool skipped = false;
        if (CommentAt(cursor, end)) {
            // The LF goes with the comment: a lone LF is no separator in the default table and
            // would begin the next token.
            const void* lf = std::memchr(cursor, '\n', static_cast<size_t>(end - cursor));
            cursor = lf != nullptr ? static_cast<const char*>(lf) + 1 : end;
            skipped = true;
        }
        while (cursor < end) {
            const size_t length = SeparatorAt(cursor, end, table, count);
            if (length == 0) {
                break;
            }
            cursor += length;
            skipped = true;
        }
        if (!skipped) {
            return true;
        }
    }
}

bool TokenIs(const char* token, const char* word) {
    return std::strcmp(token, word) == 0;
}

}  // namespace

ScriptReader::~ScriptReader() {
    FreeText();
}

void ScriptReader::FreeText() {
    std::free(m_pText);
    m_pText = nullptr;
    m_nSize = 0;
}

uint32_t ScriptReader::Fail(const char* message) {
    if (m_pLog != nullptr) {
        m_pLog->Log(kLogInfo, "%s", message);
    }
    return 0;
}

uint32_t ScriptReader::LoadScript(const char* path, const char* key, uint32_t keyLength) {
    if (m_pLog != nullptr) {
        m_pLog->Log(kLogInfo, "LoadScript - tyring to load \"%s\"", path != nullptr ? path : "");
    }
    // The old text goes before the file is read, so a failed load leaves the reader empty and
    // pointers into the old text are dead either way.
    FreeText();
    FileBytes file;
    if (FAILED(ReadWholeFile(path, file))) {
        return Fail("LoadScript - loading failed");
    }
    uint32_t textLength = file.size;
    int crypted = 0;
    const bool magic =
        file.size >= kMagicLength && std::memcmp(file.data.get(), kScriptMagic, kMagicLength) == 0;
    if (key != nullptr && keyLength > 0 && !magic) {
        // Zeroed because the deciphered text is shorter than the file by the key: of 100 bytes
        // with a 16-byte key, 84 become text and the last 16 stay NUL, inside the range that
        // m_nSize covers.
        char* text = static_cast<char*>(std::calloc(static_cast<size_t>(file.size) + 1, 1));
        const int32_t n = text != nullptr ? Transform(kUnscramble, file.data.get(), file.size, text,
                                                      key, keyLength)
                                          : -1;
        // 0 means the file held nothing but the key. The buffer is not stored in m_pText yet, so
        // it has to be freed here.
        if (n <= 0) {
            std::free(text);
            return Fail("LoadScript - loading NOT successful! (decrypting)");
        }
        m_pText = text;
        textLength = static_cast<uint32_t>(n);
        crypted = 1;
    } else {
        m_pText = static_cast<char*>(std::malloc(static_cast<size_t>(file.size) + 1));
        if (m_pText == nullptr) {
            return Fail("LoadScript - loading failed");
        }
        std::memcpy(m_pText, file.data.get(), file.size);
    }
    m_nSize = file.size;
    m_pText[m_nSize] = '\0';
    if (m_pLog != nullptr) {
        m_pLog->Log(kLogInfo, "LoadScript - loading successful %d chars read, crypted = %d",
                    static_cast<int>(textLength), crypted);
    }
    return textLength;
}

// A token counts only once a separator is seen behind it. NUL bytes behind a deciphered text match
// no separator, so they run to end and give null as well. On that path the buffer still holds the
// unfinished piece and cursor stands at end, so callers must test the result and not the buffer.
const char* ScriptReader::NextToken(char* token, size_t tokenSize, const char*& cursor,
                                    const char* end, const ScriptSeparator* table, uint32_t count) {
    if (table == nullptr) {
        table = kDefaultSeparators;
        count = kDefaultSeparatorCount;
    }
    if (token != nullptr && tokenSize > 0) {
        token[0] = '\0';
    }
    if (cursor == nullptr || end == nullptr || !SkipToToken(cursor, end, table, count)) {
        return nullptr;
    }
    const char* start = cursor;
    size_t copied = 0;
    while (cursor < end) {
        if (SeparatorAt(cursor, end, table, count) > 0) {
            if (token != nullptr && tokenSize > 0) {
                token[copied] = '\0';
            }
            return start;
        }
        // Only the copy is cut; cursor still passes the whole token. A 4-byte buffer gets "abc"
        // from "abcdef" while cursor stops behind the "f".
        if (token != nullptr && copied + 1 < tokenSize) {
            token[copied++] = *cursor;
        }
        ++cursor;
    }
    if (token != nullptr && tokenSize > 0) {
        token[copied] = '\0';
    }
    return nullptr;
}

const char* ScriptReader::FindToken(const char* word, const char*& cursor, const char* end,
                                    const ScriptSeparator* table, uint32_t count) {
    char token[kFindTokenSize];
    if (word == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(word);
    // A hit leaves cursor behind the word, so calling again finds the next occurrence. An empty
    // word finds nothing, since a token has at least one character.
    for (;;) {
        const char* start = NextToken(token, sizeof(token), cursor, end, table, count);
        if (start == nullptr) {
            return nullptr;
        }
        // Compared in the text, so a cut token never passes for a shorter word.
        if (static_cast<size_t>(cursor - start) == length &&
            std::memcmp(start, word, length) == 0) {
            return start;
        }
    }
}

int32_t ScriptReader::BlockDepth(const char* token) {
    if (token == nullptr) {
        return 0;
    }
    if (TokenIs(token, "{")) {
        return -1;
    }
    return TokenIs(token, "}") ? 1 : 0;
}

// Sums BlockDepth until it returns to 0; cursor is a copy, so the caller's own does not move. For
// "{ a { b } } c" the sum runs -1, -1, -2, -2, -1, 0 and the range ends behind the second "}".
// Braces must stand as tokens of their own: "{a" counts as a plain word.
bool ScriptReader::GetNextBlock(ScriptRange& range, const char* cursor, const char* end) const {
    char token[kBlockTokenSize];
    int32_t depth = 0;
    bool first = true;
    while (NextToken(token, sizeof(token), cursor, end, nullptr, 0) != nullptr) {
        depth += BlockDepth(token);
        if (first) {
            range.begin = cursor;
            first = false;
        }
        range.end = cursor;
        if (depth == 0) {
            return true;
        }
    }
    if (first) {
        range.begin = range.end = cursor;
        return false;
    }
    if (m_pLog != nullptr) {
        // The sum cannot be 0 here: above 0 more "}" than "{" were read, below 0 a "{" is still
        // open.
        m_pLog->Log(kLogInfo, depth > 0 ? "GetNextBlock - ERROR: block begin expected!"
                                        : "GetNextBlock - ERROR: block end expected!");
    }
    return false;
}

// The default separators split at comma and blank, so FormatVector's text reads back, provided a
// separator follows the third number, as the CR LF of AppendLine does.
int32_t ScriptReader::ReadVector(D3DXVECTOR3& v, const char*& cursor, const char* end) {
    float* const components[3] = {&v.x, &v.y, &v.z};
    char token[kVectorTokenSize];
    for (float* component : components) {
        if (NextToken(token, sizeof(token), cursor, end, nullptr, 0) == nullptr) {
            return 0;
        }
        *component = CParseFloat(token);
    }
    return 1;
}

void ScriptReader::FormatVector(char* out, size_t outSize, const D3DXVECTOR3& v) {
    if (out == nullptr || outSize == 0) {
        return;
    }
    const float components[3] = {v.x, v.y, v.z};
    size_t used = 0;
    out[0] = '\0';
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // Needs room for the two characters and the NUL that the memcpy of 3 brings along.
            if (used + 2 >= outSize) {
                return;  // what is written stays a prefix of the whole text
            }
            std::memcpy(out + used, ", ", 3);
            used += 2;
        }
        const double c = components[i];
        // Chosen for each component: 1.5, 2, -3 becomes "1.50000, 2, -3".
        const int decimals = std::floor(c) == c ? 0 : 5;
        used += CFormatFixed(out + used, outSize - used, c, decimals);
    }
}

bool ScriptReader::AppendText(char*& text, const char* more) {
    const size_t have = text != nullptr ? std::strlen(text) : 0;
    const size_t add = more != nullptr ? std::strlen(more) : 0;
    // A failed realloc keeps the old block, so text is assigned only after the check. The block
    // may move, so more must not point into text.
    char* joined = static_cast<char*>(std::realloc(text, have + add + 1));
    if (joined == nullptr) {
        return false;
    }
    if (add > 0) {
        std::memcpy(joined + have, more, add);
    }
    joined[have + add] = '\0';
    text = joined;
    return true;
}

bool ScriptReader::AppendLine(char*& text, const char* line, uint32_t indent) {
    const size_t have = text != nullptr ? std::strlen(text) : 0;
    const size_t add = line != nullptr ? std::strlen(line) : 0;
    // The 3 extra bytes are CR, LF and NUL: two tabs and "a" take 2 + 1 + 3 = 6 bytes.
    char* joined = static_cast<char*>(std::realloc(text, have + indent + add + 3));
    if (joined == nullptr) {
        return false;
    }
    std::memset(joined + have, '\t', indent);
    if (add > 0) {
        std::memcpy(joined + have + indent, line, add);
    }
    std::memcpy(joined + have + indent + add, "\r\n", 3);
    text = joined;
    return true;
}

bool ScriptReader::AppendVectorLine(char*& text, const char* format, const char* keyword,
                                    const D3DXVECTOR3& v, uint32_t indent) {
    char vector[kVectorTextSize];
    FormatVector(vector, sizeof(vector), v);
    // The keyword and the format's own characters share the 64 extra bytes; snprintf cuts a longer
    // line at its end, where the vector may stand. The tabs are added later and do not count.
    char line[kVectorTextSize + 64];
    std::snprintf(line, sizeof(line), format, keyword, vector);
    return AppendLine(text, line, indent);
}

uint32_t ScriptReader::WriteScript(const char* path, const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // The limit keeps the length within the int that the log line prints.
    if (length > INT32_MAX || FAILED(WriteFileReplacing(path, text, length))) {
        return Fail("WriteScript - writing failed");
    }
    if (m_pLog != nullptr) {
        m_pLog->Log(kLogInfo, "WriteScript - writing successful %d chars written",
                    static_cast<int>(length));
    }
    return static_cast<uint32_t>(length);
}
