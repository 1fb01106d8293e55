#include "engine/core/value_script.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Whether needle stands in text[begin, end).
bool Contains(const FileBytes& text, uint32_t begin, uint32_t end, const char* needle) {
    const std::string_view range(text.data.get() + begin, end - begin);
    return range.find(needle) != std::string_view::npos;
}

// Whether an "=" stands on the line of text[position] before it: a "[" is then part of a value.
// Scans back to the line's start once; the section scanners below then walk forward.
bool AfterEqualsSign(const char* text, uint32_t position) {
    for (uint32_t i = position; i > 0; --i) {
        const char c = text[i - 1];
        if (c == '\r' || c == '\n') {
            return false;
        }
        if (c == '=') {
            return true;
        }
    }
    return false;
}

// Walks text[from, n) once, calling visit(position) at every section start (a "[" with no "="
// before it on its own line) until visit returns false. Returns where it stopped, or n.
template <typename Visit>
uint32_t ScanSectionStarts(const char* text, uint32_t n, uint32_t from, Visit visit) {
    bool inValue = from < n && AfterEqualsSign(text, from);
    for (uint32_t i = from; i < n; ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            inValue = false;
        } else if (c == '=') {
            inValue = true;
        } else if (c == '[' && !inValue && !visit(i)) {
            return i;
        }
    }
    return n;
}

// Position of the next section start at or after from, or n.
uint32_t NextSectionStart(const char* text, uint32_t n, uint32_t from) {
    return ScanSectionStarts(text, n, from, [](uint32_t) { return false; });
}

// Where a section stands in a text: its "[name]" header and the body behind it, up to the next
// section start or the end of the text.
struct SectionExtent {
    bool found = false;
    uint32_t header = 0;
    uint32_t bodyBegin = 0;
    uint32_t bodyEnd = 0;
};

SectionExtent ExtentAt(const char* text, uint32_t n, uint32_t header, uint32_t headerLength) {
    SectionExtent extent;
    extent.found = true;
    extent.header = header;
    extent.bodyBegin = header + headerLength;
    extent.bodyEnd = NextSectionStart(text, n, extent.bodyBegin);
    return extent;
}

// The first section start whose header is exactly "[name]".
SectionExtent FindSection(const char* text, uint32_t n, const CMirnString& header) {
    const uint32_t m = header.GetLength();
    const uint32_t at = ScanSectionStarts(text, n, 0, [&](uint32_t i) {
        return m > n - i || std::memcmp(text + i, header.GetText(), m) != 0;
    });
    return at < n ? ExtentAt(text, n, at, m) : SectionExtent{};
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
    const bool plain = raw.size == 0 || Contains(raw, 0, raw.size, kValueScriptHeader);
    return plain ? S_OK : Unscramble(path, script);
}

// A value that would read back as another one unless it stands in quotes: empty, or holding a
// blank, a tab or an "=".
bool NeedsQuotes(const CMirnString& value) {
    const char* text = value.GetText();
    return value.GetLength() == 0 || std::strpbrk(text, " \t=") != nullptr;
}

// Keys that read back as they are: a word without blanks, tabs, "=", quotes, line breaks and "["
// (which would start a section header at the line start).
bool IsWritableKey(const char* key) {
    return key != nullptr && key[0] != '\0' && std::strpbrk(key, " \t=\"\r\n[") == nullptr;
}

// Values the format can hold: no quote character and no line break.
bool IsWritableValue(const char* value) {
    return std::strpbrk(value, "\"\r\n") == nullptr;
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
        const bool quoted = entry->bQuoted || NeedsQuotes(entry->strValue);
        block += entry->strKey;
        block += quoted ? " = \"" : " = ";
        block += entry->strValue;
        if (quoted) {
            block += "\"";
        }
        block += "\r\n";
    }
    block += "\r\n";
    return block;
}

