// The element rule pass: the order of its sections, the countdown, and the rules that belong to
// no family (the cage and bucket catch, the lamp goal, the fuze sound and the fall-out).
#include <cmath>
#include <cstring>

#include "engine/render/particles.h"
#include "game/scene/effect_list.h"
#include "game/scene/emitter_cone.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/tag_category.h"
#include "game/simulation/fuse.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

// One entry of a section: the element name (exact, or a fragment it contains) and the rule it
// runs; a null rule matches and does nothing.
struct CZORLevel::RuleMatch {
    // Compared with the element's name in Dispatch. The entries of a section are tried from top to
    // bottom, so a fragment placed above an exact name it occurs in would hide that entry.
    const char* name;
    bool fragment;
    void (CZORLevel::*rule)(ObjectTreeNode* element, Tag* power);
    // Handed to m_RuleWatcher just before the rule runs; it is null only in entries whose rule is
    // null too, and those never reach the watcher.
    const char* ruleName;
};

namespace {

using level_nodes::ChildrenOf;
using level_nodes::Named;

// Expands to two initialisers, the member pointer and its spelling as text, which fill rule and
// ruleName together and so keep them in step.
#define RULE(function) &CZORLevel::function, #function

const CZORLevel::RuleMatch kSectionA[] = {
    {"tmo_candle_dyn", false, RULE(RuleTippingCandle)},
    {"tmo_wind_bellows", false, RULE(RuleBellowsSqueeze)},
    {"tmo_catapult", false, RULE(RuleCatapultRelease)},
};

// The fragment tmo_candle also matches tmo_candle_dyn, so a tipping candle runs its section A rule
// and then RuleCandleHeat. The bellows likewise squeeze in section A before their wind field is
// worked out here.
const CZORLevel::RuleMatch kSectionB[] = {
    {"tmo_boiler", false, RULE(RuleBoiler)},
    {"tmo_candle", true, RULE(RuleCandleHeat)},
    {"tmo_heat_blowtorch", false, RULE(RuleBlowtorch)},
    {"tmo_heat_cannon", false, RULE(RuleLaunchFuse)},
    {"tmo_heat_rocket", false, RULE(RuleLaunchFuse)},
    {"tmo_heat_dynamite", false, RULE(RuleLaunchFuse)},
    {"tmo_windmill", false, RULE(RuleWindField)},
    {"tmo_wind_bellows", false, RULE(RuleWindField)},
    {"tmo_belt_flag", false, RULE(RuleBeltFlag)},
    {"tmo_light_flower", false, RULE(RuleLight)},
    {"tmo_power_solarcell", false, RULE(RuleLight)},
    {"tmo_light_magnifier", false, RULE(RuleLight)},
    {"tmo_power_c4", false, RULE(RuleC4Timer)},
};

// RuleBattery pushes its value through the network at the battery's own turn. A consumer that
// stands earlier in the element list has by then already read what its tag held before.
const CZORLevel::RuleMatch kSectionC[] = {
    {"tmo_power_battery", false, RULE(RuleBattery)},
    {"tmo_rope_crossbow", false, RULE(RuleCrossbow)},
    {"tmo_belt_gear", false, nullptr, nullptr},
    {"tmo_power_switch", false, RULE(RuleSwitchLever)},
    {"tmo_power_motor", false, RULE(RuleMotor)},
    {"tmo_power_bell", false, RULE(RuleBell)},
    {"tmo_power_c4", false, RULE(RuleC4Trigger)},
};

const CZORLevel::RuleMatch kLightning[] = {
    {"tmo_power_lightning", false, RULE(RuleLightning)},
};

// RuleBoilerCooling depends on the ruleState left by the first loop: RuleBoiler marks a boiler
// that feeds a pipe as done, and one still at 0 loses extra heat here.
const CZORLevel::RuleMatch kSectionD[] = {
    {"tmo_power_amperemeter", false, RULE(RuleAmperemeter)},
    {"tmo_spring", false, RULE(RuleSpring)},
    {"tmo_windmill", false, RULE(RuleWindmillSpinDown)},
    {"tmo_boiler", false, RULE(RuleBoilerCooling)},
    {"tmo_flask", false, RULE(RuleFlaskGas)},
    {"tmo_fuze", false, RULE(RuleBurningFuze)},
};

const CZORLevel::RuleMatch kSectionE[] = {
    {"tmo_wall", false, nullptr, nullptr},
    {"tmo_balloon", false, RULE(RuleBalloon)},
};

#undef RULE

// Takes the array by reference, so the length comes from its type and a plain pointer does not
// compile.
template <size_t N>
constexpr size_t Count(const CZORLevel::RuleMatch (&)[N]) {
    return N;
}

// A bar flame burns this far below its heat tag.
constexpr float kBarFlameDrop = 0.05f;
// A ball this near (strictly) to a cage's or bucket's catch point is caught.
constexpr float kCatchDistance = 0.1f;
// A lamp's power tag above this value lights it.
constexpr float kLampLit = 3.0f;
// Below this height an element has fallen off the table.
constexpr float kFallOutY = -20.0f;
// The valve test: closed while the two angles differ by less than a quarter of a half turn,
// modulo a half turn; the offset of two full turns keeps the remainder positive.
constexpr float kValveOffset = 12.566371f;
constexpr float kValvePeriod = 3.1415927f;
constexpr float kValveClosedBelow = 0.7853982f;

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

}  // namespace

