/*
 * Keeps an ordered array of control points and turns it into positions on a Hermite curve,
 * addressed by segment and parameter, by fraction of arc length, or as a list of samples.
 * AddPoint, RemovePoint and the setters mark the measured lengths stale; GetLength, Evaluate and
 * TessellateRange measure again before using them. A length fraction passes through Locate, which
 * finds the segment and parameter, and then through Curve. Tessellate and EvaluateSegment work
 * from the parameter alone and need no lengths.
 */
#include "engine/render/spline_path.h"

#include <cstdlib>
#include <cstring>

#include "engine/render/point_list.h"
#include "platform/d3dx/d3dx_math.h"

namespace {
constexpr uint32_t kGrowStep = 4;
constexpr uint32_t kChordsPerSegment = 256;

float ClampFraction(float t) {
    // Negated because a comparison with NaN is false: t <= 0.0f would let NaN through.
    if (!(t > 0.0f)) {
        return 0.0f;  // also NaN
    }
    return t > 1.0f ? 1.0f : t;
}

// Sampling with n = 0 would divide by zero; one sample a segment still gives the corners.
uint32_t SamplesPerSegment(uint32_t n) {
    return n == 0 ? 1 : n;
}
}  // namespace

SplinePath::SplinePath() {
    // If this fails, the array is null with capacity 0, and the realloc in AddPoint then acts as
    // the first malloc.
    m_pPoints = static_cast<SplinePoint*>(std::malloc(kGrowStep * sizeof(SplinePoint)));
    m_nCapacity = m_pPoints != nullptr ? kGrowStep : 0;
}

SplinePath::~SplinePath() {
    std::free(m_pPoints);
}

int32_t SplinePath::AddPoint(const D3DXVECTOR3& position, const D3DXVECTOR3& tangentIn,
                             const D3DXVECTOR3& tangentOut, uint32_t value) {
    if (m_nCount >= m_nCapacity) {
        // Keeps the capacity within 0x7FFFFFFF, so an index fits the int32_t result and -1 stays
        // free for failure.
        if (m_nCapacity > 0x7FFFFFFFu - kGrowStep) {
            return -1;
        }
        const uint32_t capacity = m_nCapacity + kGrowStep;
        // Held in a separate pointer because a failed realloc leaves the old block valid. A
        // successful one may move the block, so pointers from GetPoint do not outlive a growth.
        void* grown = std::realloc(m_pPoints, static_cast<size_t>(capacity) * sizeof(SplinePoint));
        if (grown == nullptr) {
            return -1;
        }
        m_pPoints = static_cast<SplinePoint*>(grown);
        m_nCapacity = capacity;
    }
    const uint32_t index = m_nCount;
    m_pPoints[index] = SplinePoint{position, tangentIn, tangentOut, value, -1.0f};
    ++m_nCount;
    m_bDirty = 1;
    return static_cast<int32_t>(index);
}

void SplinePath::RemovePoint(uint32_t index) {
    if (index >= m_nCount) {
        return;
    }
    // The ranges overlap, hence memmove. Removing the last point moves zero bytes.
    std::memmove(&m_pPoints[index], &m_pPoints[index + 1],
                 static_cast<size_t>(m_nCount - index - 1) * sizeof(SplinePoint));
    --m_nCount;
    m_bDirty = 1;
}

void SplinePath::SetPosition(uint32_t index, const D3DXVECTOR3& v) {
    if (index < m_nCount) {
        m_pPoints[index].position = v;
        m_bDirty = 1;
    }
}

void SplinePath::SetTangentIn(uint32_t index, const D3DXVECTOR3& v) {
    if (index < m_nCount) {
        m_pPoints[index].tangentIn = v;
        m_bDirty = 1;
    }
}

void SplinePath::SetTangentOut(uint32_t index, const D3DXVECTOR3& v) {
    if (index < m_nCount) {
        m_pPoints[index].tangentOut = v;
        m_bDirty = 1;
    }
}

const SplinePoint* SplinePath::GetPoint(uint32_t index) const {
    return index < m_nCount ? &m_pPoints[index] : nullptr;
}

void SplinePath::ComputeTangents() {
    if (m_nCount < 2) {
        return;
    }
    const uint32_t last = m_nCount - 1;
    for (uint32_t i = 0; i <= last; ++i) {
        const uint32_t before = i == 0 ? 0 : i - 1;
        const uint32_t after = i == last ? last : i + 1;
        // Positions 0, 2 and 6 on one axis give tangents 1, 3 and 2. At either end the missing
        // neighbour is the point itself.
        const D3DXVECTOR3 t = (m_pPoints[after].position - m_pPoints[before].position) * 0.5f;
        m_pPoints[i].tangentIn = t;
        m_pPoints[i].tangentOut = t;
    }
}

// Reads points seg and seg + 1 unchecked, so callers must have at least two points and seg no
// higher than the count minus 2.
D3DXVECTOR3 SplinePath::Curve(uint32_t seg, float u) const {
    const SplinePoint& a = m_pPoints[seg];
    const SplinePoint& b = m_pPoints[seg + 1];
    D3DXVECTOR3 out;
    D3DXVec3Hermite(&out, &a.position, &a.tangentOut, &b.position, &b.tangentIn, u);
    return out;
}

