/*
 * Burns a cord that follows a spline and draws whatever is left of it. Positions are fractions of
 * the path, so the path must have a length before a flame can be added. Each flame widens its own
 * slot in a fixed table of stretches, and slot and flame point at each other. That link keeps the
 * slot out of merging until the flame's last sparks are gone and the flame is freed. Drawing reads
 * only the path and the table, filling the gaps the used slots leave.
 */
#include "game/simulation/fuse.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/proto.h"
#include "engine/render/camera.h"
#include "engine/render/mirn3d.h"
#include "engine/render/shader.h"
#include "game/scene/effect_list.h"
#include "game/scene/object_tree.h"
#include "game/scene/object_tree_node.h"
#include "game/scene/scene_world.h"
#include "game/simulation/zor_game.h"
#include "game/simulation/zor_level.h"

namespace {

// The laying rule's limits.
constexpr float kMaxFuzeLength = 10.0f;
constexpr float kMinLastSegment = 0.1f;
constexpr uint32_t kMaxFuzePoints = 16;

// AddStretch stores its ends as given, so start may be the larger one; Lower and Upper give the
// range in either case.
float Lower(const FuseStretch& s) {
    return std::min(s.start, s.end);
}

float Upper(const FuseStretch& s) {
    return std::max(s.start, s.end);
}

// Whether the other slot starts within this one's range (ends included) or, for a range of a
// single point, ends on it.
bool Overlaps(const FuseStretch& s, const FuseStretch& other) {
    // The test is one-sided: 0.2..0.6 overlaps 0.5..0.8, but not the other way round, because 0.2
    // lies outside 0.5..0.8. Merging tries both orders, and Draw relies on the difference to pick
    // the last stretch of a touching group.
    const float lo = Lower(s);
    const float hi = Upper(s);
    if (other.start >= lo && other.start <= hi) {
        return true;
    }
    return lo == hi && other.end == lo;
}

ParticleEmitter* EmitterOf(const FuseFlame* flame) {
    return flame->effect != nullptr ? flame->effect->Emitter() : nullptr;
}

// Zero speed marks the flame as dying. UpdateFlame then waits for the live particles to run out,
// so the sparks fade instead of vanishing with the flame.
void StopEmitting(FuseFlame* flame) {
    if (ParticleEmitter* emitter = EmitterOf(flame)) {
        emitter->SetEmitting(0);
    }
    flame->speed = 0.0f;
}

}  // namespace

// The effect list is reached through the level parameter because m_pEffects is declared, and so
// initialised, before m_pLevel.
Fuse::Fuse(CZORLevel* level, ObjectTreeNode* element, Shader* shader)
    : m_pEffects(level != nullptr && level->m_pGame != nullptr && level->m_pGame->m_pWorld
                     ? level->m_pGame->m_pWorld->GetEffectList()
                     : nullptr),
      m_pLevel(level),
      m_pElement(element),
      m_pShader(shader) {
    BuildPath(0.5f, nullptr);
}

Fuse::~Fuse() {
    while (m_Flames->GetCount() > 0) {
        FuseFlame* flame = static_cast<FuseFlame*>(m_Flames->RemoveTail());
        if (m_pEffects != nullptr && flame->effect != nullptr) {
            m_pEffects->Remove(flame->effect);
        }
        delete flame;
    }
}

// If a point cannot be added, the points before it stay in the path and no inner tangents are set.
void Fuse::BuildPath(float factor, const D3DXVECTOR3* extra) {
    m_Path.Clear();
    const D3DXVECTOR3 zero(0, 0, 0);
    if (m_pElement != nullptr) {
        const PtrList* children = m_pElement->GetChildren();
        for (PtrListPos pos = children->GetHeadPosition(); pos != nullptr;) {
            const ObjectTreeNode* child = children->GetNextAs<ObjectTreeNode>(pos);
            if (m_Path.AddPoint(child->pos, zero, zero, 0) < 0) {
                EngineLog().Log(kLogError, "Fuse: no memory for the path of %s\tFAILED",
                                m_pElement->GetName());
                return;
            }
        }
    }
    if (extra != nullptr && m_Path.AddPoint(*extra, zero, zero, 0) < 0) {
        EngineLog().Log(kLogError, "Fuse: no memory for the laid point\tFAILED");
        return;
    }
    const uint32_t count = m_Path.GetPointCount();
    // Written as i + 1 < count because count is unsigned, and count - 1 would wrap on an empty
    // path. With points at x = 0, 1 and 3 and a factor of 0.5, the middle tangent is 1.5.
    for (uint32_t i = 1; i + 1 < count; ++i) {
        const D3DXVECTOR3 tangent =
            (m_Path.GetPoint(i + 1)->position - m_Path.GetPoint(i - 1)->position) * factor;
        m_Path.SetTangentIn(i, tangent);
        m_Path.SetTangentOut(i, tangent);
    }
}

