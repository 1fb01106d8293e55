// The professor figure and the spoken comments of the frame: he is shown when called in and
// hidden once back home, speaks the pending clip on arrival with his mouth moving, looks about
// while he is there; the start screen and an idle laboratory choose clips of their own.

#include <cmath>
#include <cstdint>

#include "engine/core/random.h"
#include "game/flow/game.h"
#include "game/scene/object3d.h"
#include "game/scene/object_tree_node.h"
#include "game/simulation/game_host.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

constexpr float kProfessorIn = -3.0f;
constexpr char kMenuFolder[] = "data/sounds/menu";
constexpr char kIdleFolder[] = "data/sounds/idle";
// The start screen speaks again once this much game time has passed, less 0 to 2 s.
constexpr double kMenuSpeechPause = 20.0;
constexpr int32_t kMenuSpeechJitter = 3;
// Only these menu clips exist: a larger draw says nothing.
constexpr int32_t kLastMenuClip = 5;
// A stopped laboratory speaks after this much game time without a press.
constexpr double kIdleTime = 32.0;
constexpr int32_t kClipChoices = 10;
// The mouth's frames change at this rate (per second); the next is drawn from ten.
constexpr float kMouthRate = 17.5f;
constexpr int32_t kMouthFrames = 10;
// The head's target angles while he speaks: x in [-0.3927, -0.1963], y in [-0.3534, -0.1571].
constexpr float kHeadSpread = 0.19635f;
constexpr float kHeadBaseX = -0.392699f;
constexpr float kHeadBaseY = -0.19635f - 0.15708f;
constexpr float kHeadGainX = 5.0f;
constexpr float kHeadGainY = 3.0f;
// The face looks somewhere new this often: y in [-0.3927, 0], x in [-0.7854, 0].
constexpr double kFaceInterval = 0.75;
constexpr float kFaceSpreadY = 0.392699f;
constexpr float kFaceSpreadX = 0.785398f;
constexpr float kFaceGain = 10.0f;
constexpr float kRandMax = 32767.0f;

bool SpeechOn() {
    const Game* app = Game::Instance();
    return app != nullptr && app->GetOptionValue(GameOption::Speech) != 0;
}

// The game time in whole milliseconds.
int64_t Milliseconds(double seconds) {
    return static_cast<int64_t>(seconds * 1000.0);
}

float Draw(float spread, float base) {
    return static_cast<float>(MirnRand()) * spread / kRandMax + base;
}

// The angular velocity of one axis follows its target with the gain.
float Follow(float velocity, float target, float rotation, float gain, double dt) {
    return velocity + ((target - rotation) - velocity) * gain * static_cast<float>(dt);
}

void StopTurning(ObjectTreeNode* node) {
    node->rot.x = 0.0f;
    node->rot.y = 0.0f;
    node->angularVelocity.x = 0.0f;
    node->angularVelocity.y = 0.0f;
}

// The mouth: the frame blend runs on; at 1 frame b becomes frame a and a new b is drawn.
void MoveMouth(Object3D* mouth, double dt) {
    if (mouth == nullptr) {
        return;
    }
    mouth->frameBlend += kMouthRate * static_cast<float>(dt);
    if (mouth->frameBlend >= 1.0f) {
        mouth->frameBlend = 0.0f;
        mouth->frameA = mouth->frameB;
        mouth->frameB = MirnRand() % kMouthFrames;
    }
}

}  // namespace

void CZORGame::SendProfessorHome() {
    if (m_pProf != nullptr) {
        m_pProf->storedPosRel.x = m_pProf->savedPosition.x;
    }
}

void CZORGame::UpdateProfessorVisibility() {
    ObjectTreeNode* prof = m_pProf;
    if (prof == nullptr) {
        return;
    }
    if (prof->storedPosRel.x == kProfessorIn && prof->visible == 0) {
        prof->SetVisible(1);
        prof->gameVector.x = 0.0f;
        prof->gameVector.y = 0.0f;
        StopTurning(prof);
        ObjectTreeNode* head = prof->GetChild(0);
        if (ObjectTreeNode* face = head != nullptr ? head->GetChild(0) : nullptr) {
            face->rot = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            face->angularVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        }
    } else if (prof->arrived != 0 && prof->storedPosRel.x == prof->savedPosition.x &&
               prof->visible != 0) {
        prof->SetVisible(0);
    }
}

