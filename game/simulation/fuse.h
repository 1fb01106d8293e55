#pragma once

#include <cstdint>

#include "engine/core/ptr_list.h"
#include "engine/render/point_list.h"
#include "engine/render/spline_path.h"
#include "platform/d3dx/d3dx_types.h"

class CZORLevel;
class EffectList;
class ObjectTreeNode;
class Shader;
struct EffectEntry;
struct FuseFlame;

// A stretch of the cord that has burned, as fractions of the path's length. A used slot with a
// flame is still growing; without one it has burned and may merge with its neighbours.
struct FuseStretch {
    float start = 0.0f;
    float end = 0.0f;
    FuseFlame* flame = nullptr;
    uint8_t used = 0;
};

// One flame running along the cord.
struct FuseFlame {
    float position = 0.0f;           // fraction of the path's length
    float speed = 0.0f;              // fractions per second; 0 while the flame dies out
    EffectEntry* effect = nullptr;   // its spark emitter in the effect list
    FuseStretch* stretch = nullptr;  // the slot it extends
};

// The burning cord of one "tmo_fuze" element: its course (a spline through the element's
// children), the stretches that have burned and the flames that burn. Lit at a point it burns
// both ways at a fixed speed; each flame heats the table at its place. The element holds its
// fuse in its fuse field and deletes it with itself. Main thread only.
class Fuse {
public:
    static constexpr int32_t kMaxFlames = 16;
    static constexpr int32_t kStretchSlots = 20;
    // Width of the drawn cord, and the samples of the path handed to its tessellation.
    static constexpr float kStripWidth = 0.03f;
    static constexpr uint32_t kDrawDensity = 32;
    // The heat each burning flame gives off at its place.
    static constexpr float kFlameHeat = 1.0f;

    // The path is built from the element's children (BuildPath with 0.5); the effects are the
    // scene's, through the level's game controller. None of the three is owned.
    Fuse(CZORLevel* level, ObjectTreeNode* element, Shader* shader);
    // Removes the flames' effects from the effect list and frees the flames.
    ~Fuse();
    Fuse(const Fuse&) = delete;
    Fuse& operator=(const Fuse&) = delete;

    // One point per child of the element at its POS, in child order, then extra when given (the
    // cursor of a fuze being laid); the end tangents are zero and both tangents of every inner
    // point become factor x (next point - previous point).
    void BuildPath(float factor, const D3DXVECTOR3* extra);

    // A flame at the fraction, burning at speed length units per second, its sparks made at the
    // world point. Null, and nothing made, when kMaxFlames burn, when no stretch slot is free or
    // when the path has no length.
    FuseFlame* AddFlame(float position, float speed, const D3DXVECTOR3& point);
    // The first free slot with the values, now used; null when all are used.
    FuseStretch* AddStretch(float start, float end, FuseFlame* flame);
    // Each flame in order: a dying one whose sparks are gone is freed; a burning one advances,
    // leaves the cord at an end, stops on burned cord or heats its place; the merge pass follows
    // each flame.
    void Update(double dt);
    // The first used slot with start <= position <= end, or null.
    FuseStretch* FindStretchAt(float position);
    // The unburned pieces as strips of the shader's passes at the scene's time; GetDrawnCount
    // tells how many were drawn.
    void Draw();

    SplinePath& GetPath() { return m_Path; }
    ObjectTreeNode* GetElement() const { return m_pElement; }
    uint32_t GetFlameCount() const { return m_Flames->GetCount(); }
    // The flames (FuseFlame*), in lighting order.
    const PtrList* GetFlames() const { return m_Flames.Get(); }
    FuseStretch* GetStretch(int32_t i) { return &m_Stretches[i]; }
    uint32_t GetDrawnCount() const { return m_nDrawnCount; }
    Shader* GetShader() const { return m_pShader; }
    uint32_t GetSpareWord() const { return m_nSpare; }
    // The held-part drawing swaps the look while the fuze is held.
    void SetShader(Shader* shader) { m_pShader = shader; }
    // The merge pass alone (also run by Update after each flame).
    void MergeStretches();

private:
    // One flame's step; false when the flame was freed.
    bool UpdateFlame(FuseFlame* flame, double dt);
    void FreeFlame(FuseFlame* flame);
    // Whether the position lies in a used slot other than own (start <= position < end).
    bool OnBurnedCord(float position, const FuseStretch* own) const;
    // The piece from the fraction to the next burned stretch (or 1), drawn when not empty.
    void DrawPieceFrom(float from, const FuseStretch* own);
    void DrawPoints();

    PtrListHolder m_Flames{20};  // FuseFlame*, owned
    EffectList* m_pEffects;
    CZORLevel* m_pLevel;
    SplinePath m_Path;
    ObjectTreeNode* m_pElement;
    PointList m_Points;  // scratch polyline for drawing
    Shader* m_pShader;
    FuseStretch m_Stretches[kStretchSlots];
    uint32_t m_nSpare = 0;  // kept as the record knows it; 0 from creation
    uint32_t m_nDrawnCount = 0;
};

// The laying rule of the placement preview: a fuze being laid is valid while its path is
// shorter than 10.0, has at most 16 points and, once it has two, ends in a segment at least 0.1
// long.
bool IsFuzeLayingValid(SplinePath* path);
