// The parts bar: merging, renewing, sorting and laying out its entries, and handing parts back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/proto.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

using level_nodes::ChildrenOf;
using level_nodes::Named;

// The entries stand this far apart, top to bottom from y 0.
constexpr float kBarPitch = 0.9f;
// The category groups of "element_bars" have this BKS; their VALN orders the bar.
constexpr int32_t kCategoryBks = 2;

// Two entries are equal when names and VALF agree and every child of b equals the child of a
// at its place (a may have more children than b).
bool EntriesEqual(const ObjectTreeNode* a, const ObjectTreeNode* b) {
    if (!Named(a, b->GetName()) || a->valF != b->valF || b->GetChildCount() > a->GetChildCount()) {
        return false;
    }
    for (uint32_t i = 0; i < b->GetChildCount(); ++i) {
        const int32_t at = static_cast<int32_t>(i);
        if (!EntriesEqual(a->GetChild(at), b->GetChild(at))) {
            return false;
        }
    }
    return true;
}

// Names compared with ASCII lower case, so '_' sorts before the letters.
int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a')
                                        : static_cast<unsigned char>(c);
        };
        const unsigned char ca = lower(*a);
        const unsigned char cb = lower(*b);
        if (ca != cb || ca == '\0') {
            return ca < cb ? -1 : (ca > cb ? 1 : 0);
        }
    }
}

bool SortsBefore(const ObjectTreeNode* a, const ObjectTreeNode* b) {
    if (a->stateWord != b->stateWord) {
        return a->stateWord < b->stateWord;
    }
    return CompareNoCase(a->GetName(), b->GetName()) < 0;
}

// The object of that name attached to the node, or null.
Object3D* FindObjectNamed(const ObjectTreeNode* node, const char* name) {
    for (PtrListPos pos = node->GetObjects()->GetHeadPosition(); pos != nullptr;) {
        Object3D* object = node->GetObjects()->GetNextAs<Object3D>(pos);
        if (std::strcmp(object->GetName(), name) == 0) {
            return object;
        }
    }
    return nullptr;
}

}  // namespace

void CZORLevel::ArrangeBar() {
    if (m_pBar == nullptr) {
        return;
    }
    FuzesToDummies();
    MergeBarEntries();
    RenewBarEntries();
    SortBar();
    LayOutBar();
    m_pGame->m_pWorld->GetLiveTree()->UpdateTransforms(m_pBar);
    InitElements(m_pBar->GetChildren());
}

void CZORLevel::AddDummiesToBar(uint32_t belts, uint32_t plugs, uint32_t ropes) {
    if (m_pBar == nullptr) {
        return;
    }
    const struct {
        const char* name;
        uint32_t count;
    } kinds[] = {
        {"tmo_power_plug_dummy", plugs}, {"tmo_belt_dummy", belts}, {"tmo_rope_dummy", ropes}};
    for (const auto& kind : kinds) {
        if (kind.count == 0) {
            continue;
        }
        const int32_t n = static_cast<int32_t>(kind.count);
        if (ObjectTreeNode* entry = FindBarEntry(kind.name); entry != nullptr) {
            entry->count += n;
            continue;
        }
        const ObjectTreeNode* templateNode = FindBarTemplate(kind.name);
        ObjectTreeNode* entry = templateNode != nullptr ? AppendToBar(templateNode) : nullptr;
        if (entry != nullptr) {
            entry->SetVisible(1);
            entry->count = templateNode->count + n - 1;
        }
    }
}

void CZORLevel::AddTemplateToBar(const ObjectTreeNode* templateNode) {
    if (m_pBar == nullptr || templateNode == nullptr) {
        return;
    }
    ObjectTreeNode* entry = AppendToBar(templateNode);
    if (entry == nullptr) {
        return;
    }
    entry->count = 1;
    entry->usesPosRel = 0;
    entry->SetVisible(1);
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    live->UpdateTransforms(nullptr);
    live->GetObjectManager()->InvalidateShadows(1);
    InitElements(m_pBar->GetChildren());
    ArrangeBar();
}

ObjectTreeNode* CZORLevel::AppendToBar(const ObjectTreeNode* templateNode) {
    ObjectTreeNode* entry =
        m_pGame->m_pWorld->CloneNode(templateNode, m_pGame->m_pWorld->GetLiveTree());
    if (entry == nullptr) {
        LogBar(templateNode->GetName(), "no memory for a bar entry");
        return nullptr;
    }
    if (!m_pBar->AddChild(entry)) {
        delete entry;
        LogBar(templateNode->GetName(), "no memory for a bar entry");
        return nullptr;
    }
    return entry;
}

ObjectTreeNode* CZORLevel::FindBarEntry(const char* name) const {
    for (PtrListPos pos = m_pBar->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* entry = m_pBar->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (Named(entry, name)) {
            return entry;
        }
    }
    return nullptr;
}

const ObjectTreeNode* CZORLevel::FindBarTemplate(const char* name) const {
    const ObjectTreeNode* bars = m_pGame->m_pElementBars;
    const ObjectTreeNode* found = bars != nullptr ? bars->FindChild(name, 0) : nullptr;
    if (found == nullptr) {
        LogBar(name, "no template below element_bars, kept as it is");
    }
    return found;
}