// lead + text[0, cut) + block + text[resume, n), scrambled when asked, into one buffer.
HRESULT Assemble(const FileBytes& text, uint32_t cut, uint32_t resume, const char* lead,
                 const CMirnString& block, bool scramble, FileBytes& out) {
    const uint32_t leadLength = static_cast<uint32_t>(std::strlen(lead));
    const uint64_t total =
        static_cast<uint64_t>(leadLength) + cut + block.GetLength() + (text.size - resume);
    if (total + g_scriptKeyLength > INT32_MAX) {
        return E_FAIL;
    }
    FileBytes joined;
    joined.size = static_cast<uint32_t>(total);
    joined.data.reset(new (std::nothrow) char[joined.size + 1]);
    if (!joined.data) {
        return E_OUTOFMEMORY;
    }
    char* at = joined.data.get();
    std::memcpy(at, lead, leadLength);
    std::memcpy(at += leadLength, text.data.get(), cut);
    std::memcpy(at += cut, block.GetText(), block.GetLength());
    std::memcpy(at + block.GetLength(), text.data.get() + resume, text.size - resume);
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

ValueEntry* ValueScript::AddCheckedEntry(const char* key, const char* valueText, float value,
                                         uint8_t quoted) {
    if (!IsWritableKey(key)) {
        EngineLog().Log(kLogError, "ValueScript - ERROR: key \"%s\" refused in section \"%s\"",
                        key != nullptr ? key : "", m_strName.GetText());
        return nullptr;
    }
    if (!IsWritableValue(valueText)) {
        EngineLog().Log(kLogError,
                        "ValueScript - ERROR: value of \"%s\" refused (quote or line break)", key);
        return nullptr;
    }
    return AddEntry(key, valueText, value, quoted);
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
    if (extent.found) {
        ParseBody(text, extent.bodyBegin, extent.bodyEnd);
    }
}

void ValueScript::ParseBody(const char* text, uint32_t bodyBegin, uint32_t bodyEnd) {
    const SectionExtent extent{true, bodyBegin, bodyBegin, bodyEnd};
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
        // The value's quote comes after the key, so that a key holding a quote reads back.
        const uint32_t afterKey = key.begin + key.length;
        const void* open = std::memchr(line + afterKey, '"', n - afterKey);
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
        // A key of NUL bytes reads as no key, and one holding "[" (behind an "=" in its
        // section's header line) would start a section where it is written back.
        if (keyText[0] == '\0' || std::strchr(keyText.get(), '[') != nullptr) {
            continue;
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
    std::vector<uint32_t> starts;
    ScanSectionStarts(text, n, 0, [&](uint32_t i) {
        starts.push_back(i);
        return true;
    });
    // One pass: the closing "]" of each start lies at or after the previous one's, and a section
    // named twice takes the body of its first header, as a lookup by name finds it.
    std::unordered_map<std::string_view, SectionExtent> firstOfName;
    uint32_t close = 0;
    for (size_t s = 0; s < starts.size(); ++s) {
        const uint32_t at = starts[s];
        close = std::max(close, at + 1);
        while (close < n && text[close] != ']') {
            ++close;
        }
        if (close >= n) {
            break;
        }
        const std::string_view name(text + at + 1, close - at - 1);
        // No name of ours: too long (copying every such name would take quadratic time), or
        // holding a line break or a NUL byte, which no lookup by name could find again.
        if (name.size() > kMaxSectionName ||
            name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
            continue;
        }
        auto [first, isNew] = firstOfName.try_emplace(name);
        if (isNew) {
            const auto next = std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(s),
                                               starts.end(), close);
            first->second = {true, at, close + 1, next == starts.end() ? n : *next};
        }
        std::unique_ptr<ValueScript> section(new (std::nothrow) ValueScript);
        if (!section) {
            return E_OUTOFMEMORY;
        }
        section->m_strName = CMirnString(std::string(name).c_str());
        section->ParseBody(text, first->second.bodyBegin, first->second.bodyEnd);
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
    CMirnString block = BuildBlock(header, m_entries);
    // A section added behind a last line without its line break would start in that line, where
    // an "=" before it makes it part of a value.
    const uint32_t bodyLength = block.GetLength() - header.GetLength();
    if (!extent.found && cut > 0 && text.data[cut - 1] != '\n' && text.data[cut - 1] != '\r') {
        block.Insert(0, "\r\n");
    }

    // A plain file is known by its header line: one that would lose it (an empty file, or one
    // whose header stood in this very section) gets it back at its start, or it would not load.
    const bool keepsHeader = script.scrambled || Contains(text, 0, cut, kValueScriptHeader) ||
                             Contains(text, resume, text.size, kValueScriptHeader) ||
                             std::strstr(block.GetText(), kValueScriptHeader) != nullptr;
    FileBytes out;
    if (FAILED(Assemble(text, cut, resume, keepsHeader ? "" : kNewFileText, block, script.scrambled,
                        out)) ||
        FAILED(WriteFileReplacing(path, out.data.get(), out.size))) {
        EngineLog().Log(kLogError, "ValueScript - ERROR: could not write \"%s\"", path);
        return E_FAIL;
    }
    m_nSectionLength = bodyLength;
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
    AddCheckedEntry(key, text, defaultValue, 0);
    return defaultValue;
}

const CMirnString& ValueScript::GetString(const char* key, const char* defaultText) {
    if (const ValueEntry* entry = FindEntry(key)) {
        return entry->strValue;
    }
    const char* text = defaultText != nullptr ? defaultText : "";
    if (const ValueEntry* entry = AddCheckedEntry(key, text, NumberOf(text), 1)) {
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
    AddCheckedEntry(key, text, value, 0);
}

void ValueScript::SetString(const char* key, const char* text) {
    const char* value = text != nullptr ? text : "";
    if (!IsWritableValue(value)) {
        EngineLog().Log(kLogError,
                        "ValueScript - ERROR: value of \"%s\" refused (quote or line break)",
                        key != nullptr ? key : "");
        return;
    }
    if (ValueEntry* entry = FindEntry(key)) {
        entry->strValue = value;
        entry->fValue = NumberOf(value);
        return;
    }
    AddCheckedEntry(key, value, NumberOf(value), 1);
}
