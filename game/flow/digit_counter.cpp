/*
 * Animates a row of decimal digits that flip one step at a time toward a value. Update splits the
 * value from its lowest digit and, for each digit node, either starts a flip or turns the flap
 * further. The state between calls lives in the scene nodes: the flap's VALUE tells rest from
 * turning, its rotation holds the progress, and the digit's VALN changes when a flip ends or on
 * Reset. Frame and Next hide the counting direction from the rest.
 */
#include "game/flow/digit_counter.h"

#include "engine/core/random.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"

namespace {

constexpr int32_t kUpperCard = 0;
constexpr int32_t kLowerCard = 1;
constexpr int32_t kFlap = 2;
constexpr float kFlapStart = -0.01f;
// The flip ends once the flap has turned past half a turn.
constexpr float kFlapEnd = -3.1415927f;

// The transforms of the group's subtree, without time passing.
void Settle(ObjectTreeNode* group) {
    group->GetTree()->UpdateTransforms(group);
}

}  // namespace

DigitCounter::DigitCounter(SceneWorld* world, ObjectTreeNode* group, int32_t digitCount,
                           float spacing, float speed, uint8_t countsUp, const char* digitScript)
    : m_pGroup(group),
      m_nDigits(digitCount),
      m_fSpeed(speed),
      m_nDirection(countsUp != 0 ? 1 : -1) {
    if (m_pGroup == nullptr || world == nullptr) {
        return;
    }
    m_pGroup->usesPosRel = 1;
    for (int32_t i = 0; i < m_nDigits; ++i) {
        world->GetScripter()->LoadMOs(m_pGroup, digitScript, nullptr, 0);
        ObjectTreeNode* digit = m_pGroup->GetChild(i);
        if (digit == nullptr) {
            break;
        }
        digit->posRel.x += static_cast<float>(i) * spacing;
        digit->StorePosition();
        // A random value of 0 gives the full speed and the maximum gives 7/8 of it, so digits that
        // start together drift apart.
        digit->valF = m_fSpeed - static_cast<float>(MirnRand()) * (m_fSpeed / 8.0f) /
                                     static_cast<float>(MIRN_RAND_MAX);
    }
    Reset();
}

bool DigitCounter::IsComplete() const {
    return m_pGroup != nullptr && m_pGroup->GetChildCount() == static_cast<uint32_t>(m_nDigits);
}

int32_t DigitCounter::Frame(int32_t digit) const {
    // Adding 10 keeps the sum positive when counting down: digit 3 is frame 3 upward and frame 7
    // downward, while 0 is frame 0 in both.
    return (digit * m_nDirection + 10) % 10;
}

int32_t DigitCounter::Next(int32_t digit) const {
    const int32_t next = (digit + m_nDirection) % 10;
    // The remainder keeps its sign in C++: one step down from 0 gives -1, which becomes 9.
    return next < 0 ? next + 10 : next;
}

void DigitCounter::Show(uint8_t on) {
    if (m_pGroup != nullptr) {
        m_pGroup->SetVisible(on);
    }
    m_bShown = on;
}

void DigitCounter::Reset() {
    for (int32_t i = 0; m_pGroup != nullptr && i < m_nDigits; ++i) {
        ObjectTreeNode* digit = m_pGroup->GetChild(i);
        if (digit == nullptr || digit->GetObjectCount() <= kFlap) {
            continue;
        }
        digit->GetO(kUpperCard)->SetFrame(0);
        // Frame 9 is what a finished flip to 0 leaves here in both directions: upward it comes
        // from 9, whose frame is 9, downward from 1, whose frame is also 9.
        digit->GetO(kLowerCard)->SetFrame(9);
        digit->GetO(kFlap)->SetFrame(0);
        digit->GetO(kFlap)->active = 0;
        digit->valN = 0;
    }
}

void DigitCounter::Update(double dt, uint32_t value) {
    if (m_bShown == 0 || m_pGroup == nullptr) {
        return;
    }
    uint32_t v = value;
    for (int32_t k = 0; k < m_nDigits; ++k) {
        ObjectTreeNode* digit = m_pGroup->GetChild(m_nDigits - 1 - k);
        if (digit != nullptr && digit->GetObjectCount() > kFlap) {
            const Object3D* flap = digit->GetO(kFlap);
            // A turning flap ignores the new value until it rests, so a changed value never breaks
            // off a flip. Counting up from 3 to 1 takes eight flips, through 9 and 0.
            if (flap->value == 0.0f) {
                if (digit->valN != static_cast<int32_t>(v % 10)) {
                    StartFlip(digit);
                }
            } else {
                TurnFlap(digit, dt);
            }
        }
        // Done for a missing digit as well, so that the higher digits keep their decimal places.
        v /= 10;
    }
}

// VALN still holds the old digit during the whole flip: the flap carries that digit while the
// upper card behind it already shows the next one.
void DigitCounter::StartFlip(ObjectTreeNode* digit) {
    Object3D* flap = digit->GetO(kFlap);
    flap->active = 1;
    flap->value = 1.0f;
    flap->rot.x = kFlapStart;
    flap->SetFrame(Frame(digit->valN));
    digit->GetO(kUpperCard)->SetFrame(Frame(Next(digit->valN)));
    Settle(m_pGroup);
}

void DigitCounter::TurnFlap(ObjectTreeNode* digit, double dt) {
    Object3D* flap = digit->GetO(kFlap);
    flap->rot.x -= static_cast<float>(digit->valF * dt);
    // The angle runs downward: at speed 10 and steps of 0.01 s it falls by 0.1 a step, and the
    // 32nd step passes the end. The overshoot is dropped, as the next flip sets the angle anew.
    if (flap->rot.x >= kFlapEnd) {
        return;
    }
    // Must come before VALN advances: the lower card takes over the digit the flap carried.
    digit->GetO(kLowerCard)->SetFrame(Frame(digit->valN));
    digit->valN = Next(digit->valN);
    flap->active = 0;
    flap->value = 0.0f;
    Settle(m_pGroup);
}
