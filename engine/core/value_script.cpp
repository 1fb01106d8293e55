#include "engine/core/value_script.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine/core/c_number.h"
#include "engine/core/file_io.h"
#include "engine/core/keys.h"
#include "engine/core/proto.h"
#include "engine/core/scrambler.h"

namespace {

constexpr char kNewFileText[] = "# MIRN Software Value Script\r\n\r\n";

char g_scriptKey[kMaxScriptKeyLength + 1] = {};
uint32_t g_scriptKeyLength = 0;

void UseKey(const char* key) {
    const size_t length = std::strlen(key);
    std::memcpy(g_scriptKey, key, length + 1);
    g_scriptKeyLength = static_cast<uint32_t>(length);
}

// The built-in default is in force until a key is set.
void EnsureKey() {
    if (g_scriptKeyLength == 0) {
        UseKey(kDefaultScriptKey);
    }
}

float NumberOf(const char* text) {
    return CParseFloat(text);
}

// A NUL-terminated copy of count bytes, for the string and number functions.
std::unique_ptr<char[]> CopyBytes(const char* bytes, uint32_t count) {
    std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<size_t>(count) + 1]);
    if (copy) {
        std::memcpy(copy.get(), bytes, count);
        copy[count] = '\0';
    }
    return copy;
}

// Position of the first occurrence of needle (m bytes) in text[from, n), or -1.
int64_t FindBytes(const char* text, uint32_t n, uint32_t from, const char* needle, uint32_t m) {
    if (m == 0 || m > n) {
        return -1;
    }
    for (uint32_t i = from; i + m <= n; ++i) {
        if (text[i] == needle[0] && std::memcmp(text + i, needle, m) == 0) {
            return i;
        }
    }
    return -1;
}

// A "[" starts a section header unless an "=" stands before it on its own line (then it is part
// of a value).
bool IsSectionStart(const char* text, uint32_t position) {
    for (uint32_t i = position; i > 0; --i) {
        const char c = text[i - 1];
        if (c == '\r' || c == '\n') {
            return true;
        }
        if (c == '=') {
            return false;
        }
    }
    return true;
}

// Position of the next section start at or after from, or n.
uint32_t NextSectionStart(const char* text, uint32_t n, uint32_t from) {
    for (uint32_t i = from; i < n; ++i) {
        if (text[i] == '[' && IsSectionStart(text, i)) {
            return i;
        }
    }
    return n;
}

// Where a section stands in a text: its "[name]" header and the body behind it, up to the next
// section start or the end of the text.
struct SectionExtent {
    bool found = false;
    uint32_t header = 0;
    uint32_t bodyBegin = 0;
    uint32_t bodyEnd = 0;
};

SectionExtent FindSection(const char* text, uint32_t n, const CMirnString& header) {
    SectionExtent extent;
    const int64_t at = FindBytes(text, n, 0, header.GetText(), header.GetLength());
    if (at < 0) {
        return extent;
    }
    extent.found = true;
    extent.header = static_cast<uint32_t>(at);
    extent.bodyBegin = extent.header + header.GetLength();
    extent.bodyEnd = NextSectionStart(text, n, extent.bodyBegin);
    return extent;
}

bool IsKeyDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '=';
}

// The next run of non-delimiters at or after *i in line[0, n); empty when there is none.
struct Span {
    uint32_t begin = 0;
    uint32_t length = 0;
};

Span NextWord(const char* line, uint32_t n, uint32_t& i) {
    while (i < n && IsKeyDelimiter(line[i])) {
        ++i;
    }
    Span word{i, 0};
    while (i < n && !IsKeyDelimiter(line[i])) {
        ++i;
    }
    word.length = i - word.begin;
    return word;
}

// The file's text and whether it was stored scrambled.
struct ScriptText {
    FileBytes bytes;
    bool scrambled = false;
};

