/*
 * Keeps a heap-allocated, NUL-terminated text and its length in step through construction,
 * assignment, editing, searching and splitting. Assign, Splice and FormatV fill a new buffer and
 * only then pass it to Adopt, which frees the old one; so source bytes may lie inside the string
 * itself, and a failed allocation leaves the old text in place. Delete is the edit that works
 * within the existing buffer. A null m_pText goes with length 0. Tokenize and ReadUntil check the
 * start and share ReadToken, whose result the caller passes back as the next start until it is -1.
 */
#include "engine/core/mirn_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {
// Texts are kept below this so every length and position fits an int32_t.
constexpr size_t kMaxLength = 0x7FFFFFFEu;

// Length of a text that may be null.
uint32_t SafeLength(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const size_t length = std::strlen(text);
    // A longer text is cut to its first kMaxLength bytes, which also leaves room to add 1 to the
    // result without overflow.
    return length > kMaxLength ? static_cast<uint32_t>(kMaxLength) : static_cast<uint32_t>(length);
}

uint32_t ClampPosition(int32_t position, uint32_t length) {
    // The sign is tested first because a negative value cast to unsigned would become huge and
    // clamp to the end instead of the start. With length 5, -3 gives 0 and 9 gives 5.
    if (position < 0) {
        return 0;
    }
    return static_cast<uint32_t>(position) > length ? length : static_cast<uint32_t>(position);
}

// The extra byte is for the NUL, which the caller has to write. The buffer comes from malloc, so
// it must be released with std::free, never delete.
char* AllocateText(size_t length) {
    return static_cast<char*>(std::malloc(length + 1));
}
}  // namespace

CMirnString::CMirnString(const char* text) {
    SetText(text);
}

CMirnString::CMirnString(char c) {
    // The character NUL would end the text at once: it gives the empty text.
    Assign(&c, c != '\0' ? 1 : 0);
}

CMirnString::CMirnString(const CMirnString& other) {
    // A source without text leaves the member defaults, so the copy has no text either, rather
    // than an empty one.
    if (other.m_pText != nullptr) {
        Assign(other.m_pText, other.m_nLength);
    }
}

CMirnString::CMirnString(CMirnString&& other) noexcept
    : m_pText(std::exchange(other.m_pText, nullptr)),
      m_nLength(std::exchange(other.m_nLength, 0)) {}

CMirnString::~CMirnString() {
    std::free(m_pText);
}

void CMirnString::SetText(const char* text) {
    if (text == nullptr) {
        Empty();
        return;
    }
    Assign(text, SafeLength(text));
}

CMirnString& CMirnString::operator=(const char* text) {
    if (text != nullptr) {
        SetText(text);
    }
    return *this;
}

CMirnString& CMirnString::operator=(const CMirnString& other) {
    if (this != &other && other.m_pText != nullptr) {
        Assign(other.m_pText, other.m_nLength);
    }
    return *this;
}

CMirnString& CMirnString::operator=(CMirnString&& other) noexcept {
    // Without the self test, the free below would release the very buffer that is then kept. A
    // source without text leaves both strings untouched.
    if (this != &other && other.m_pText != nullptr) {
        std::free(m_pText);
        m_pText = std::exchange(other.m_pText, nullptr);
        m_nLength = std::exchange(other.m_nLength, 0);
    }
    return *this;
}

CMirnString& CMirnString::operator=(float value) {
    Format("%f", static_cast<double>(value));
    return *this;
}

bool CMirnString::operator==(const char* text) const {
    const char* mine = m_pText != nullptr ? m_pText : "";
    return std::strcmp(mine, text != nullptr ? text : "") == 0;
}

bool CMirnString::operator==(const CMirnString& other) const {
    // The length test settles most mismatches cheaply. The second half uses the const char*
    // overload, which reads null as "", so no text equals the empty text.
    return m_nLength == other.m_nLength && *this == other.m_pText;
}

int32_t CMirnString::ToInt() const {
    // atoi skips leading white space and stops at the first character that is no digit: "12px"
    // gives 12, "abc" gives 0.
    return m_pText != nullptr ? std::atoi(m_pText) : 0;
}

float CMirnString::ToFloat() const {
    return m_pText != nullptr ? static_cast<float>(std::atof(m_pText)) : 0.0f;
}