// The rule states are cleared first because PassPower and PassSteam turn back at an element marked
// done; marks left from the previous pass would block the flow. Bar flames and the countdown are
// handled even while m_bRunning is 0, the element rules are not.
void CZORLevel::ApplyRules() {
    ResetRuleState(0, -1);
    PlaceBarFlames();
    CountDown();
    if (m_bRunning == 0 || m_pElements == nullptr) {
        return;
    }
    FirstElementLoop();
    SecondElementLoop();
}

// With only at -1 every element is set, otherwise just those now in that state. PassSteam uses the
// second form to wipe the marks of an outlet search (1) while elements already passed (2) keep
// theirs.
void CZORLevel::ResetRuleState(uint8_t value, int32_t only) {
    if (m_pElements == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* element = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (only == -1 || element->ruleState == only) {
            element->ruleState = value;
        }
    }
}

void CZORLevel::PlaceBarFlames() {
    if (m_pBar == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pBar->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* entry = m_pBar->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        if (!level_nodes::IsHeatSource(entry)) {
            continue;
        }
        Tag* heat = entry->GetTagOfType(kTagTypeHeat, 0);
        if (heat == nullptr) {
            continue;
        }
        const EffectEntry* flame = heat->first.As<EffectEntry>(TagAttachmentKind::kEffect);
        if (ParticleEmitter* emitter = flame != nullptr ? flame->Emitter() : nullptr) {
            D3DXVECTOR3 at = heat->worldPosition;
            // Only the flame is lowered, along z: a tag at z 1.00 puts it at 0.95. The cone below
            // keeps the tag's exact position.
            at.z -= kBarFlameDrop;
            emitter->SetPosition(at);
        }
        if (EmitterCone* cone = heat->second.As<EmitterCone>(TagAttachmentKind::kCone)) {
            cone->SetOrigin(heat->worldPosition);
        }
    }
}

void CZORLevel::CountDown() {
    // The negated comparison also stops the countdown if the time left is not a number.
    if (m_pGame->m_bPlayMode == 0 || bCompleted != 0 || !(m_dTimeLeft > 0.0)) {
        return;
    }
    const double* step = m_pElements != nullptr ? m_pElements->GetStep() : nullptr;
    // Without a tree or a step the time stands still.
    const double dt = step != nullptr ? *step : 0.0;
    m_dTimeLeft -= dt * 1.0;
    // With 0.01 s left and a step of 0.016 the result would be -0.006; it becomes 0, and the guard
    // above then ends the countdown in later passes.
    if (m_dTimeLeft < 0.0) {
        m_dTimeLeft = 0.0;
    }
}

void CZORLevel::FirstElementLoop() {
    for (ObjectTreeNode* element : ChildrenOf(m_pElements)) {
        if (m_pElements->HasChild(element) == nullptr) {
            continue;  // taken out by an earlier rule of this pass
        }
        // Cleared for each element, so that valN below reflects only this element's own rules;
        // otherwise one touched element would mark all that follow it.
        m_bFuzeTouched = 0;
        Tag* power = element->GetTagOfType(kTagTypePower, 0);
        CatchRule(element);
        // Batteries feed the network in the second loop, so a lamp sees their power in the next
        // pass at the earliest.
        LampGoalRule(element, power);
        FuzeSoundRule(element);
        Dispatch(kSectionA, Count(kSectionA), element, power);
        Dispatch(kSectionB, Count(kSectionB), element, power);
        if (m_bFuzeTouched != 0) {
            element->valN = 1;
        }
    }
}

