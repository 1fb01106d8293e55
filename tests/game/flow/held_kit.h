#pragma once

// The connect tool and element action kit: a simulation lab (tests/game/simulation/lab_kit.h)
// whose controller holds parts as the picking code leaves them, so that the operations of the
// connect tool and of the element actions are driven directly, press by press.
//
//     HeldLab h;
//     ObjectTreeNode* board = h.HoldPlaced(h.lab.AddTemplate(TemplateSpec("tmo_board")...));
//     h.Game().ApplyToSelection(CZORGame::kActionTurn, 0);

#include <gtest/gtest.h>

#include <string>

#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "tests/game/simulation/lab_kit.h"

namespace held_kit {

using lab_kit::Lab;
using lab_kit::ObjectSpec;
using lab_kit::TemplateSpec;

// A small box body.
inline ObjectSpec Body(float half = 0.05f) {
    return ObjectSpec().Box({0, 0, 0}, {half, half, half});
}

class HeldLab {
public:
    // The catalogue desk is moved off the table so that only the tests' own furniture is in
    // the way; the editor, simulation stopped.
    HeldLab() {
        lab.game->m_pBarDesk->pos = D3DXVECTOR3(50.0f, 0.0f, 0.0f);
        lab.Live().UpdateTransforms(nullptr);
        lab.game->m_bPlayMode = 0;
    }

    CZORGame& Game() { return *lab.game; }
    CZORLevel& Level() { return lab.Level(); }
    ObjectTreeNode* Selection() { return lab.game->m_pSelection; }

    // A placed element of the template moved into the hold group where it stands, as picking
    // it up leaves it.
    ObjectTreeNode* HoldPlaced(const ObjectTreeNode* templateNode, D3DXVECTOR3 at = {0, 0, 0}) {
        ObjectTreeNode* element = lab.Place(templateNode, at);
        if (element == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(lab.Live().Reparent(Selection(), element));
        element->usesPosRel = 1;
        element->posRel = element->pos - Selection()->pos;
        element->StorePosition();
        lab.Live().UpdateTransforms(nullptr);
        Game().m_pSourceGroup = Level().m_pElements;
        Game().m_pSourceEntry = nullptr;
        return element;
    }

    // A copy of the bar entry held at the cursor, with its source fields, as taking it from
    // the bar leaves it.
    ObjectTreeNode* HoldFromBar(ObjectTreeNode* entry, ObjectTreeNode* group) {
        ObjectTreeNode* copy = lab.world->CloneNode(entry, &lab.Live());
        EXPECT_NE(copy, nullptr);
        if (copy == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(Selection()->AddChild(copy));
        copy->usesPosRel = 1;
        copy->posRel = D3DXVECTOR3(0, 0, 0);
        Selection()->usesPosRel = 1;
        Game().m_pSourceGroup = group;
        Game().m_pSourceEntry = entry;
        Game().m_bEndRegrabbed = 0;
        lab.Live().UpdateTransforms(nullptr);
        return copy;
    }

    // The catalogue's entry of that name ("element_bars").
    ObjectTreeNode* CatalogueEntry(const char* name) {
        return Game().m_pElementBars->FindChild(name, 0);
    }

    // The cursor (and the hold group following it) moved to the point, the tree settled.
    void MoveCursor(D3DXVECTOR3 p) {
        p.z = 0.0f;
        Game().m_pCursor->pos = p;
        Game().m_pCursor->StorePosition();
        Selection()->posRel = D3DXVECTOR3(0, 0, 0);
        Selection()->pos = p;
        Selection()->StorePosition();
        lab.Live().UpdateTransforms(nullptr);
    }

    Lab lab;
};

}  // namespace held_kit
