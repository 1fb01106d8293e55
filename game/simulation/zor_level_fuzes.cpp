// Fuze paths and their bounds on the table.
#include <algorithm>
#include <cstring>

#include "game/scene/object_tree_node.h"
#include "game/simulation/fuse.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// The renewed path's inner tangents.
constexpr float kRefreshTangentFactor = 0.3f;
// The bounds sample the path this often (length units).
constexpr float kBoundsStep = 0.05f;
constexpr float kNoBound = 9999.0f;

// The name must match in full. The check for a fuse lets callers use node->fuse without a test of
// their own.
bool IsFuze(const ObjectTreeNode* node) {
    return node != nullptr && std::strcmp(node->GetName(), "tmo_fuze") == 0 &&
           node->fuse != nullptr;
}

}  // namespace

// Rebuilds the path of each fuze in the list and skips other nodes, so mixed lists are fine.
void CZORLevel::RefreshFuzePaths(const PtrList* list) {
    if (list == nullptr) {
        return;
    }
    const ObjectTreeNode* cursor = m_pGame->m_pCursor;
    for (PtrListPos pos = list->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* node = list->GetNextAs<ObjectTreeNode>(pos);
        if (!IsFuze(node)) {
            continue;
        }
        // Only the fuze being drawn gets the cursor position. The others, and the drawn one while
        // there is no cursor, are built with null.
        const bool laid = node == m_pGame->m_pFuzeDrawn && cursor != nullptr;
        node->fuse->BuildPath(kRefreshTangentFactor, laid ? &cursor->pos : nullptr);
    }
}

// Starts from an inverted box, minimum 9999 and maximum -9999, so the first sample replaces both
// sides. A path without length leaves that box as it is; z stays 0.
void CZORLevel::FuzeBounds(Fuse* fuse, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) {
    *minimum = D3DXVECTOR3(kNoBound, kNoBound, 0.0f);
    *maximum = D3DXVECTOR3(-kNoBound, -kNoBound, 0.0f);
    SplinePath& path = fuse->GetPath();
    const float length = path.GetLength();
    // Written as a negation so that a NaN length also returns here; the division below needs a
    // length above 0.
    if (!(length > 0.0f)) {
        return;
    }
    // Counted in steps, so that rounding never adds or drops a sample.
    for (int32_t i = 0; static_cast<float>(i) * kBoundsStep < length; ++i) {
        D3DXVECTOR3 p;
        // The parameter runs from 0 and stays below 1. A length of 0.12 gives three samples, at 0,
        // 0.417 and 0.833.
        path.Evaluate(&p, static_cast<float>(i) * kBoundsStep / length);
        minimum->x = std::min(minimum->x, p.x);
        minimum->y = std::min(minimum->y, p.y);
        maximum->x = std::max(maximum->x, p.x);
        maximum->y = std::max(maximum->y, p.y);
    }
}

// Returns 0 at the first fuze whose bounds leave the area. A null list or one without fuzes gives
// 1, and a bound exactly on the limit still counts as inside.
int32_t CZORLevel::FuzesInsideArea(const PtrList* list) {
    if (list == nullptr) {
        return 1;
    }
    for (PtrListPos pos = list->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* node = list->GetNextAs<ObjectTreeNode>(pos);
        if (!IsFuze(node)) {
            continue;
        }
        D3DXVECTOR3 lo;
        D3DXVECTOR3 hi;
        FuzeBounds(node->fuse, &lo, &hi);
        if (lo.x < kFuzeAreaMinX || lo.y < kFuzeAreaMinY || hi.x > kFuzeAreaMaxX ||
            hi.y > kFuzeAreaMaxY) {
            return 0;
        }
    }
    return 1;
}
