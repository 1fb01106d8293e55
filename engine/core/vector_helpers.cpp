/*
 * Narrows double-precision C runtime results to float, compares texts, and keeps vectors in one
 * realloc-managed block, so pointers from At can dangle once Append grows it.
 */
#include "engine/core/vector_helpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mathf {
float sqrtf(float v) {
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}
float fmodf(float a, float b) {
    return static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b)));
}
float fmod(float a, float b) {
    return fmodf(a, b);
}
float acosf(float v) {
    return static_cast<float>(std::acos(static_cast<double>(v)));
}
float fabsf(float v) {
    return static_cast<float>(std::fabs(static_cast<double>(v)));
}
float tanf(float v) {
    return static_cast<float>(std::tan(static_cast<double>(v)));
}
}  // namespace mathf

int StrEqual(const char* a, const char* b) {
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

Vec3Array::~Vec3Array() {
    std::free(m_pData);
}

int32_t Vec3Array::Append(const D3DXVECTOR3& v) {
    const uint32_t index = m_nCount;
    if (index + 1 > m_nCapacity) {
        // With a step of 8, the first append asks for 0 + 1 + 8 = 9 slots, the tenth for 18.
        const uint32_t capacity = index + 1 + m_nGrowStep;
        void* grown = std::realloc(m_pData, static_cast<size_t>(capacity) * sizeof(D3DXVECTOR3));
        if (grown == nullptr) {
            // A failed realloc leaves the old block, count and capacity as they were.
            return -1;
        }
        m_pData = static_cast<D3DXVECTOR3*>(grown);
        m_nCapacity = capacity;
    }
    m_nCount = index + 1;
    m_pData[index] = v;
    return static_cast<int32_t>(index);
}

void Vec3Array::SetCount(uint32_t count) {
    // Raising the count within the capacity leaves the newly counted slots unwritten.
    if (count <= m_nCapacity) {
        m_nCount = count;
    }
}
