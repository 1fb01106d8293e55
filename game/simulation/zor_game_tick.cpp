// The fixed step of the machine: the start screen's machine, or the laboratory's rules, lamp,
// counters, camera and drawn cable; the connections and flags; the physics and its rules.
#include <cmath>
#include <cstdlib>

#include "engine/core/lab_archive.h"
#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/particles.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/particle_chain.h"
#include "game/scene/physics_world.h"
#include "game/scene/scene_world.h"
#include "game/scene/tag_category.h"
#include "game/scene/verlet_rope.h"
#include "game/simulation/connection_manager.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"
#include "platform/d3dx/d3dx_math.h"

namespace {

// The menu valve lever stops at these turns: open (steam on) and closed.
constexpr float kLeverOpen = 3.1415927f;
// A quarter turn past open, so the lever travels between pi and 1.5 pi.
constexpr float kLeverClosed = 4.71239f;
constexpr uint32_t kMenuSteamKey = 2;
// The menu gears run up to this speed while the steam runs.
constexpr float kGearSpeed = 2.0f;
// The note under the mouse swings this wide, this fast; the swing follows at this rate.
constexpr float kNoteSwing = 0.3f;
// In radians per clock second: one full swing takes 2 pi / 5, about 1.26 s.
constexpr double kNoteFrequency = 5.0;
constexpr float kNoteFollow = 3.0f;
// The signal lamp turns at this speed while a run is on.
constexpr float kSignalSpeed = 5.0f;
constexpr float kSignalFlashPower = 12.0f;
constexpr float kSignalBrightness = 0.5f;
constexpr int32_t kSignalGlowObject = 2;
// The editor may place this many parts.
constexpr int32_t kEditorParts = 99;
// The camera follows the cursor within this frame, in a quarter second.
constexpr uint8_t kDikY = 0x15;
constexpr float kFollowMaxX = 2.5f;
constexpr float kFollowMaxY = 1.9f;
constexpr float kFollowTime = 0.25f;
constexpr float kFollowNoDistance = 0.1f;
constexpr float kEyeZ = -12.8f;
constexpr float kEyeZoom = 7.0f;

// Does nothing when the node, its effect, the effect's entry or the emitter is missing, so callers
// pass what a lookup gave them unchecked.
void SetEmitting(const ObjectTreeNode* node, uint32_t key, bool on) {
    const EffectAttachment* effect = node != nullptr ? node->FindEffect(key) : nullptr;
    ParticleEmitter* emitter =
        effect != nullptr && effect->entry != nullptr ? effect->entry->Emitter() : nullptr;
    if (emitter != nullptr) {
        emitter->SetEmitting(on ? 1 : 0);
    }
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// Limits v to [-limit, limit]: with limit 2.5, 3.0 becomes 2.5 and -4.0 becomes -2.5. The limit
// must not be negative.
float Clamp(float v, float limit) {
    return v < -limit ? -limit : (v > limit ? limit : v);
}

}  // namespace

void CZORGame::Tick() {
    if (m_pHost->IsPaused() || m_pLevel == nullptr) {
        return;
    }
    const double dt = StepLength();
    if (m_bStartScreen != 0) {
        TickStartScreen(dt);
    } else {
        TickLaboratory(dt);
    }
    // Read after the laboratory's rules, so a run that they end in this step gets no physics step
    // any more.
    const uint8_t running = m_pLevel->m_bRunning;
    if (m_pConnections != nullptr) {
        m_pConnections->Simulate(dt, running);
    }
    if (m_pFlags != nullptr) {
        m_pFlags->Step(dt);
    }
    if (m_pPhysics == nullptr) {
        return;
    }
    if (running != 0) {
        // Two half steps advance the world by dt in all; the post-step rules run once, on the
        // places reached after both.
        m_pPhysics->Step(dt * 0.5);
        m_pPhysics->Step(dt * 0.5);
        m_pLevel->PostStepRules();
    }
    // The start screen's bodies need no run to move: they get one whole step, without post-step
    // rules.
    if (m_bStartScreen != 0) {
        m_pPhysics->Step(dt);
    }
}

void CZORGame::TickStartScreen(double dt) {
    m_pHost->UpdateStartScreenLamp(dt);
    m_pHost->UpdateCounter(GameCounter::kHighScore, dt,
                           m_pLab != nullptr ? m_pLab->GetHeaderValueA() : 0);
    ObjectTreeNode* menu = m_pWorld->GetLiveTree()->Find("mo_menu");
    if (menu == nullptr) {
        return;
    }
    // The valve goes before the gears, which read the lever state it sets in the same step.
    MenuValve(menu);
    MenuGears(menu, dt);
    MenuNotes(menu, dt);
}

// Only catches the lever at its stops; its turning is started elsewhere. The sign of the speed
// picks the stop, so a lever resting at closed can leave it again with a negative speed without
// being caught there. Overshoot is taken back by setting the angle to the stop exactly.
void CZORGame::MenuValve(ObjectTreeNode* menu) {
    ObjectTreeNode* lever = menu->FindChild("mo_pipe_ventil_lever_menu", 0);
    if (lever == nullptr) {
        return;
    }
    const ObjectTreeNode* steam = menu->FindChild("mo_pipe_distributor_steam", 0);
    if (lever->angularVelocity.z < 0.0f && lever->rot.z <= kLeverOpen) {
        lever->rot.z = kLeverOpen;
        lever->angularVelocity.z = 0.0f;
        lever->valN = 1;
        SetEmitting(steam, kMenuSteamKey, true);
    } else if (lever->angularVelocity.z > 0.0f && lever->rot.z >= kLeverClosed) {
        lever->rot.z = kLeverClosed;
        lever->angularVelocity.z = 0.0f;
        lever->valN = 0;
        SetEmitting(steam, kMenuSteamKey, false);
    }
}

void CZORGame::MenuGears(ObjectTreeNode* menu, double dt) {
    ObjectTreeNode* gears = menu->FindChild("mo_startmenu_gears", 0);
    ObjectTreeNode* first = gears != nullptr ? gears->GetChild(0) : nullptr;
    ObjectTreeNode* second = gears != nullptr ? gears->GetChild(1) : nullptr;
    if (first == nullptr || second == nullptr) {
        return;
    }
    // The gears run with the steam, which the lever lets out.
    const ObjectTreeNode* lever = menu->FindChild("mo_pipe_ventil_lever_menu", 0);
    // Without a lever the gear group's own valN decides.
    const int32_t steam = lever != nullptr ? lever->valN : gears->valN;
    const float w = first->angularVelocity.z;
    // With steam the speed closes in on 2.0, without it decays twice as quickly. From w = 1 and dt
    // = 0.01 it goes to 1.01 with steam and to 0.98 without.
    const float s = steam != 0 ? kGearSpeed - w : -w * 2.0f;
    first->angularVelocity.z += static_cast<float>(s * dt);
    // The opposite change keeps the second gear counter-rotating, provided both began with
    // opposite speeds.
    second->angularVelocity.z -= static_cast<float>(s * dt);
}

void CZORGame::MenuNotes(ObjectTreeNode* menu, double dt) {
    const ObjectTreeNode* notes = menu->FindChild("tmo_startscreen_menu_main", 0);
    if (notes == nullptr) {
        return;
    }
    const double* clock = m_pWorld->GetLiveTree()->GetClockPointer();
    const double now = clock != nullptr ? *clock : 0.0;
    const bool focus = m_pHost->HasFocus();
    for (PtrListPos pos = notes->GetChildren()->GetHeadPosition(); pos != nullptr;) {
        ObjectTreeNode* note = notes->GetChildren()->GetNextAs<ObjectTreeNode>(pos);
        // Without focus or hover the target is 0, so a swinging note dies down instead of stopping
        // dead.
        const float target = focus && note == m_pHoverNode ? kNoteSwing : 0.0f;
        // valF holds the note's present swing width. Each step closes 3 x dt of the gap: from rest
        // with dt 0.01 it becomes 0.009.
        note->valF += static_cast<float>((target - note->valF) * kNoteFollow * dt);
        // Set anew from the rest angle rotRel.z each time, so no error adds up over the steps.
        note->rot.z =
            static_cast<float>(std::sin(kNoteFrequency * now)) * note->valF + note->rotRel.z;
    }
}

// The rules come first, so that the lamp and the counters show the state this step has produced.
void CZORGame::TickLaboratory(double dt) {
    m_pLevel->ApplyRules();
    SignalLamp(dt);
    Counters(dt);
    CameraFollow();
    DrawnCable(dt);
}

void CZORGame::SignalLamp(double dt) {
    ObjectTreeNode* lamp = m_pBarSignal != nullptr ? m_pBarSignal->GetChild(0) : nullptr;
    if (lamp == nullptr) {
        return;
    }
    const float target = m_pLevel->m_bRunning != 0 ? kSignalSpeed : 0.0f;
    // A reference into the node: the lamp gathers speed and runs down gradually, by 0.05 in the
    // first step from rest at dt 0.01.
    float& speed = lamp->angularVelocity.y;
    speed += static_cast<float>((target - speed) * dt);
    const Object3D* glow = m_pBarSignal->GetO(kSignalGlowObject);
    const Shader* shader = glow != nullptr ? glow->GetShader() : nullptr;
    ShaderPass* last = shader != nullptr && shader->GetPassCount() > 0
                           ? shader->GetPass(shader->GetPassCount() - 1)
                           : nullptr;
    if (last != nullptr) {
        // The high power turns the sine into two short flashes per turn: at full speed the peak is
        // 0.5, but 30 degrees from the zero angle it is only about 0.0001. The speed factor fades
        // the flashes as the lamp runs down.
        last->emissive[0].amplitude =
            std::pow(std::fabs(std::sin(lamp->rot.y)), kSignalFlashPower) * speed / kSignalSpeed *
            kSignalBrightness;
    }
}

void CZORGame::Counters(double dt) {
    const CZORLevel& level = *m_pLevel;
    // Whole seconds, rounded down (12.9 shows 12). Anything not above 0 becomes 0, since a
    // negative double must not be converted to unsigned.
    const double seconds = level.m_dTimeLeft > 0.0 ? std::floor(level.m_dTimeLeft) : 0.0;
    m_pHost->UpdateCounter(GameCounter::kLevelScore, dt, static_cast<uint32_t>(seconds));
    if (m_bPlayMode == 0) {
        // Held at 0 below, or 101 placed parts would give -2 and wrap to a huge unsigned count.
        const int32_t left = kEditorParts - m_nPartsPlaced;
        m_pHost->UpdateCounter(GameCounter::kElementCount, dt,
                               static_cast<uint32_t>(left > 0 ? left : 0));
    } else {
        m_pHost->UpdateCounter(
            GameCounter::kLevelBonus, dt,
            static_cast<uint32_t>(level.m_nPartBonus > 0 ? level.m_nPartBonus : 0));
        m_pHost->UpdateCounter(GameCounter::kScore, dt, m_nScoreTotal);
    }
}

// Cycles idle, to cursor, to centre, idle. Letting go of the follow key during a glide does not
// cut it short: the way back starts only after arrival.
void CZORGame::CameraFollow() {
    ObjectTreeNode* lookAt = m_pCameraLookAt;
    Camera* camera = m_pDevice != nullptr ? m_pDevice->GetCamera() : nullptr;
    if (lookAt == nullptr) {
        return;
    }
    // While idle the camera keeps its present depth.
    float eyeZ = camera != nullptr ? camera->GetEye().z : kEyeZ;
    if (m_nCameraState == kCameraToCentre && lookAt->arrived != 0) {
        m_nCameraState = kCameraIdle;
        eyeZ = kEyeZ;
    }
    const bool follow =
        m_pHost->IsKeyDown(kDikY) || m_bCameraFollow != 0 || m_pHost->IsButtonDown(kMouseMiddle);
    if (follow) {
        // Requiring idle fixes the target when following starts; later cursor movement does not
        // shift it.
        if (m_pHost->HasFocus() && m_nCameraState == kCameraIdle && m_pCursor != nullptr) {
            const D3DXVECTOR3 target(Clamp(m_pCursor->pos.x, kFollowMaxX),
                                     Clamp(m_pCursor->pos.y, kFollowMaxY), m_pCursor->pos.z);
            GlideLookAt(target, kCameraToCursor);
        }
    } else if (m_nCameraState == kCameraToCursor && lookAt->arrived != 0) {
        GlideLookAt(D3DXVECTOR3(0, 0, 0), kCameraToCentre);
    }
    const float d = Distance(lookAt->pos, lookAt->storedPos);
    if (m_nCameraState == kCameraToCursor) {
        // d / valF falls from 1 to 0 along the glide, so the eye moves from -12.8 over -9.3
        // halfway to -5.8 at the cursor. The way back below runs the same range in reverse.
        eyeZ = kEyeZoom - d * kEyeZoom / lookAt->valF + kEyeZ;
    } else if (m_nCameraState == kCameraToCentre) {
        eyeZ = d * kEyeZoom / lookAt->valF + kEyeZ;
    }
    if (camera != nullptr) {
        // The eye shares x and y with the look-at point, so the view stays straight along z.
        camera->SetPosition(D3DXVECTOR3(lookAt->pos.x, lookAt->pos.y, eyeZ));
        camera->SetLookAt(lookAt->pos);
        camera->Apply(m_pDevice);
    }
}

// Needs a look-at node. valF keeps the whole distance, by which CameraFollow divides, so it must
// not be 0. The speed makes each glide last a quarter second: 2 units give a speed of 8.
void CZORGame::GlideLookAt(const D3DXVECTOR3& target, int32_t state) {
    ObjectTreeNode* lookAt = m_pCameraLookAt;
    lookAt->storedPos = target;
    const float distance = Distance(lookAt->pos, target);
    lookAt->valF = distance != 0.0f ? distance : kFollowNoDistance;
    lookAt->velocity = lookAt->valF / kFollowTime;
    m_nCameraState = state;
}

// Moves the cable of a connection still being drawn; pending belts and ropes are left alone. The
// path is copied after the step, so the points show the new shape.
void CZORGame::DrawnCable(double dt) {
    Connection* cable = m_pPendingConnection;
    if (cable == nullptr || cable->cable == nullptr || cable->fromTag == nullptr ||
        cable->fromTag->category == nullptr || cable->fromTag->category->type != kTagTypePower) {
        return;
    }
    cable->cable->Step(dt);
    cable->cable->UpdatePath(&cable->points);
}
