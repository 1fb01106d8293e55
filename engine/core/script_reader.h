#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/scrambler.h"
#include "platform/d3dx/d3dx_types.h"

class CProto;

// The magic first line of plain script text files; it is itself a comment.
inline constexpr char kScriptMagic[] = "//#MIRN_SCRIPT#";

// One separator of a tokenizer table: up to 4 characters and their NUL.
struct ScriptSeparator {
    char text[5];
};

// The default table: CR LF (the pair; a lone CR or LF is no separator), blank, tab, comma.
inline constexpr ScriptSeparator kDefaultSeparators[] = {{"\r\n"}, {" "}, {"\t"}, {","}};
inline constexpr uint32_t kDefaultSeparatorCount = 4;

// Token buffer sizes (with the NUL) that the readers keep; longer tokens are cut to fit.
inline constexpr size_t kBlockTokenSize = 128;
inline constexpr size_t kVectorTokenSize = 84;
inline constexpr size_t kFindTokenSize = 1024;

// Text of three vector components as FormatVector writes them, with its NUL.
inline constexpr size_t kVectorTextSize = 160;

// A stretch of the loaded text, [begin, end).
struct ScriptRange {
    const char* begin = nullptr;
    const char* end = nullptr;
};

// Loads a script text file into memory (deciphered with a key unless it starts with the magic
// line) and splits it into tokens, "//" comments, brace blocks and three-number vectors. Writes
// script text back, always plain.
class ScriptReader : public Scrambler {
public:
    ScriptReader() = default;
    ~ScriptReader() override;
    ScriptReader(const ScriptReader&) = delete;
    ScriptReader& operator=(const ScriptReader&) = delete;

    // When set, every load and write (and GetNextBlock's errors) is logged at level 1.
    void SetLog(CProto* log) { m_pLog = log; }
    CProto* GetLog() const { return m_pLog; }

    // Reads the file; with a key (keyLength > 0) a file that does not begin with the magic line
    // is deciphered with it. Returns the number of text bytes, 0 on failure (missing file, wrong
    // key, nothing left after deciphering).
    uint32_t LoadScript(const char* path, const char* key, uint32_t keyLength);

    // The loaded text (NUL behind it) and the byte count of the file it came from. A deciphered
    // text is followed by NUL bytes up to that count.
    const char* GetText() const { return m_pText; }
    uint32_t GetSize() const { return m_nSize; }
    const char* GetEnd() const { return m_pText != nullptr ? m_pText + m_nSize : nullptr; }

    // Skips separators and comments and copies the next token (at most tokenSize - 1 characters;
    // the rest is cut) into token, NUL-terminated. Returns the token's start in the text with
    // cursor just behind the token, or null when no complete token is left: text after the last
    // separator is no token. A null table means the default one.
    static const char* NextToken(char* token, size_t tokenSize, const char*& cursor,
                                 const char* end, const ScriptSeparator* table, uint32_t count);
    // Reads tokens until one equals word exactly; its position, or null when the text ran out.
    static const char* FindToken(const char* word, const char*& cursor, const char* end,
                                 const ScriptSeparator* table, uint32_t count);
    // -1 for "{", +1 for "}", 0 for any other token.
    static int32_t BlockDepth(const char* token);
    // One token or one brace block from cursor: a plain token gives an empty range just behind
    // it, "{" ... "}" the range from behind the "{" to behind its matching "}". False (logged)
    // for unbalanced braces, and when no token is left. Callers go on from range.end.
    bool GetNextBlock(ScriptRange& range, const char* cursor, const char* end) const;
    // Three tokens read as numbers; 1 when all three were read, else 0 (the components read so
    // far are stored).
    static int32_t ReadVector(D3DXVECTOR3& v, const char*& cursor, const char* end);
    // "x, y, z", each "%.0f" when it is whole and "%.5f" otherwise, into out (at least
    // kVectorTextSize bytes hold any vector; a smaller buffer may cut the text).
    static void FormatVector(char* out, size_t outSize, const D3DXVECTOR3& v);

    // Growing heap texts (malloc'ed, freed with std::free; null counts as empty). Both return
    // false, and leave text as it was, when memory runs out.
    static bool AppendText(char*& text, const char* more);
    // Appends indent tabs, the line and CR LF.
    static bool AppendLine(char*& text, const char* line, uint32_t indent);
    // Appends the line printf(format, keyword, FormatVector(v)) at the indent; format holds two
    // "%s".
    static bool AppendVectorLine(char*& text, const char* format, const char* keyword,
                                 const D3DXVECTOR3& v, uint32_t indent);

    // Writes the text (up to its NUL) to path, replacing the file only when the whole write
    // succeeded. Returns the bytes written, 0 on failure.
    uint32_t WriteScript(const char* path, const char* text);

private:
    void FreeText();
    uint32_t Fail(const char* message);

    CProto* m_pLog = nullptr;
    uint32_t m_nSize = 0;
    char* m_pText = nullptr;
};
