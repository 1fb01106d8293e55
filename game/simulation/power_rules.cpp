// Electric power: the network walk from the sources through switches and interrupters, the
// sparks, and the rules of the sources and consumers of the element rule pass.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/vector_helpers.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/physics_world.h"
#include "game/scene/tag_category.h"
#include "game/simulation/element_body.h"
#include "game/simulation/game_host.h"
#include "game/simulation/level_nodes.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

using level_nodes::Named;
using level_nodes::NodeOf;
using level_nodes::NowOf;
using level_nodes::StepOf;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kQuarterPi = 0.7853982f;
constexpr uint8_t kRuleDone = 2;
constexpr int32_t kNoSlot = -1;

// A battery gives the full value; every value is at most that.
constexpr float kBatteryPower = 10.0f;
constexpr float kMaxPower = 10.0f;
// The switch's orientation (its first object's SCAL y) and the lever angles (ROT x) it closes at.
constexpr float kLeverUp = 1.0f;
constexpr float kLeverDown = -1.0f;
// Consumers count as working above these values.
constexpr float kMotorReportSpeed = 0.5f;
constexpr float kMotorSoundSpeed = 1.0f;
constexpr float kBellRingPower = 1.0f;
constexpr float kLightningPower = 1.0f;
constexpr float kAmmeterReportPower = 1.0f;
// The motor hums at its speed times this plus the base, at most the cap (Hz).
constexpr double kMotorHzPerRadian = 3000.0;
constexpr uint32_t kMotorBaseHz = 100;
constexpr uint32_t kMotorMaxHz = 100000;
// The bell's clapper phase runs at the power times this (rad/s) and swings this far (rad).
constexpr float kBellPhaseRate = 5.0f;
constexpr float kBellSwing = 0.25f;
// Lightning sounds at most once in this many seconds.
constexpr double kLightningInterval = 1.0;
// The ammeter's needle closes this share of its gap per second.
constexpr float kNeedleRate = 3.0f;

// The switch conducts only while its lever stands at the angle of its orientation.
bool SwitchOpen(const ObjectTreeNode* element) {
    const Object3D* body = element->GetO(0);
    const ObjectTreeNode* lever = element->GetChild(0);
    if (body == nullptr || lever == nullptr) {
        return false;
    }
    return (body->scal.y == kLeverUp && lever->rot.x != kLeverUp) ||
           (body->scal.y == kLeverDown && lever->rot.x != kLeverDown);
}

// The interrupter conducts for a contact angle, reduced by a half turn keeping its sign, in
// [0, pi/2) or (-pi, -pi/2).
bool InterrupterOpen(const ObjectTreeNode* element) {
    const ObjectTreeNode* contact = element->GetChild(0);
    if (contact == nullptr) {
        return false;
    }
    const float a = mathf::fmodf(contact->rot.z, kPi);
    return a >= 0.0f ? a >= kHalfPi : a >= -kHalfPi;
}

// The hum's pitch follows the motor's speed.
uint32_t MotorFrequency(float speed) {
    const double hz = std::floor(static_cast<double>(speed) * kMotorHzPerRadian) + kMotorBaseHz;
    // Written so that a speed that is not a number gets the cap too.
    return hz < kMotorMaxHz ? static_cast<uint32_t>(hz) : kMotorMaxHz;
}

}  // namespace

void CZORLevel::PassPower(Tag* from, Tag* to) {
    ObjectTreeNode* node = NodeOf(to);
    // Power never flows into a battery, not even from another source.
    if (from == nullptr || node == nullptr || node->ruleState == kRuleDone ||
        Named(node, "tmo_power_battery")) {
        return;
    }
    node->ruleState = kRuleDone;
    if (from->cut != 0) {
        from->value = 0.0f;
    }
    to->value = from->value;
    const float v = to->value;
    ObjectTreeNode* element = node->FindAncestorByBks(1);
    if (element == nullptr) {
        return;
    }
    const int32_t entry = element->GetTagIndexOfType(kTagTypePower, to);
    const int32_t count = element->CountTagsOfType(kTagTypePower);
    const bool isSwitch = Named(element, "tmo_power_switch");
    const bool isInterrupter = Named(element, "tmo_power_disrupter");
    for (int32_t i = 0; i < count; ++i) {
        if (i == entry && count != 1) {
            continue;
        }
        Tag* tag = element->GetTagOfType(kTagTypePower, i);
        if (tag == nullptr) {
            continue;
        }
        tag->value = v;
        if (isSwitch && SwitchOpen(element)) {
            tag->value = 0.0f;
        }
        if (isInterrupter) {
            if (InterrupterOpen(element)) {
                tag->value = 0.0f;
            }
            if (tag->value == 0.0f) {
                element->valN = 0;
            } else if (element->valN == 0) {
                // One burst at each closing.
                EmitSparks(element);
                element->valN = 1;
            }
        }
        if (tag->partner != nullptr && tag->partner != from) {
            PassPower(tag, tag->partner);
        }
    }
}

void CZORLevel::FeedPower(ObjectTreeNode* source, Tag* tag) {
    if (source == nullptr || tag == nullptr || tag->partner == nullptr) {
        return;
    }
    source->ruleState = kRuleDone;
    PassPower(tag, tag->partner);
}