void CMirnString::Empty() {
    std::free(m_pText);
    m_pText = nullptr;
    m_nLength = 0;
}

void CMirnString::Insert(int32_t position, const char* text) {
    const uint32_t count = SafeLength(text);
    if (count == 0) {
        return;
    }
    Splice(m_pText != nullptr ? ClampPosition(position, m_nLength) : 0, text, count);
}

void CMirnString::Delete(int32_t position, int32_t count) {
    if (m_pText == nullptr || count <= 0) {
        return;
    }
    const uint32_t from = ClampPosition(position, m_nLength);
    // The clamp serves here to limit the count to what follows from. For "abcdef" with position 4
    // and count 10, removed is 2 and the move below shifts just the NUL, leaving "abcd".
    const uint32_t removed = ClampPosition(count, m_nLength - from);
    // Shrinking in place keeps the buffer; the tail moves down with its NUL.
    std::memmove(m_pText + from, m_pText + from + removed, m_nLength - from - removed + 1);
    m_nLength -= removed;
}

int32_t CMirnString::Find(int32_t start, const char* text) const {
    if (m_pText == nullptr || text == nullptr || start < 0 ||
        static_cast<uint32_t>(start) >= m_nLength) {
        return -1;
    }
    const char* found = std::strstr(m_pText + start, text);
    return found != nullptr ? static_cast<int32_t>(found - m_pText) : -1;
}

int32_t CMirnString::FindEnd(int32_t start, const char* text) const {
    const uint32_t count = SafeLength(text);
    // An empty text is ruled out here because Find would match it at start, and the sum below
    // would then give start - 1. Searching "abcd" for "cd" finds 2 and returns 2 + 2 - 1 = 3.
    const int32_t found = count != 0 ? Find(start, text) : -1;
    return found >= 0 ? found + static_cast<int32_t>(count) - 1 : -1;
}

bool CMirnString::IsOneOf(char c, const char* set, uint32_t setLength) {
    if (set == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < setLength; ++i) {
        if (set[i] == c) {
            return true;
        }
    }
    return false;
}

int32_t CMirnString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int32_t result = FormatV(format, args);
    va_end(args);
    return result;
}

int32_t CMirnString::FormatV(const char* format, va_list args) {
    if (format == nullptr) {
        return -1;
    }
    // Measure first, then format into a fresh buffer: the arguments may point into this string.
    va_list measure;
    // vsnprintf uses up the list it is given, so the measuring pass gets a copy and args stays
    // fresh for the second pass.
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed < 0 || static_cast<size_t>(needed) > kMaxLength) {
        return -1;
    }
    char* buffer = AllocateText(static_cast<size_t>(needed));
    if (buffer == nullptr) {
        return -1;
    }
    const int written = std::vsnprintf(buffer, static_cast<size_t>(needed) + 1, format, args);
    if (written != needed) {
        std::free(buffer);
        return -1;
    }
    Adopt(buffer, static_cast<uint32_t>(needed));
    return needed;
}

CMirnString& CMirnString::operator+=(char c) {
    // A stored NUL would count in m_nLength yet end the text for strcmp and strstr.
    if (c != '\0') {
        Splice(m_nLength, &c, 1);
    }
    return *this;
}

CMirnString& CMirnString::operator+=(const char* text) {
    const uint32_t count = SafeLength(text);
    if (count != 0) {
        Splice(m_nLength, text, count);
    }
    return *this;
}

CMirnString& CMirnString::operator+=(const CMirnString& other) {
    // A nonzero length implies a buffer, so m_pText needs no null test. Appending a string to
    // itself works: "ab" becomes "abab".
    if (other.m_nLength != 0) {
        Splice(m_nLength, other.m_pText, other.m_nLength);
    }
    return *this;
}

CMirnString CMirnString::Mid(int32_t start, int32_t end) const {
    // Without text both ends clamp to 0, so the null pointer is never read. For "hello", Mid(1, 3)
    // gives "el" and Mid(3, 99) gives "lo".
    const uint32_t from = ClampPosition(start, m_nLength);
    const uint32_t to = ClampPosition(end, m_nLength);
    CMirnString result;
    if (to > from) {
        result.Assign(m_pText + from, to - from);
    } else {
        result.Assign("", 0);
    }
    return result;
}