HRESULT CreateNewFile(const char* path) {
    if (FAILED(WriteFileReplacing(path, kNewFileText, sizeof(kNewFileText) - 1))) {
        EngineLog().Log(kLogError, "ValueScript - ERROR: could not create \"%s\"", path);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT Unscramble(const char* path, ScriptText& script) {
    EnsureKey();
    const FileBytes& raw = script.bytes;
    if (raw.size < g_scriptKeyLength) {
        EngineLog().Log(kLogError,
                        "ValueScript - ERROR: \"%s\" is damaged (shorter than the script key)",
                        path);
        return E_FAIL;
    }
    FileBytes text;
    text.size = raw.size - g_scriptKeyLength;
    text.data.reset(new (std::nothrow) char[static_cast<size_t>(text.size) + 1]);
    if (!text.data) {
        return E_OUTOFMEMORY;
    }
    const int32_t n = Scrambler().Transform(Scrambler::kUnscramble, raw.data.get(), raw.size,
                                            text.data.get(), g_scriptKey, g_scriptKeyLength);
    if (n < 0) {
        EngineLog().Log(
            kLogError, "ValueScript - ERROR: \"%s\" does not unscramble with the script key", path);
        return E_FAIL;
    }
    text.data[text.size] = '\0';
    script.bytes = std::move(text);
    script.scrambled = true;
    return S_OK;
}

HRESULT ReadScriptText(const char* path, ScriptText& script) {
    if (path == nullptr) {
        return E_FAIL;
    }
    if (!FileExists(path) && FAILED(CreateNewFile(path))) {
        return E_FAIL;
    }
    if (FAILED(ReadWholeFile(path, script.bytes))) {
        EngineLog().Log(kLogError, "ValueScript - ERROR: could not read \"%s\"", path);
        return E_FAIL;
    }
    const FileBytes& raw = script.bytes;
    const bool plain = raw.size == 0 || FindBytes(raw.data.get(), raw.size, 0, kValueScriptHeader,
                                                  sizeof(kValueScriptHeader) - 1) >= 0;
    return plain ? S_OK : Unscramble(path, script);
}

CMirnString SectionHeader(const CMirnString& name) {
    CMirnString header("[");
    header += name;
    header += "]";
    return header;
}

// The section's block as Save writes it: header, one line per entry, an empty line.
CMirnString BuildBlock(const CMirnString& header, PtrList& entries) {
    CMirnString block(header);
    block += "\r\n";
    for (PtrListPos pos = entries.GetHeadPosition(); pos != nullptr;) {
        const ValueEntry* entry = entries.GetNextAs<ValueEntry>(pos);
        block += entry->strKey;
        block += entry->bQuoted ? " = \"" : " = ";
        block += entry->strValue;
        if (entry->bQuoted) {
            block += "\"";
        }
        block += "\r\n";
    }
    block += "\r\n";
    return block;
}

// text[0, cut) + block + text[resume, n), scrambled when asked, into one buffer.
HRESULT Assemble(const FileBytes& text, uint32_t cut, uint32_t resume, const CMirnString& block,
                 bool scramble, FileBytes& out) {
    const uint64_t total = static_cast<uint64_t>(cut) + block.GetLength() + (text.size - resume);
    if (total + g_scriptKeyLength > INT32_MAX) {
        return E_FAIL;
    }
    FileBytes joined;
    joined.size = static_cast<uint32_t>(total);
    joined.data.reset(new (std::nothrow) char[joined.size + 1]);
    if (!joined.data) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(joined.data.get(), text.data.get(), cut);
    std::memcpy(joined.data.get() + cut, block.GetText(), block.GetLength());
    std::memcpy(joined.data.get() + cut + block.GetLength(), text.data.get() + resume,
                text.size - resume);
    if (!scramble) {
        out = std::move(joined);
        return S_OK;
    }
    out.size = joined.size + g_scriptKeyLength;
    out.data.reset(new (std::nothrow) char[out.size + 1]);
    if (!out.data) {
        return E_OUTOFMEMORY;
    }
    const int32_t n = Scrambler().Transform(Scrambler::kScramble, joined.data.get(), joined.size,
                                            out.data.get(), g_scriptKey, g_scriptKeyLength);
    return n == static_cast<int32_t>(out.size) ? S_OK : E_FAIL;
}

}  // namespace

bool SetScriptKey(const char* key) {
    if (!IsUsableScriptKey(key)) {
        EngineLog().Log(kLogError,
                        "SetScriptKey - ERROR: key refused (it needs an even length of 2 to %u "
                        "characters); the key in force stays",
                        kMaxScriptKeyLength);
        return false;
    }
    UseKey(key);
    return true;
}

const char* GetScriptKey() {
    EnsureKey();
    return g_scriptKey;
}

uint32_t GetScriptKeyLength() {
    EnsureKey();
    return g_scriptKeyLength;
}

ValueScript::ValueScript() : m_entries(1), m_strName("Err::NoName") {}

ValueScript::~ValueScript() {
    Clear();
}

void ValueScript::Clear() {
    while (!m_entries.IsEmpty()) {
        delete static_cast<ValueEntry*>(m_entries.RemoveTail());
    }
}

ValueEntry* ValueScript::AddEntry(const char* key, const char* valueText, float value,
                                  uint8_t quoted) {
    std::unique_ptr<ValueEntry> entry(new (std::nothrow) ValueEntry);
    if (!entry) {
        return nullptr;
    }
    entry->strKey = key;
    entry->strValue = valueText;
    entry->fValue = value;
    entry->bQuoted = quoted;
    if (m_entries.AddTail(entry.get()) == nullptr) {
        return nullptr;
    }
    return entry.release();
}

void ValueScript::Parse(const char* text, uint32_t length) {
    if (text == nullptr) {
        return;
    }
    const SectionExtent extent = FindSection(text, length, SectionHeader(m_strName));
    if (!extent.found) {
        return;
    }
    m_nSectionLength = extent.bodyEnd - extent.bodyBegin;
    uint32_t lineBegin = extent.bodyBegin;
    while (lineBegin < extent.bodyEnd) {
        uint32_t lineEnd = lineBegin;
        while (lineEnd < extent.bodyEnd && text[lineEnd] != '\r' && text[lineEnd] != '\n') {
            ++lineEnd;
        }
        const char* line = text + lineBegin;
        const uint32_t n = lineEnd - lineBegin;
        lineBegin = lineEnd + 1;

        uint32_t i = 0;
        const Span key = NextWord(line, n, i);
        if (key.length == 0) {
            continue;
        }
        Span value;
        uint8_t quoted = 0;
        const void* open = std::memchr(line, '"', n);
        if (open != nullptr) {
            const uint32_t begin = static_cast<uint32_t>(static_cast<const char*>(open) - line) + 1;
            const void* close = std::memchr(line + begin, '"', n - begin);
            if (close == nullptr) {
                continue;
            }
            value = {begin, static_cast<uint32_t>(static_cast<const char*>(close) - line) - begin};
            quoted = 1;
        } else {
            value = NextWord(line, n, i);
            if (value.length == 0) {
                continue;
            }
        }
        const std::unique_ptr<char[]> keyText = CopyBytes(line + key.begin, key.length);
        const std::unique_ptr<char[]> valueText = CopyBytes(line + value.begin, value.length);
        if (!keyText || !valueText) {
            return;
        }
        AddEntry(keyText.get(), valueText.get(), NumberOf(valueText.get()), quoted);
    }
}

HRESULT ValueScript::Load(const char* path, const char* section) {
    m_strName = section;
    ScriptText script;
    if (FAILED(ReadScriptText(path, script))) {
        return E_FAIL;
    }
    Parse(script.bytes.data.get(), script.bytes.size);
    return S_OK;
}

HRESULT ValueScript::LoadAll(const char* path, PtrList& list) {
    ScriptText script;
    if (FAILED(ReadScriptText(path, script))) {
        return E_FAIL;
    }
    return ParseAll(script.bytes.data.get(), script.bytes.size, list);
}

HRESULT ValueScript::ParseAll(const char* text, uint32_t n, PtrList& list) {
    if (text == nullptr) {
        return S_OK;
    }
    for (uint32_t at = NextSectionStart(text, n, 0); at < n;
         at = NextSectionStart(text, n, at + 1)) {
        const void* close = std::memchr(text + at + 1, ']', n - at - 1);
        if (close == nullptr) {
            break;
        }
        const uint32_t nameLength =
            static_cast<uint32_t>(static_cast<const char*>(close) - text) - at - 1;
        const std::unique_ptr<char[]> name = CopyBytes(text + at + 1, nameLength);
        std::unique_ptr<ValueScript> section(new (std::nothrow) ValueScript);
        if (!name || !section) {
            return E_OUTOFMEMORY;
        }
        section->m_strName = name.get();
        section->Parse(text, n);
        if (list.AddTail(section.get()) == nullptr) {
            return E_OUTOFMEMORY;
        }
        section.release();
    }
    return S_OK;
}

HRESULT ValueScript::Save(const char* path) {
    ScriptText script;
    if (FAILED(ReadScriptText(path, script))) {
        EngineLog().Log(kLogError, "ValueScript - ERROR: section \"%s\" not saved to \"%s\"",
                        m_strName.GetText(), path != nullptr ? path : "");
        return E_FAIL;
    }
    const FileBytes& text = script.bytes;
    const CMirnString header = SectionHeader(m_strName);
    // The body is measured in the text as it is now, so a section whose file changed since it
    // was loaded still replaces exactly its own block.
    const SectionExtent extent = FindSection(text.data.get(), text.size, header);
    const uint32_t cut = extent.found ? extent.header : text.size;
    const uint32_t resume = extent.found ? extent.bodyEnd : text.size;
    const CMirnString block = BuildBlock(header, m_entries);

    FileBytes out;
    if (FAILED(Assemble(text, cut, resume, block, script.scrambled, out)) ||
        FAILED(WriteFileReplacing(path, out.data.get(), out.size))) {
        EngineLog().Log(kLogError, "ValueScript - ERROR: could not write \"%s\"", path);
        return E_FAIL;
    }
    m_nSectionLength = block.GetLength() - header.GetLength();
    return S_OK;
}

HRESULT ValueScript::ReadFileText(const char* path, CMirnString& text) {
    ScriptText script;
    if (FAILED(ReadScriptText(path, script))) {
        return E_FAIL;
    }
    text = script.bytes.data.get();
    return S_OK;
}

PtrListPos ValueScript::Find(const char* key) const {
    if (key == nullptr) {
        return nullptr;
    }
    for (PtrListPos pos = m_entries.GetHeadPosition(); pos != nullptr; pos = pos->pNext) {
        if (PtrList::GetAtAs<ValueEntry>(pos)->strKey == key) {
            return pos;
        }
    }
    return nullptr;
}

ValueEntry* ValueScript::FindEntry(const char* key) const {
    const PtrListPos pos = Find(key);
    return pos != nullptr ? PtrList::GetAtAs<ValueEntry>(pos) : nullptr;
}

float ValueScript::GetFloat(const char* key, float defaultValue) {
    if (const ValueEntry* entry = FindEntry(key)) {
        return entry->fValue;
    }
    char text[kCFixedBufferSize];
    CFormatFixed(text, sizeof(text), defaultValue);
    AddEntry(key, text, defaultValue, 0);
    return defaultValue;
}

const CMirnString& ValueScript::GetString(const char* key, const char* defaultText) {
    if (const ValueEntry* entry = FindEntry(key)) {
        return entry->strValue;
    }
    const char* text = defaultText != nullptr ? defaultText : "";
    if (const ValueEntry* entry = AddEntry(key, text, NumberOf(text), 1)) {
        return entry->strValue;
    }
    m_strFallback = text;
    return m_strFallback;
}

void ValueScript::SetFloat(const char* key, float value) {
    char text[kCFixedBufferSize];
    CFormatFixed(text, sizeof(text), value);
    if (ValueEntry* entry = FindEntry(key)) {
        entry->fValue = value;
        entry->strValue = text;
        return;
    }
    AddEntry(key, text, value, 0);
}

void ValueScript::SetString(const char* key, const char* text) {
    const char* value = text != nullptr ? text : "";
    if (ValueEntry* entry = FindEntry(key)) {
        entry->strValue = value;
        entry->fValue = NumberOf(value);
        return;
    }
    AddEntry(key, value, NumberOf(value), 1);
}