void CZORLevel::EmitSparks(ObjectTreeNode* element) {
    const double step = StepOf(element);
    for (const char* name : {"Spark01", "Spark02"}) {
        Tag* tag = element->FindTag(name);
        if (tag == nullptr) {
            continue;
        }
        if (tag->first.IsEmpty()) {
            m_pGame->CreateElectricSparkEffect(tag);
        }
        level_nodes::Puff(tag->first.As<EffectEntry>(TagAttachmentKind::kEffect), step);
    }
}

void CZORLevel::RuleBattery(ObjectTreeNode* element, Tag* power) {
    // Only the first power tag of a battery feeds the network.
    if (power == nullptr) {
        return;
    }
    power->value = kBatteryPower;
    FeedPower(element, power);
}

void CZORLevel::RuleMotor(ObjectTreeNode* element, Tag* power) {
    ObjectTreeNode* rotor = element->FindChild("tmo_power_motor_rotor", 0);
    if (power == nullptr || rotor == nullptr) {
        return;
    }
    rotor->angularVelocity.z = -power->value;
    const float speed = mathf::fabsf(rotor->angularVelocity.z);
    if (speed > kMotorReportSpeed) {
        GoalReached(element, kGoalOwn, 0);
    }
    MotorSound(element, speed);
    if (Tag* belt = rotor->GetTagOfType(kTagTypeBelt, 0)) {
        DriveBelt(belt);
    }
}

void CZORLevel::MotorSound(ObjectTreeNode* element, float speed) {
    GameSound* sound = m_pGame->m_pHost->FindSound("SOUND_FX_MOTOR");
    int32_t& slot = element->stateWord;
    if (speed <= kMotorSoundSpeed) {
        // The slot stays the motor's, to be played again when it speeds up.
        if (slot != kNoSlot) {
            sound->Stop(slot);
        }
        return;
    }
    if (slot == kNoSlot) {
        slot = sound->Play(kNoSlot);
    } else if (sound->IsPlaying(slot) == 0) {
        sound->Play(slot);
    }
    if (slot != kNoSlot) {
        sound->SetFrequency(MotorFrequency(speed), slot);
    }
}

void CZORLevel::RuleBell(ObjectTreeNode* element, Tag* power) {
    ObjectTreeNode* clapper = element->FindChild("tmo_power_bell_clapper", 0);
    if (power == nullptr || clapper == nullptr) {
        return;
    }
    const float p = std::min(mathf::fabsf(power->value), kMaxPower);
    const bool ringing = p > kBellRingPower;
    if (ringing) {
        GoalReached(element, kGoalOwn, 0);
    }
    clapper->valF += p * static_cast<float>(StepOf(element)) * kBellPhaseRate;
    clapper->valF = mathf::fmodf(clapper->valF, kTwoPi);
    clapper->rot.z = std::sin(clapper->valF) * kBellSwing;

    LoopSound(element, "SOUND_FX_BELLRING", ringing);
}

void CZORLevel::RuleSwitchLever(ObjectTreeNode* element, Tag* power) {
    ObjectTreeNode* lever = element->GetChild(0);
    if (lever == nullptr || lever->angularVelocity.x == 0.0f) {
        return;
    }
    // Struck: the lever falls by the rules alone, without its body.
    RemoveBodyOf(m_pGame->m_pPhysics.get(), lever);
    if (lever->rot.x > kLeverDown) {
        return;
    }
    lever->rot.x = kLeverDown;
    lever->angularVelocity.x = 0.0f;
    GoalReached(element, kGoalOwn, 0);
    const Tag* second = element->GetTagOfType(kTagTypePower, 1);
    const bool powered =
        (power != nullptr && power->value != 0.0f) || (second != nullptr && second->value != 0.0f);
    const Object3D* body = element->GetO(0);
    if (powered && body != nullptr && body->scal.y == kLeverDown) {
        EmitSparks(element);
    }
}

void CZORLevel::RuleLightning(ObjectTreeNode* element, Tag* power) {
    if (power == nullptr || power->value <= kLightningPower) {
        return;
    }
    GoalReached(element, kGoalOwn, 0);
    const double now = NowOf(element);
    if (now - element->eventTime > kLightningInterval) {
        m_pGame->m_pHost->FindSound("SOUND_FX_POWER_LIGHTNING")->Play(kNoSlot);
        element->eventTime = now;
    }
}

void CZORLevel::RuleAmperemeter(ObjectTreeNode* element, Tag* power) {
    const Tag* second = element->GetTagOfType(kTagTypePower, 1);
    ObjectTreeNode* needle = element->GetChild(0);
    if (needle == nullptr) {
        return;
    }
    float v = power != nullptr ? power->value : 0.0f;
    if (second != nullptr) {
        v = std::max(v, second->value);
    }
    v = std::min(v, kMaxPower);
    if (v > kAmmeterReportPower) {
        GoalReached(element, kGoalOwn, 0);
    }
    // From +45 degrees at 0 to -45 degrees at the full value.
    const float target = kQuarterPi - v * kHalfPi / kMaxPower;
    needle->rotRel.z +=
        (target - needle->rotRel.z) * kNeedleRate * static_cast<float>(StepOf(element));
}