FuseFlame* Fuse::AddFlame(float position, float speed, const D3DXVECTOR3& point) {
    // Refused before the sparks are made, so that a refused flame leaves no effect behind.
    const float length = m_Path.GetLength();
    if (m_Flames->GetCount() >= static_cast<uint32_t>(kMaxFlames) || !(length > 0.0f)) {
        return nullptr;
    }
    // Burned stretches keep their slots after their flames are gone, so the slots can run out
    // while few flames burn.
    FuseStretch* slot = nullptr;
    for (FuseStretch& s : m_Stretches) {
        if (s.used == 0) {
            slot = &s;
            break;
        }
    }
    if (slot == nullptr) {
        return nullptr;
    }
    FuseFlame* flame = new (std::nothrow) FuseFlame;
    if (flame == nullptr || m_Flames->AddTail(flame) == nullptr) {
        EngineLog().Log(kLogError, "Fuse: no memory for a flame\tFAILED");
        delete flame;
        return nullptr;
    }
    flame->position = position;
    // Speed is turned into fractions: 0.5 units per second on a cord 5 units long gives 0.1, or
    // ten seconds from end to end.
    flame->speed = speed / length;
    if (m_pLevel != nullptr && m_pLevel->m_pGame != nullptr) {
        flame->effect = m_pLevel->m_pGame->CreateFuseSparkEffect(point);
    }
    // The stretch starts with no width and grows as the flame moves. UpdateFlame uses this pointer
    // without a null check, which is why a free slot was required above.
    flame->stretch = AddStretch(position, position, flame);
    return flame;
}

FuseStretch* Fuse::AddStretch(float start, float end, FuseFlame* flame) {
    for (FuseStretch& s : m_Stretches) {
        if (s.used == 0) {
            s.start = start;
            s.end = end;
            s.flame = flame;
            s.used = 1;
            return &s;
        }
    }
    return nullptr;
}

// Both ends count as inside here, whereas OnBurnedCord leaves out the upper one.
FuseStretch* Fuse::FindStretchAt(float position) {
    for (FuseStretch& s : m_Stretches) {
        if (s.used != 0 && s.start <= position && position <= s.end) {
            return &s;
        }
    }
    return nullptr;
}

void Fuse::Update(double dt) {
    for (PtrListPos pos = m_Flames->GetHeadPosition(); pos != nullptr;) {
        // The list position moves on before the flame is updated, because the update may delete
        // that flame.
        UpdateFlame(m_Flames->GetNextAs<FuseFlame>(pos), dt);
        MergeStretches();
    }
}

bool Fuse::UpdateFlame(FuseFlame* flame, double dt) {
    if (flame->speed == 0.0f) {
        const ParticleEmitter* emitter = EmitterOf(flame);
        if (emitter == nullptr || emitter->GetLiveCount() == 0) {
            FreeFlame(flame);
            return false;
        }
        return true;
    }
    flame->position += static_cast<float>(flame->speed * dt);
    FuseStretch* stretch = flame->stretch;
    // The end is set to exactly 0 or 1 so that no sliver of cord stays drawn: a flame at 0.97
    // moving 0.05 reaches 1.02, and its stretch ends at 1.0.
    if (flame->position <= 0.0f || flame->position >= 1.0f) {
        // The flame left the cord: its stretch reaches the end it ran off.
        if (flame->position <= 0.0f) {
            stretch->start = 0.0f;
        } else {
            stretch->end = 1.0f;
        }
        StopEmitting(flame);
        return true;
    }
    D3DXVECTOR3 point;
    m_Path.Evaluate(&point, flame->position);
    if (flame->speed > 0.0f) {
        stretch->end = flame->position;
    } else {
        stretch->start = flame->position;
    }
    // The stretch was extended first, so it already reaches into the burned part and the two can
    // merge later. For example, a flame stepping from 0.48 to 0.52 against a stretch 0.50..0.70
    // stops with its own end at 0.52, leaving no gap.
    if (OnBurnedCord(flame->position, stretch)) {
        StopEmitting(flame);
        return true;
    }
    if (ParticleEmitter* emitter = EmitterOf(flame)) {
        emitter->SetPosition(point);
    }
    if (m_pLevel != nullptr) {
        m_pLevel->HeatPoint(m_pElement, point, kFlameHeat);
    }
    return true;
}

void Fuse::FreeFlame(FuseFlame* flame) {
    if (m_pEffects != nullptr && flame->effect != nullptr) {
        m_pEffects->Remove(flame->effect);
    }
    // The slot stays used, so the cord remains burned; clearing its flame is what lets it merge.
    if (flame->stretch != nullptr) {
        flame->stretch->flame = nullptr;
    }
    const PtrListPos pos = m_Flames->Find(flame);
    if (pos != nullptr) {
        m_Flames->RemoveAt(pos);
    }
    delete flame;
}

