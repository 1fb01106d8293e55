#pragma once

// A catalogue lab for the tests of the element rules: elements placed as goals among many (a
// report never solves the experiment), wired and belted by snap point kind, then set up for a
// run and driven pass by pass.
//
//     MachineLab m;
//     ObjectTreeNode* battery = m.Place("tmo_power_battery", {0, 0, 0});
//     ObjectTreeNode* motor = m.Place("tmo_power_motor", {1, 0, 0});
//     m.Wire(battery, 0, motor, 0);
//     m.Start();
//     m.Pass();
#include "game/scene/tag_category.h"
#include "game/simulation/level_nodes.h"
#include "tests/game/simulation/lab_kit.h"

namespace lab_kit {

struct MachineLab {
    MachineLab() { lab.Level().m_nGoalCount = 1000; }

    // The catalogue's template placed, with a GOAL.
    ObjectTreeNode* Place(const char* name, D3DXVECTOR3 at) {
        ObjectTreeNode* element = lab.PlaceTemplate(name, at);
        if (element != nullptr) {
            element->goal = 1;
        }
        return element;
    }
    // A wheel element of that radius (VALF) with one "Wheel01" snap point.
    ObjectTreeNode* Wheel(float radius, D3DXVECTOR3 at) {
        ObjectTreeNode* t = lab.AddTemplate(
            TemplateSpec("test_wheel")
                .ValF(radius)
                .Object(ObjectSpec().Sphere({0, 0, 0}, 0.05f).Tag("Wheel01", {0, 0, 0})));
        return lab.Place(t, at);
    }
    // A power cable between the n-th power tag of a and the m-th of b.
    void Wire(ObjectTreeNode* a, int32_t n, ObjectTreeNode* b, int32_t m) {
        lab.Link(a->GetTagOfType(kTagTypePower, n), b->GetTagOfType(kTagTypePower, m));
    }
    // A belt from the first wheel snap point of one node's subtree to the other's; the first.
    Tag* Belt(ObjectTreeNode* from, ObjectTreeNode* to) {
        Tag* a = from->GetTagOfType(kTagTypeBelt, 0);
        lab.Link(a, to->GetTagOfType(kTagTypeBelt, 0));
        return a;
    }
    // Initial state and bodies of every element, and the run on.
    void Start() {
        lab.InitPlaced();
        lab.game->BuildPhysics();
        lab.Level().m_bRunning = 1;
    }
    // One rule pass over the machine.
    void Pass() { lab.Level().ApplyRules(); }
    // One fixed step's clock and tree, then a pass.
    void StepAndPass() {
        lab.Step();
        Pass();
    }
    // Rule states cleared, as each pass begins, for tests that call a walk directly.
    void NewPass() {
        for (ObjectTreeNode* e : level_nodes::ChildrenOf(lab.Elements())) {
            e->ruleState = 0;
        }
    }
    RecordedSound* Sound(const char* key) const { return lab.host.Sound(key); }
    // The value of the element's n-th power tag.
    static float Power(const ObjectTreeNode* element, int32_t n = 0) {
        return element->GetTagOfType(kTagTypePower, n)->value;
    }

    Lab lab{CatalogueOptions()};
};

}  // namespace lab_kit
