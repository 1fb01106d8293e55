#pragma once

#include <cstdarg>
#include <cstdint>

// The engine's string: an owned, NUL-terminated 8-bit text (Windows-1252) with its length.
//
// A string either has no text (GetText() is null) or has a text, possibly the empty one. Both
// count as empty; the difference matters only for assignment: assigning a null pointer or a
// string without text leaves the target as it was, so Empty() is the way to clear.
//
// Positions are int32_t; -1 means "none". Positions past the end are clamped (Insert, Delete,
// Mid) rather than trusted, so a bad position never reaches past the buffer.
//
// When memory runs out an operation leaves the string as it was (Format reports -1).
class CMirnString {
public:
    CMirnString() = default;
    CMirnString(const char* text);  // NOLINT(google-explicit-constructor): used like a text
    explicit CMirnString(char c);
    CMirnString(const CMirnString& other);
    CMirnString(CMirnString&& other) noexcept;
    virtual ~CMirnString();

    // Replaces the text (a copy); a null pointer leaves no text.
    void SetText(const char* text);
    CMirnString& operator=(const char* text);
    CMirnString& operator=(const CMirnString& other);
    CMirnString& operator=(CMirnString&& other) noexcept;
    // The value formatted with "%f".
    CMirnString& operator=(float value);

    // Byte-wise equality; a string without text compares as the empty text.
    bool operator==(const char* text) const;
    bool operator==(const CMirnString& other) const;

    const char* GetText() const { return m_pText; }
    const char* GetBuffer() const { return m_pText; }
    uint32_t GetLength() const { return m_nLength; }
    // The character at index; NUL when index is outside the text or there is no text.
    char GetAt(int32_t index) const {
        return m_pText != nullptr && index >= 0 && static_cast<uint32_t>(index) < m_nLength
                   ? m_pText[index]
                   : '\0';
    }
    bool IsEmpty() const { return m_nLength == 0; }
    bool HasText() const { return m_pText != nullptr; }

    int32_t ToInt() const;
    float ToFloat() const;

    // Frees the text: no text, length 0.
    void Empty();

    // Inserts text before the character at position (clamped to the length); null or empty text
    // changes nothing.
    void Insert(int32_t position, const char* text);
    // Removes count characters from position (both clamped to the text).
    void Delete(int32_t position, int32_t count);

    // Index of the first occurrence of text at or after start; -1 when there is none, when start
    // is negative or not below the length, or when either text is missing.
    int32_t Find(int32_t start, const char* text) const;
    // As Find, but the index of the occurrence's last character (-1 for an empty text).
    int32_t FindEnd(int32_t start, const char* text) const;

    // True when c is one of the first setLength characters of set.
    static bool IsOneOf(char c, const char* set, uint32_t setLength);

    // printf-style formatting; the string then holds exactly the result. Returns the new length,
    // or -1 (string unchanged) when the format fails or memory runs out.
    int32_t Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int32_t FormatV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Appending the character NUL or an empty text changes nothing.
    CMirnString& operator+=(char c);
    CMirnString& operator+=(const char* text);
    CMirnString& operator+=(const CMirnString& other);

    // The characters from start up to but not including end (clamped to the text); the empty
    // text when end is not above start.
    CMirnString Mid(int32_t start, int32_t end) const;

    // Splits at runs of delimiter characters: skips delimiters from start, puts the next token
    // into token and returns the index just after the delimiter that ended it (length + 1 at the
    // end of the text). -1 when no token is left, when start is negative or above the length, or
    // when delimiters is null. Runs of delimiters give no empty tokens.
    int32_t Tokenize(CMirnString& token, int32_t start, const char* delimiters) const;
    // As Tokenize, but every delimiter ends a field, so empty fields count: a delimiter at start
    // gives the empty text and start + 1. -1 when start is not below the length.
    int32_t ReadUntil(CMirnString& token, int32_t start, const char* delimiters) const;

private:
    // Replaces the text with the count bytes at bytes (which may point into this string).
    bool Assign(const char* bytes, uint32_t count);
    // Puts count bytes at bytes before position (clamped); bytes may point into this string.
    bool Splice(uint32_t position, const char* bytes, uint32_t count);
    // Takes ownership of a malloc'ed, NUL-terminated buffer of the given length.
    void Adopt(char* buffer, uint32_t length);
    // Shared body of Tokenize and ReadUntil.
    int32_t ReadToken(CMirnString& token, int32_t start, const char* delimiters,
                      bool skipLeading) const;

    char* m_pText = nullptr;
    uint32_t m_nLength = 0;
};

CMirnString operator+(const CMirnString& a, const CMirnString& b);
CMirnString operator+(const CMirnString& a, const char* b);
CMirnString operator+(const char* a, const CMirnString& b);
CMirnString operator+(const CMirnString& a, char b);
CMirnString operator+(char a, const CMirnString& b);