// The flame's own slot must be skipped: a flame running towards 0 sits exactly on its slot's start
// and would otherwise stop at once.
bool Fuse::OnBurnedCord(float position, const FuseStretch* own) const {
    for (const FuseStretch& s : m_Stretches) {
        if (&s != own && s.used != 0 && s.start <= position && position < s.end) {
            return true;
        }
    }
    return false;
}

void Fuse::MergeStretches() {
    for (FuseStretch& s : m_Stretches) {
        if (s.used == 0 || s.flame != nullptr) {
            continue;
        }
        for (FuseStretch& other : m_Stretches) {
            if (&other == &s || other.used == 0 || other.flame != nullptr || !Overlaps(s, other)) {
                continue;
            }
            // The slot takes the union of both, so that no burned cord is lost, whichever of
            // the two reaches further.
            const float lo = std::min(Lower(s), Lower(other));
            const float hi = std::max(Upper(s), Upper(other));
            // The slot keeps the direction in which its ends were stored.
            if (s.start <= s.end) {
                s.start = lo;
                s.end = hi;
            } else {
                s.start = hi;
                s.end = lo;
            }
            // Resetting the absorbed slot makes it free for AddStretch. For example, 0.2..0.5 and
            // 0.4..0.7 become 0.2..0.7 in one slot.
            other = FuseStretch();
        }
    }
}

void Fuse::Draw() {
    m_nDrawnCount = 0;
    const uint32_t count = m_Path.GetPointCount();
    if (count < 2) {
        return;
    }
    // Two points at the same place give a path without length, so there is nothing to draw.
    if (count == 2) {
        const D3DXVECTOR3& a = m_Path.GetPoint(0)->position;
        const D3DXVECTOR3& b = m_Path.GetPoint(1)->position;
        if (a.x == b.x && a.y == b.y && a.z == b.z) {
            return;
        }
    }
    DrawPieceFrom(0.0f, nullptr);
    for (const FuseStretch& s : m_Stretches) {
        if (s.used == 0) {
            continue;
        }
        // Only a stretch in which no other one starts opens a new piece. With 0.4..0.5 and
        // 0.5..0.6, the first is skipped and the second draws from 0.6, while the piece from 0
        // ends at 0.4.
        bool alone = true;
        for (const FuseStretch& other : m_Stretches) {
            if (&other != &s && other.used != 0 && Overlaps(s, other)) {
                alone = false;
                break;
            }
        }
        if (alone) {
            DrawPieceFrom(Upper(s), &s);
        }
    }
}

void Fuse::DrawPieceFrom(float from, const FuseStretch* own) {
    float to = 1.0f;
    for (const FuseStretch& s : m_Stretches) {
        // Stretches that end at or before the starting point lie behind it and must not shorten
        // the piece.
        if (&s != own && s.used != 0 && Upper(s) > from) {
            to = std::min(to, Lower(s));
        }
    }
    if (!(to > from)) {
        return;
    }
    // The scratch points are overwritten by each piece, so they are drawn before the next one is
    // cut.
    m_Path.TessellateRange(&m_Points, kDrawDensity, from, to);
    DrawPoints();
    ++m_nDrawnCount;
}

void Fuse::DrawPoints() {
    CZORGame* game = m_pLevel != nullptr ? m_pLevel->m_pGame : nullptr;
    Mirn3D* device = game != nullptr ? game->m_pDevice : nullptr;
    const Camera* camera = device != nullptr ? device->GetCamera() : nullptr;
    if (m_pShader == nullptr || camera == nullptr) {
        return;
    }
    const D3DXVECTOR3 eye = camera->GetEye();
    const double* clock = m_pElement != nullptr && m_pElement->GetTree() != nullptr
                              ? m_pElement->GetTree()->GetRoot()->GetClock()
                              : nullptr;
    const double time = clock != nullptr ? *clock : 0.0;
    for (PtrListPos p = m_pShader->GetFirstPassPosition(); p != nullptr;) {
        const ShaderPass* pass = m_pShader->GetNextPass(p);
        m_pShader->ApplyPass(pass, &time);
        m_Points.RenderStrip(device, &eye, kStripWidth, 0xFFFFFFFF);
        m_pShader->RestorePass(pass);
    }
}

bool IsFuzeLayingValid(SplinePath* path) {
    const uint32_t count = path->GetPointCount();
    // The negated comparison refuses a length of exactly 10 and also one that is not a number.
    if (count > kMaxFuzePoints || !(path->GetLength() < kMaxFuzeLength)) {
        return false;
    }
    // With fewer than two points there is no last segment to measure. A final step of 0.06 in both
    // x and y is about 0.085 long and is refused.
    if (count >= 2) {
        const D3DXVECTOR3 last =
            path->GetPoint(count - 1)->position - path->GetPoint(count - 2)->position;
        if (std::sqrt(last.x * last.x + last.y * last.y + last.z * last.z) < kMinLastSegment) {
            return false;
        }
    }
    return true;
}
