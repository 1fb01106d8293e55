#pragma once

#include <cstdint>

#include "platform/d3dx/d3dx_math.h"

// Float forms of the C runtime's double functions. Each goes through double and back, so the
// results match the double functions rounded once.
namespace mathf {
float sqrtf(float v);
float fmodf(float a, float b);
float fmod(float a, float b);
float acosf(float v);
float fabsf(float v);
float tanf(float v);
}  // namespace mathf

// 1 when the two NUL-terminated texts are equal byte for byte (case-sensitive), else 0.
int StrEqual(const char* a, const char* b);

// A growable array of vectors (the point lists of connections and fuzes).
class Vec3Array {
public:
    explicit Vec3Array(uint32_t growStep = 8) : m_nGrowStep(growStep) {}
    ~Vec3Array();
    Vec3Array(const Vec3Array&) = delete;
    Vec3Array& operator=(const Vec3Array&) = delete;

    // Appends v and returns its index, or -1 when the array could not grow.
    int32_t Append(const D3DXVECTOR3& v);
    // Address of element i; callers stay below the count.
    D3DXVECTOR3* At(uint32_t i) { return &m_pData[i]; }
    const D3DXVECTOR3* At(uint32_t i) const { return &m_pData[i]; }

    uint32_t Count() const { return m_nCount; }
    uint32_t Capacity() const { return m_nCapacity; }
    uint32_t GrowStep() const { return m_nGrowStep; }
    // Setting the count to 0 clears the array without freeing; a larger count is refused.
    void SetCount(uint32_t count);

private:
    uint32_t m_nCount = 0;
    uint32_t m_nCapacity = 0;
    uint32_t m_nGrowStep;
    D3DXVECTOR3* m_pData = nullptr;
};