void SplinePath::ComputeLengths() {
    float total = 0.0f;
    if (m_nCount > 0) {
        // prev runs on across segments: a segment's last sample, at u = 1, is the next segment's
        // starting point.
        D3DXVECTOR3 prev = m_pPoints[0].position;
        for (uint32_t i = 0; i + 1 < m_nCount; ++i) {
            float length = 0.0f;
            for (uint32_t k = 1; k <= kChordsPerSegment; ++k) {
                const D3DXVECTOR3 q =
                    Curve(i, static_cast<float>(k) / static_cast<float>(kChordsPerSegment));
                const D3DXVECTOR3 chord = q - prev;
                length += D3DXVec3Length(&chord);
                prev = q;
            }
            m_pPoints[i].segmentLength = length;
            total += length;
        }
        m_pPoints[m_nCount - 1].segmentLength = 0.0f;
    }
    m_fTotalLength = total;
    m_bDirty = 0;
}

float SplinePath::GetLength() {
    if (m_bDirty != 0) {
        ComputeLengths();
    }
    return m_fTotalLength;
}

// One point gives its position and no points give the origin. u is not clamped, so values outside
// 0..1 extend the cubic beyond its ends.
D3DXVECTOR3* SplinePath::EvaluateSegment(D3DXVECTOR3* out, uint32_t seg, float u) const {
    if (m_nCount < 2) {
        *out = m_nCount == 1 ? m_pPoints[0].position : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return out;
    }
    *out = Curve(seg < m_nCount - 1 ? seg : m_nCount - 2, u);
    return out;
}

// Reads point 0 even for t = 0, so the path must not be empty. With segment lengths 2 and 6, t =
// 0.5 gives target 4: the first sum, 2, falls short, the second, 8, reaches it, and u = (4 - 2) /
// 6 = 0.33. Within a segment u is taken as proportional to length, which is an approximation.
void SplinePath::Locate(float t, uint32_t* seg, float* u) const {
    const float target = ClampFraction(t) * m_fTotalLength;
    uint32_t s = 0;
    float prev = 0.0f;
    if (target > 0.0f) {
        // The walk stops at the last segment, whatever the rounding of the running sum.
        float sum = 0.0f;
        for (uint32_t i = 0; i + 1 < m_nCount; ++i) {
            s = i;
            prev = sum;
            sum += m_pPoints[i].segmentLength;
            if (sum >= target) {
                break;
            }
        }
    }
    const float length = m_pPoints[s].segmentLength;
    // A segment of no length is met at its start.
    float v = length > 0.0f ? (target - prev) / length : 0.0f;
    if (v > 1.0f) {
        v = 1.0f;
    } else if (!(v > 0.0f)) {
        v = 0.0f;
    }
    *seg = s;
    *u = v;
}

D3DXVECTOR3* SplinePath::Evaluate(D3DXVECTOR3* out, float t) {
    if (m_nCount < 2) {
        return EvaluateSegment(out, 0, 0.0f);
    }
    if (m_bDirty != 0) {
        ComputeLengths();
    }
    uint32_t seg = 0;
    float u = 0.0f;
    Locate(t, &seg, &u);
    *out = Curve(seg, u);
    return out;
}

bool SplinePath::TessellateShort(PointList* list) const {
    if (m_nCount >= 2) {
        return false;
    }
    if (m_nCount == 1) {
        list->Append(m_pPoints[0].position);
    }
    return true;
}

void SplinePath::Tessellate(PointList* list, uint32_t n) const {
    list->Empty();
    if (TessellateShort(list)) {
        return;
    }
    const uint32_t samples = SamplesPerSegment(n);
    for (uint32_t i = 0; i + 1 < m_nCount; ++i) {
        // k stops short of u = 1 because that corner is the next segment's first sample. Three
        // points with n = 4 give 2 * 4 + 1 = 9 samples.
        for (uint32_t k = 0; k < samples; ++k) {
            if (list->Append(Curve(i, static_cast<float>(k) / static_cast<float>(samples))) < 0) {
                return;
            }
        }
    }
    list->Append(m_pPoints[m_nCount - 1].position);
}

void SplinePath::TessellateRange(PointList* list, uint32_t n, float t0, float t1) {
    list->Empty();
    if (m_bDirty != 0) {
        ComputeLengths();
    }
    if (TessellateShort(list)) {
        return;
    }
    t0 = ClampFraction(t0);
    t1 = ClampFraction(t1);
    // Swapped fractions give the same list, which runs in path order either way.
    if (t0 > t1) {
        const float t = t0;
        t0 = t1;
        t1 = t;
    }
    uint32_t segA = 0, segB = 0;
    float uA = 0.0f, uB = 0.0f;
    Locate(t0, &segA, &uA);
    Locate(t1, &segB, &uB);
    const uint32_t samples = SamplesPerSegment(n);
    for (uint32_t i = segA; i <= segB; ++i) {
        if (i == segA && list->Append(Curve(i, uA)) < 0) {
            return;
        }
        for (uint32_t k = 0; k < samples; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(samples);
            // The exact ends uA and uB are appended separately, so grid samples on or outside them
            // are skipped. Within one segment, uA = 0.3, uB = 0.8 and n = 4 give 0.3, 0.5, 0.75,
            // 0.8.
            if (i == segA && u <= uA) {
                continue;
            }
            if (i == segB && u >= uB) {
                break;
            }
            if (list->Append(Curve(i, u)) < 0) {
                return;
            }
        }
        if (i == segB) {
            list->Append(Curve(i, uB));
        }
    }
}