void CZORLevel::SecondElementLoop() {
    for (ObjectTreeNode* element : ChildrenOf(m_pElements)) {
        if (m_pElements->HasChild(element) == nullptr) {
            continue;
        }
        Tag* power = element->GetTagOfType(kTagTypePower, 0);
        Dispatch(kSectionC, Count(kSectionC), element, power);
        Dispatch(kLightning, Count(kLightning), element, power);
        Dispatch(kSectionD, Count(kSectionD), element, power);
        Dispatch(kSectionE, Count(kSectionE), element, power);
        // Runs last because it may delete the element, after which the pointer must not be used.
        FallOutRule(element);
    }
}

// Runs at most one rule, that of the first matching entry, and returns true even if that entry has
// no rule. An element can still run one rule in each section it appears in.
bool CZORLevel::Dispatch(const RuleMatch* section, size_t count, ObjectTreeNode* element,
                         Tag* power) {
    const char* name = element->GetName();
    for (size_t i = 0; i < count; ++i) {
        const RuleMatch& match = section[i];
        const bool matches = match.fragment ? std::strstr(name, match.name) != nullptr
                                            : std::strcmp(name, match.name) == 0;
        if (!matches) {
            continue;
        }
        if (match.rule != nullptr) {
            if (m_RuleWatcher) {
                m_RuleWatcher(match.ruleName, element);
            }
            (this->*match.rule)(element, power);
        }
        return true;
    }
    return false;
}

void CZORLevel::CatchRule(ObjectTreeNode* element) {
    const char* point = Named(element, "tmo_bucket")      ? "Test"
                        : Named(element, "tmo_rope_cage") ? "Catch"
                                                          : nullptr;
    // Only an element with a goal that has not yet arrived is worth the search over all elements.
    if (point == nullptr || element->goal == 0 || element->arrived != 0) {
        return;
    }
    const Tag* catchPoint = element->FindTag(point);
    if (catchPoint == nullptr) {
        return;
    }
    for (PtrListPos pos = m_pElements->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        const ObjectTreeNode* other = m_pElements->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        // Offsets of 0.05 on all three axes give a distance of about 0.087, a catch; 0.06 on each
        // gives about 0.104, a miss. The search goes on after a hit, so GoalReached is called for
        // each ball in range.
        if (other != element && std::strstr(other->GetName(), "tmo_ball_") != nullptr &&
            Distance(other->pos, catchPoint->worldPosition) < kCatchDistance) {
            GoalReached(element, kGoalOwn, 0);
        }
    }
}

// PassPower copies the value undivided, so a battery's 10 lights a lamp however many others share
// the network. The goal is reported in every pass while the lamp is lit.
void CZORLevel::LampGoalRule(ObjectTreeNode* element, Tag* power) {
    if (power != nullptr && Named(element, "tmo_power_lamp") && power->value > kLampLit) {
        GoalReached(element, kGoalOwn, 0);
    }
}

void CZORLevel::FuzeSoundRule(ObjectTreeNode* element) {
    if (!Named(element, "tmo_fuze")) {
        return;
    }
    // An element without a fuse counts as not burning, which also stops a sound still playing.
    const bool burning = element->fuse != nullptr && element->fuse->GetFlameCount() > 0;
    LoopSound(element, "SOUND_FX_FUZE", burning);
}

// The limit is strict: an element at exactly -20 stays.
void CZORLevel::FallOutRule(ObjectTreeNode* element) {
    if (element->pos.y < kFallOutY) {
        DeleteElement(m_pElements, element);
    }
}

// stateWord holds the playing slot, or -1 for none, so repeated calls with the same run do nothing
// and the sound starts and stops only on a change. If Play returns -1, the next call with run set
// tries again. With one slot field, an element can loop just one sound this way.
void CZORLevel::LoopSound(ObjectTreeNode* element, const char* key, bool run) {
    if (run && element->stateWord == -1) {
        element->stateWord = m_pGame->m_pHost->FindSound(key)->Play(-1);
    } else if (!run && element->stateWord != -1) {
        m_pGame->m_pHost->FindSound(key)->Stop(element->stateWord);
        element->stateWord = -1;
    }
}

// The test has a direction: a - b = 0.5 leaves a remainder of 0.5, closed, while -0.5 leaves about
// 2.64, open. IsClosedValve passes the pipe's angle as a and the handle's as b. The difference
// must stay above minus two full turns for the remainder to be positive.
bool CZORLevel::IsValveClosed(float a, float b) {
    return std::fmod(a - b + kValveOffset, kValvePeriod) < kValveClosedBelow;
}
