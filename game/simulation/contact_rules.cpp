// The contact rules: what touching pairs do to the elements, and the sounds of impacts. They run
// inside the physics step and only set state, play sounds and (for the spring) push the body
// that lands on it; the rule passes do the rest. No body is added or removed here.
#include <algorithm>
#include <cstring>

#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_object.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

using level_nodes::NameContains;
using level_nodes::Named;

// Reaches of the snap points that decide a contact, from the contact point.
constexpr float kHammerNailReach = 0.14f;
constexpr float kNailReach = 0.05f;
constexpr float kCandleSnuffReach = 0.07f;
constexpr float kButtonReach = 0.1f;
constexpr float kCutReach = 0.09f;
// Impacts: A's approach speed along the normal and its squared point speed.
constexpr float kImpactApproach = -0.5f;
constexpr float kImpactSpeedSq = 0.15f;
constexpr float kLoudApproach = -1.0f;
constexpr float kLoudSpeedSq = 1.0f;
// The impact sound's volume scale grows with the squared speed from a base.
constexpr float kVolumeSpeedSqRange = 40.0f;
constexpr float kVolumeSpeedFactor = 0.25f;
constexpr float kVolumeBase = 0.8f;
// The switch lever falls at this angular velocity about x once a body hits it while up.
constexpr float kLeverFall = -10.0f;
// A bellows lever blows when hit from above: the normal's y beyond this.
constexpr float kBellowsNormalY = 0.9f;
constexpr float kBellowsWind = 5.0f;
// A spring throws back with this many times the body's offset from its centre, and holds the
// body's weight for the step.
constexpr float kSpringThrow = 20.0f;
constexpr float kSpringLift = 10.0f;

// The impact sound of each element that makes one, by its exact name.
struct ImpactSound {
    const char* element;
    const char* key;
};
constexpr ImpactSound kImpactSounds[] = {
    {"tmo_ball_steel", "SOUND_FX_BALL_STEEL"},
    {"tmo_ball_basket", "SOUND_FX_BALL_BASKET"},
    {"tmo_ball_billard", "SOUND_FX_BALL_BILLARD"},
    {"tmo_ball_beach", "SOUND_FX_BALL_BEACH"},
    {"tmo_ball_tennis", "SOUND_FX_BALL_TENNIS"},
    {"tmo_ball_tt", "SOUND_FX_BALL_TABLETENNIS"},
    {"tmo_domino", "SOUND_FX_DOMINO"},
    {"tmo_crate", "SOUND_FX_CRATE"},
    {"tmo_bucket", "SOUND_FX_BUCKET"},
    {"tmo_rope_cage", "SOUND_FX_CAGE"},
    {"tmo_weight", "SOUND_FX_WEIGHT"},
};

bool IsArrow(const ObjectTreeNode* node) {
    return Named(node, "tmo_rope_crossbow_arrow");
}

bool IsBlade(const ObjectTreeNode* node) {
    return NameContains(node, "tmo_rope_scissors_");
}

// The element a node belongs to: its nearest node of BKS 1, or the node itself.
ObjectTreeNode* ElementOf(ObjectTreeNode* node) {
    ObjectTreeNode* element = node->FindAncestorByBks(1);
    return element != nullptr ? element : node;
}

// One touching pair as the rules see it.
struct Contact {
    CollisionRecord* record;
    ObjectTreeNode* na;
    ObjectTreeNode* nb;
    ObjectTreeNode* ea;
    ObjectTreeNode* eb;
};

// Whether the snap point lies within the reach of the contact point (z 0).
bool TagWithin(const Tag* tag, const CollisionRecord& record, float reach) {
    if (tag == nullptr) {
        return false;
    }
    const D3DXVECTOR3 at(record.position.x, record.position.y, 0.0f);
    D3DXVECTOR3 d;
    D3DXVec3Subtract(&d, &tag->worldPosition, &at);
    return D3DXVec3Length(&d) <= reach;
}

bool SnapWithin(const ObjectTreeNode* node, const char* tag, const CollisionRecord& record,
                float reach) {
    return TagWithin(node->FindTag(tag), record, reach);
}

// A whole balloon (node of a balloon element, VALN 0) touched by the other node's named point
// within the reach is punctured: it bursts in the next rule pass.
bool Puncture(ObjectTreeNode* balloon, const ObjectTreeNode* balloonElement,
              const ObjectTreeNode* tool, const char* tag, const CollisionRecord& record,
              float reach) {
    if (!Named(balloonElement, "tmo_balloon") || balloon->valN != 0 ||
        !SnapWithin(tool, tag, record, reach)) {
        return false;
    }
    balloon->valN = 1;
    return true;
}