void CZORLevel::FuzesToDummies() {
    const ObjectTreeNode* dummy = m_pGame->m_pWorld->GetTemplateTree()->Find("tmo_fuze_dummy");
    bool replaced = false;
    for (ObjectTreeNode* entry : ChildrenOf(m_pBar)) {
        if (!Named(entry, "tmo_fuze")) {
            continue;
        }
        if (dummy == nullptr) {
            LogBar("tmo_fuze_dummy", "no template, fuzes kept as they are");
            return;
        }
        const int32_t count = entry->count;
        DeleteElement(m_pBar, entry);
        if (ObjectTreeNode* clone = AppendToBar(dummy); clone != nullptr) {
            clone->count = count;
        }
        replaced = true;
    }
    if (replaced) {
        m_pGame->m_pWorld->GetLiveTree()->GetObjectManager()->InvalidateShadows(1);
    }
}

void CZORLevel::MergeBarEntries() {
    for (int32_t i = 0; i < static_cast<int32_t>(m_pBar->GetChildCount()); ++i) {
        ObjectTreeNode* kept = m_pBar->GetChild(i);
        for (int32_t k = i + 1; k < static_cast<int32_t>(m_pBar->GetChildCount());) {
            ObjectTreeNode* later = m_pBar->GetChild(k);
            if (EntriesEqual(kept, later)) {
                DeleteElement(m_pBar, later);
                ++kept->count;
            } else {
                ++k;
            }
        }
    }
}

void CZORLevel::RenewBarEntries() {
    const ObjectTreeNode* firstClone = nullptr;
    for (ObjectTreeNode* entry : ChildrenOf(m_pBar)) {
        if (entry == firstClone) {
            break;
        }
        const ObjectTreeNode* templateNode = FindBarTemplate(entry->GetName());
        const ObjectTreeNode* category =
            templateNode != nullptr ? templateNode->FindAncestorByBks(kCategoryBks) : nullptr;
        if (templateNode != nullptr && category == nullptr) {
            LogBar(entry->GetName(), "template has no category group, kept as it is");
        }
        // Such an entry stays as it is: the bar keeps the part rather than lose it.
        ObjectTreeNode* clone = category != nullptr ? AppendToBar(templateNode) : nullptr;
        if (clone == nullptr) {
            continue;
        }
        clone->count = entry->count;
        clone->valF = entry->valF;
        clone->stateWord = category->valN;
        // The catalogue's entry it is cloned from may be hidden with its lowered bar; the parts
        // bar shows its entries.
        clone->SetVisible(1);
        if (firstClone == nullptr) {
            firstClone = clone;
        }
        DeleteElement(m_pBar, entry);
    }
}

void CZORLevel::SortBar() {
    std::vector<ObjectTreeNode*> entries = ChildrenOf(m_pBar);
    std::stable_sort(entries.begin(), entries.end(), SortsBefore);
    for (ObjectTreeNode* entry : entries) {
        m_pBar->RemoveChild(entry, false);
    }
    for (ObjectTreeNode* entry : entries) {
        if (!m_pBar->AddChild(entry)) {
            // The list's blocks were just given back, so this does not happen; should it, the
            // entry is freed rather than left without an owner.
            LogBar(entry->GetName(), "no memory to sort it, dropped");
            delete entry;
        }
    }
}

void CZORLevel::LayOutBar() {
    float y = 0.0f;
    for (ObjectTreeNode* entry : ChildrenOf(m_pBar)) {
        entry->usesPosRel = 1;
        entry->posRel.x = 0.0f;
        entry->posRel.y = y;
        entry->StorePosition();
        // An entry kept from an earlier arrangement brings its old board: it is measured
        // without it and gets a new one.
        if (Object3D* old = FindObjectNamed(entry, "to_level_bar_board"); old != nullptr) {
            entry->DeleteO(old);
        }
        entry->UpdateTransform(m_pBar);
        D3DXVECTOR3 centre;
        entry->GetBoundingBoxCentre(&centre);
        const float dx = centre.x - entry->pos.x;
        const float dy = centre.y - entry->pos.y;
        entry->posRel.x -= dx;
        entry->posRel.y -= dy;
        entry->StorePosition();
        AttachBoard(entry, dx, dy);
        y -= kBarPitch;
    }
}

void CZORLevel::AttachBoard(ObjectTreeNode* entry, float dx, float dy) {
    const Object3D* board = m_pGame->m_pBarBoard;
    if (board == nullptr) {
        return;
    }
    ObjectTree* live = m_pGame->m_pWorld->GetLiveTree();
    Object3D* copy = board->Clone(entry, live->GetTagCategories());
    if (copy == nullptr || !entry->AddO(copy)) {
        delete copy;
        LogBar(entry->GetName(), "no memory for its board");
        return;
    }
    copy->posRel.x += dx;
    copy->posRel.y += dy;
    if (!live->GetObjectManager()->Add(copy)) {
        // The node deletes the objects its tree's manager does not hold.
        LogBar(entry->GetName(), "no memory for its board");
    }
}

void CZORLevel::LogBar(const char* name, const char* what) const {
    CProto* log = m_pGame->m_pWorld->GetLiveTree()->GetLog();
    if (log != nullptr) {
        log->Log(kLogError, "CZORLevel::ArrangeBar - %s: %s", name, what);
    }
}
