/*
 * Creates and frees emitter cones and wind pairs, which the store owns through two pointer lists.
 * A new object is listed before it is shaped, so whatever is handed out already has its owner.
 * Deletion goes through the same lists: only a pointer found there is freed.
 */
#include "game/simulation/cone_store.h"

#include <memory>
#include <new>

namespace {

template <class T>
T* AddNew(PtrList* list) {
    std::unique_ptr<T> item(new (std::nothrow) T);
    // If the list can't take the item, the unique_ptr still owns it and frees it on return; the
    // release below leaves the list as sole owner.
    if (item == nullptr || list->AddTail(item.get()) == nullptr) {
        return nullptr;
    }
    return item.release();
}

template <class T>
void DeleteListed(PtrList* list, T* item) {
    const PtrListPos pos = item != nullptr ? list->Find(item) : nullptr;
    if (pos != nullptr) {
        list->RemoveAt(pos);
        delete item;
    }
}

}  // namespace

void ShapeCone(EmitterCone* cone, const ConeShape& shape, const D3DXVECTOR3& direction,
               const D3DXVECTOR3& origin) {
    cone->SetScale(shape.scale);
    cone->SetSpreadDegrees(shape.spreadDegrees);
    cone->SetLength(shape.length);
    cone->SetRange(shape.range);
    cone->SetDirection(direction);
    cone->SetOrigin(origin);
}

EmitterCone* ConeStore::NewCone(const ConeShape& shape, const D3DXVECTOR3& direction,
                                const D3DXVECTOR3& origin) {
    EmitterCone* cone = AddNew<EmitterCone>(&m_cones);
    if (cone != nullptr) {
        ShapeCone(cone, shape, direction, origin);
    }
    return cone;
}

WindPair* ConeStore::NewWindPair(const ConeShape& shape, const D3DXVECTOR3& direction,
                                 const D3DXVECTOR3& origin) {
    WindPair* pair = AddNew<WindPair>(&m_pairs);
    if (pair != nullptr) {
        ShapeCone(&pair->cone, shape, direction, origin);
    }
    return pair;
}

void ConeStore::Delete(EmitterCone* cone) {
    DeleteListed(&m_cones, cone);
}

void ConeStore::Delete(WindPair* pair) {
    DeleteListed(&m_pairs, pair);
}

void ConeStore::Clear() {
    // Each item leaves its list before it is deleted, so both lists end empty and a repeated call
    // does nothing.
    while (m_cones.GetCount() > 0) {
        delete static_cast<EmitterCone*>(m_cones.RemoveTail());
    }
    while (m_pairs.GetCount() > 0) {
        delete static_cast<WindPair*>(m_pairs.RemoveTail());
    }
}