// An arrow or blade cuts a whole balloon with its cutting point and passes through it; it also
// passes through a balloon already cut whose burst is pending, which would otherwise stop it in
// the rest of the step.
int32_t Cut(ObjectTreeNode* balloon, const ObjectTreeNode* balloonElement,
            const ObjectTreeNode* tool, const char* tag, const CollisionRecord& record) {
    if (Named(balloonElement, "tmo_balloon") && balloon->valN == 1) {
        return 0;
    }
    return Puncture(balloon, balloonElement, tool, tag, record, kCutReach) ? 0 : 1;
}

// What the impact tests found.
struct Impact {
    bool any = false;
    bool loud = false;
};

Impact MeasureImpact(const Contact& c) {
    bool normalTest = true;
    bool speedTest = true;
    const auto either = [&](const char* name) { return Named(c.na, name) || Named(c.nb, name); };
    if (IsArrow(c.na) || IsArrow(c.nb)) {
        normalTest = false;
        speedTest = false;
    } else if ((either("tmo_light_pocketlamp") || either("tmo_heat_blowtorch_pump") ||
                either("tmo_power_switch_lever")) &&
               either("tmo_rope_seesaw_lever")) {
        normalTest = false;
    }
    const CollisionRecord& r = *c.record;
    Impact impact;
    impact.any = !((normalTest && r.approachSpeed >= kImpactApproach) ||
                   (speedTest && r.pointSpeedSq <= kImpactSpeedSq));
    impact.loud = impact.any && !((normalTest && r.approachSpeed >= kLoudApproach) ||
                                  (speedTest && r.pointSpeedSq <= kLoudSpeedSq));
    return impact;
}

}  // namespace

void CZORGame::PlaySound(const char* key) const {
    if (m_pHost != nullptr) {
        m_pHost->FindSound(key)->Play(-1);
    }
}

int CZORGame::OnContact(CollisionRecord* record) {
    if (record == nullptr) {
        return 1;
    }
    ObjectTreeNode* na = record->pObjectA != nullptr ? record->pObjectA->GetNode() : nullptr;
    ObjectTreeNode* nb = record->pObjectB != nullptr ? record->pObjectB->GetNode() : nullptr;
    if (na == nullptr || nb == nullptr) {
        return 1;
    }
    const Contact c{record, na, nb, ElementOf(na), ElementOf(nb)};
    CountConnectionGoals(c.ea, c.eb);
    ContactNail(c.na, c.ea, c.nb, *record);
    ContactNail(c.nb, c.eb, c.na, *record);
    ContactSwitchLever(c.nb);
    ContactCandle(c.nb, *record);
    ContactCandle(c.na, *record);
    const Impact impact = MeasureImpact(c);
    if (!impact.any) {
        return 1;
    }
    if (impact.loud) {
        PlayImpactSound(c.na, record->pointSpeedSq);
    }
    return ContactByName(record, c.na, c.nb, c.ea, c.eb, impact.loud);
}

void CZORGame::CountConnectionGoals(ObjectTreeNode* ea, ObjectTreeNode* eb) {
    if (m_pLevel == nullptr) {
        return;
    }
    if (ea->linkedMO == eb && ea->secondGoal == 0) {
        m_pLevel->GoalReached(ea, kGoalLinked, 0);
    }
    if (eb->linkedMO == ea && eb->secondGoal == 0) {
        m_pLevel->GoalReached(eb, kGoalLinked, 0);
    }
}

void CZORGame::ContactNail(ObjectTreeNode* balloon, const ObjectTreeNode* balloonElement,
                           const ObjectTreeNode* nail, const CollisionRecord& record) {
    if (!NameContains(nail, "_nail")) {
        return;
    }
    const float reach = Named(nail, "tmo_hammer_nail") ? kHammerNailReach : kNailReach;
    Puncture(balloon, balloonElement, nail, "Pike", record, reach);
}

void CZORGame::ContactSwitchLever(ObjectTreeNode* lever) {
    if (!Named(lever, "tmo_power_switch_lever") || lever->rot.x != 1.0f) {
        return;
    }
    lever->angularVelocity.x = kLeverFall;
    if (lever->valN == 0) {
        PlaySound("SOUND_FX_POWER_SWITCH");
        lever->valN = 1;
    }
}

