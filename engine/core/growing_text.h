#pragma once

#include <cstddef>
#include <cstdint>

// A heap text written piece by piece in time linear in its length: it keeps its length and
// doubles its buffer when it fills, where appending to a plain C text would measure and copy the
// whole text again for every line. The buffer comes from malloc, so that it can be handed over
// to code that frees texts with std::free (the script writers' texts).
class GrowingText {
public:
    GrowingText() = default;
    // Takes over a malloc'ed text (null counts as empty); its length is measured once.
    explicit GrowingText(char* text);
    ~GrowingText();  // frees what was not handed over
    GrowingText(const GrowingText&) = delete;
    GrowingText& operator=(const GrowingText&) = delete;

    // Each returns false, and leaves the text as it was, when memory runs out.
    bool Append(const char* bytes, size_t length);
    bool Append(const char* text);  // up to its NUL; null appends nothing
    // indent tabs, the line and CR LF.
    bool AppendLine(const char* line, uint32_t indent);

    size_t Length() const { return m_nLength; }
    // The text, NUL-terminated, or null when nothing was ever appended; the caller owns it and
    // this object is empty again.
    char* Release();

private:
    bool Reserve(size_t more);

    char* m_pText = nullptr;
    size_t m_nLength = 0;
    size_t m_nCapacity = 0;  // bytes of m_pText, the terminator included
};
