/*
 * Keeps a text in a malloc'ed buffer with its length at hand; both Append overloads and AppendLine
 * get room from Reserve, then write at the old end and put the terminator back.
 */
#include "engine/core/growing_text.h"

#include <cstdlib>
#include <cstring>

GrowingText::GrowingText(char* text) : m_pText(text) {
    if (text != nullptr) {
        m_nLength = std::strlen(text);
        m_nCapacity = m_nLength + 1;
    }
}

GrowingText::~GrowingText() {
    std::free(m_pText);
}

bool GrowingText::Reserve(size_t more) {
    // A quarter of the size range leaves room for the terminator and the doubling without
    // wrapping.
    if (more > SIZE_MAX / 4 - m_nLength) {
        return false;
    }
    const size_t needed = m_nLength + more + 1;
    if (needed <= m_nCapacity) {
        return true;
    }
    size_t capacity = m_nCapacity < 256 ? 256 : m_nCapacity;
    // 300 needed bytes in an empty text give 256, then 512.
    while (capacity < needed) {
        capacity *= 2;
    }
    char* grown = static_cast<char*>(std::realloc(m_pText, capacity));
    if (grown == nullptr) {
        return false;
    }
    if (m_pText == nullptr) {
        grown[0] = '\0';
    }
    m_pText = grown;
    m_nCapacity = capacity;
    return true;
}

bool GrowingText::Append(const char* bytes, size_t length) {
    if (!Reserve(length)) {
        return false;
    }
    if (length > 0) {
        std::memcpy(m_pText + m_nLength, bytes, length);
    }
    m_nLength += length;
    m_pText[m_nLength] = '\0';
    return true;
}

bool GrowingText::Append(const char* text) {
    return Append(text, text != nullptr ? std::strlen(text) : 0);
}

bool GrowingText::AppendLine(const char* line, uint32_t indent) {
    const size_t length = line != nullptr ? std::strlen(line) : 0;
    // Room for all three parts is taken at once, so none of the appends below can fail and leave
    // half a line.
    if (!Reserve(static_cast<size_t>(indent) + length + 2)) {
        return false;
    }
    std::memset(m_pText + m_nLength, '\t', indent);
    m_nLength += indent;
    Append(line, length);
    return Append("\r\n", 2);
}

char* GrowingText::Release() {
    char* text = m_pText;
    m_pText = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
    return text;
}