void CZORGame::ContactCandle(ObjectTreeNode* candle, const CollisionRecord& record) {
    if (!NameContains(candle, "tmo_candle") || candle->valF != 1.0f) {
        return;
    }
    if (TagWithin(candle->GetTagOfType(kTagTypeHeat, 0), record, kCandleSnuffReach)) {
        ToggleElement(candle);
    }
}

void CZORGame::PlayImpactSound(const ObjectTreeNode* na, float pointSpeedSq) const {
    const float scale = std::clamp(
        pointSpeedSq / kVolumeSpeedSqRange * kVolumeSpeedFactor + kVolumeBase, 0.0f, 1.0f);
    for (const ImpactSound& sound : kImpactSounds) {
        if (Named(na, sound.element)) {
            if (m_pHost != nullptr) {
                GameSound* handle = m_pHost->FindSound(sound.key);
                handle->SetVolumeScale(scale);
                handle->Play(-1);
            }
            return;
        }
    }
}

int32_t CZORGame::ContactByName(CollisionRecord* record, ObjectTreeNode* na, ObjectTreeNode* nb,
                                const ObjectTreeNode* ea, const ObjectTreeNode* eb, bool loud) {
    const CollisionRecord& r = *record;
    if (Named(nb, "tmo_heat_blowtorch_pump")) {
        ToggleElement(nb->GetParent());
    } else if (Named(nb, "tmo_wind_bellows_lever")) {
        ContactBellowsLever(nb, r, loud);
    } else if (Named(nb, "tmo_spring")) {
        ContactSpring(record, nb, loud);
    } else if (Named(nb, "tmo_light_pocketlamp")) {
        if (SnapWithin(nb, "Button", r, kButtonReach)) {
            ToggleElement(nb);
            if (loud) {
                PlaySound("SOUND_FX_LAMPCLICK");
            }
        }
    } else if (Named(nb, "tmo_catapult")) {
        if (nb->valF == 0.0f && SnapWithin(nb, "Button", r, kButtonReach)) {
            nb->valF = 1.0f;
        }
    } else if (IsArrow(nb)) {
        return Cut(na, ea, nb, "Cut", r);
    } else if (IsBlade(nb)) {
        return Cut(na, ea, nb, "Cut01", r);
    } else if (IsArrow(na)) {
        return Cut(nb, eb, na, "Cut", r);
    } else if (IsBlade(na)) {
        // Which dynamic body is A depends on the collision order: a blade cuts either way.
        return Cut(nb, eb, na, "Cut01", r);
    }
    return 1;
}

void CZORGame::ContactBellowsLever(ObjectTreeNode* lever, const CollisionRecord& record,
                                   bool loud) {
    ObjectTreeNode* bellows = lever->GetParent();
    if (bellows == nullptr || !(record.normal.y > kBellowsNormalY) || bellows->valF != 0.0f) {
        return;
    }
    bellows->valF = 1.0f;
    if (Tag* wind = bellows->GetTagOfType(kTagTypeWind, 0); wind != nullptr) {
        wind->value = kBellowsWind;
    }
    lever->valF = lever->rot.z;
    if (m_pLevel != nullptr) {
        m_pLevel->GoalReached(bellows, kGoalOwn, 0);
    }
    if (loud) {
        PlaySound("SOUND_FX_BELLOW");
    }
}

void CZORGame::ContactSpring(CollisionRecord* record, ObjectTreeNode* spring, bool loud) {
    PhysicsObject* a = record->pObjectA;
    PhysicsObject* b = record->pObjectB;
    D3DXVECTOR3 pa(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 pb(0.0f, 0.0f, 0.0f);
    a->GetPosition(&pa);
    b->GetPosition(&pb);
    const D3DXVECTOR3 d(pa.x - pb.x, pa.y - pb.y, 0.0f);
    if (!(d.y > 0.0f)) {
        return;
    }
    a->SetLinearVel(D3DXVECTOR3(kSpringThrow * d.x, kSpringThrow * d.y, 0.0f));
    a->AddForceAtPos(D3DXVECTOR3(0.0f, static_cast<float>(record->massA.mass) * kSpringLift, 0.0f),
                     record->position);
    spring->valF = 1.0f;
    const double* clock = m_pWorld->GetLiveTree()->GetClockPointer();
    spring->eventTime = clock != nullptr ? *clock : 0.0;
    if (loud) {
        PlaySound("SOUND_FX_SPRING");
    }
}