void CZORGame::UpdateProfessor(double dt) {
    ObjectTreeNode* prof = m_pProf;
    ObjectTreeNode* head = prof != nullptr ? prof->GetChild(0) : nullptr;
    if (head == nullptr) {
        return;
    }
    if (!SpeechOn()) {
        SendProfessorHome();
    } else if (prof->arrived != 0 && prof->posRel.x == kProfessorIn && m_nSpeechOpenResult == 0) {
        if (m_SpeechStream.IsPlaying() != 0) {
            MoveMouth(head->GetO(0), dt);
        } else if (head->valN == 0) {
            if (PlayPendingSpeech() != 0) {
                SendProfessorHome();
            } else {
                head->valN = 1;
                if (Object3D* mouth = head->GetO(0)) {
                    mouth->frameA = 0;
                    mouth->frameB = 1;
                }
                prof->gameVector.x = Draw(kHeadSpread, kHeadBaseX);
                prof->gameVector.y = Draw(kHeadSpread, kHeadBaseY);
                StopTurning(head);
            }
        } else {
            SendProfessorHome();
            head->valN = 0;
            // The clip is spoken: a later arrival without a new opening says nothing.
            m_nSpeechOpenResult = -1;
        }
    }
    if (prof->visible == 0) {
        return;
    }
    head->angularVelocity.x =
        Follow(head->angularVelocity.x, prof->gameVector.x, head->rot.x, kHeadGainX, dt);
    head->angularVelocity.y =
        Follow(head->angularVelocity.y, prof->gameVector.y, head->rot.y, kHeadGainY, dt);
    const double t = m_pHost->GetGameTime();
    head->posRel.x = static_cast<float>(std::sin(3.0 * t) * 0.01);
    head->posRel.y = static_cast<float>(std::sin(4.0 * t) * 0.025 - 0.02);
    head->posRel.z = static_cast<float>(std::sin(3.5 * t) * 0.01);
    ObjectTreeNode* face = head->GetChild(0);
    if (face == nullptr) {
        return;
    }
    const Object3D* skull = head->GetO(0);
    for (int32_t i = 0; i < 2 && skull != nullptr; ++i) {
        const Tag* tag = skull->GetTag(i);
        Object3D* eye = face->GetO(i);
        if (tag != nullptr && eye != nullptr) {
            eye->posRel = tag->worldPosition - skull->absolutePosition;
        }
    }
    if (t - head->eventTime > kFaceInterval) {
        head->eventTime = t;
        face->gameVector.y = Draw(kFaceSpreadY, -kFaceSpreadY);
        face->gameVector.x = Draw(kFaceSpreadX, -kFaceSpreadX);
    }
    face->angularVelocity.x =
        Follow(face->angularVelocity.x, face->gameVector.x, face->rot.x, kFaceGain, dt);
    face->angularVelocity.y =
        Follow(face->angularVelocity.y, face->gameVector.y, face->rot.y, kFaceGain, dt);
}

void CZORGame::UpdateMenuSpeech() {
    const double t = m_pHost->GetGameTime();
    if (!(t - m_dMenuSpeechTime > kMenuSpeechPause)) {
        return;
    }
    const int32_t n = static_cast<int32_t>(Milliseconds(t) % kClipChoices);
    if (n <= kLastMenuClip && OpenOggFromDirByID(kMenuFolder, n) == 0) {
        PlayPendingSpeech();
    }
    m_dMenuSpeechTime = t - static_cast<double>(MirnRand() % kMenuSpeechJitter);
}

void CZORGame::UpdateIdleSpeech() {
    const double t = m_pHost->GetGameTime();
    if (m_pLevel->m_bRunning != 0 || m_bPlayMode == 0 || !(t - m_dLastActivity > kIdleTime)) {
        return;
    }
    const int64_t ms = Milliseconds(t);
    if (ms % 2 == 0 &&
        OpenOggFromDirByID(kIdleFolder, static_cast<int32_t>(ms % kClipChoices)) == 0) {
        CallProfessor();
    }
    m_dLastActivity = t;
}