int32_t CMirnString::Tokenize(CMirnString& token, int32_t start, const char* delimiters) const {
    // A start equal to the length passes, and ReadToken then empties token and returns -1; a start
    // beyond it returns with token untouched. Splitting "a,,b" at "," gives "a" and 2, then "b"
    // and 5, then -1.
    if (delimiters == nullptr || start < 0 || static_cast<uint32_t>(start) > m_nLength) {
        return -1;
    }
    return ReadToken(token, start, delimiters, true);
}

int32_t CMirnString::ReadUntil(CMirnString& token, int32_t start, const char* delimiters) const {
    // On "a,,b" the results are "a" and 2, the empty text and 3, "b" and 5, then -1. A delimiter
    // at the very end adds no last empty field: "a," gives "a" and 2, and 2 is already the length.
    if (delimiters == nullptr || start < 0 || static_cast<uint32_t>(start) >= m_nLength) {
        return -1;
    }
    return ReadToken(token, start, delimiters, false);
}

int32_t CMirnString::ReadToken(CMirnString& token, int32_t start, const char* delimiters,
                               bool skipLeading) const {
    // The delimiter set includes its NUL, but the walk stops at the length anyway.
    const uint32_t setLength = SafeLength(delimiters) + 1;
    uint32_t position = static_cast<uint32_t>(start);
    // token must be a different string from this one, since emptying it would drop the text about
    // to be read.
    token.Empty();
    if (skipLeading) {
        while (position < m_nLength && IsOneOf(m_pText[position], delimiters, setLength)) {
            ++position;
        }
        if (position >= m_nLength) {
            return -1;
        }
    }
    const uint32_t first = position;
    while (position < m_nLength && !IsOneOf(m_pText[position], delimiters, setLength)) {
        ++position;
    }
    // An empty field still gets a text, so assigning it overwrites the target.
    token.Assign(m_pText + first, position - first);
    return static_cast<int32_t>(position) + 1;
}

bool CMirnString::Assign(const char* bytes, uint32_t count) {
    // A count of 0 still allocates one byte, so the result is the empty text and not a missing
    // one.
    char* buffer = AllocateText(count);
    if (buffer == nullptr) {
        return false;
    }
    std::memcpy(buffer, bytes, count);
    buffer[count] = '\0';
    Adopt(buffer, count);
    return true;
}

// position must not exceed m_nLength, or the tail length below would wrap; Insert clamps it and
// the appends pass the length itself. Putting "cd" at 2 in "abef" copies "ab" to 0, "ef" to 4 and
// "cd" to 2.
bool CMirnString::Splice(uint32_t position, const char* bytes, uint32_t count) {
    if (static_cast<size_t>(m_nLength) + count > kMaxLength) {
        return false;
    }
    const uint32_t length = m_nLength + count;
    char* buffer = AllocateText(length);
    if (buffer == nullptr) {
        return false;
    }
    if (m_pText != nullptr) {
        std::memcpy(buffer, m_pText, position);
        std::memcpy(buffer + position + count, m_pText + position, m_nLength - position);
    }
    std::memcpy(buffer + position, bytes, count);
    buffer[length] = '\0';
    Adopt(buffer, length);
    return true;
}

// Call this only after the last read from the old text, which is freed here, and with a buffer
// other than the current one.
void CMirnString::Adopt(char* buffer, uint32_t length) {
    std::free(m_pText);
    m_pText = buffer;
    m_nLength = length;
}

CMirnString operator+(const CMirnString& a, const CMirnString& b) {
    // If the append runs out of memory, the result is the copy of a alone; the operators give no
    // sign of it.
    CMirnString result(a);
    result += b;
    return result;
}

CMirnString operator+(const CMirnString& a, const char* b) {
    CMirnString result(a);
    result += b;
    return result;
}

CMirnString operator+(const char* a, const CMirnString& b) {
    // A null a makes a string without text, so the result is then just b.
    CMirnString result(a);
    result += b;
    return result;
}

CMirnString operator+(const CMirnString& a, char b) {
    CMirnString result(a);
    result += b;
    return result;
}

CMirnString operator+(char a, const CMirnString& b) {
    CMirnString result(a);
    result += b;
    return result;
}
