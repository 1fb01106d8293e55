#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/ptr_list.h"
#include "engine/render/shadow_volume.h"
#include "platform/d3dx/d3dx_types.h"

class ClipPlaneSet;
class GfxEntry;
class GfxHandler;
class Mirn3D;
class Model;
class NamedEntryList;
class Object3D;
class ObjectTreeNode;
class Shader;
class ShaderLibrary;
struct TagCategory;

inline constexpr size_t kObjectNameSize = 80;  // 79 characters and the NUL
inline constexpr size_t kTagNameSize = 16;     // 15 characters and the NUL
// Distance that means "no match" in every tag search.
inline constexpr float kNoTagDistance = 99999.0f;
// 2 pi as the f32 value the angles are reduced by.
inline constexpr float kTwoPi = 6.2831855f;
// An overlap class that never overlaps anything.
inline constexpr float kNeverOverlaps = 4.0f;

// The defaults that the script writers leave out.
inline bool IsZeroVector(const D3DXVECTOR3& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
inline bool IsUnitVector(const D3DXVECTOR3& v) {
    return v.x == 1.0f && v.y == 1.0f && v.z == 1.0f;
}

// Copies at most size - 1 characters of text (which need not be terminated within them) and
// terminates the copy. A null text gives the empty name.
void CopyBoundedName(char* out, size_t size, const char* text);

// What a snap point's attachment slot holds; the simulation binds these to tags.
enum class TagAttachmentKind : uint8_t {
    kNone = 0,
    kEffect,      // an EffectEntry of the scene's effect list
    kCone,        // an EmitterCone
    kWindPair,    // a pair of wind cones
    kConnection,  // a connection record
    kPlugNode,    // an ObjectTreeNode plugged into the snap point
    kCloth,       // a flag cloth
};

// One attachment slot: a pointer and what it points at, so that a reader never takes one thing
// for another.
struct TagAttachment {
    TagAttachmentKind kind = TagAttachmentKind::kNone;
    void* pointer = nullptr;

    void Set(TagAttachmentKind k, void* p) {
        kind = p != nullptr ? k : TagAttachmentKind::kNone;
        pointer = p;
    }
    void Clear() { Set(TagAttachmentKind::kNone, nullptr); }
    bool IsEmpty() const { return pointer == nullptr; }
    // The pointer when the slot holds that kind, else null.
    template <class T>
    T* As(TagAttachmentKind k) const {
        return kind == k ? static_cast<T*>(pointer) : nullptr;
    }
};

// One snap point of an object, built from a tag record of its model.
struct Tag {
    int32_t index = 0;          // position in the owner's sorted array
    int32_t modelTagIndex = 0;  // tag record of the model
    char name[kTagNameSize] = {};
    Object3D* owner = nullptr;
    TagAttachment first;
    TagAttachment second;
    D3DXVECTOR3 worldPosition{0, 0, 0};
    D3DXVECTOR3 worldDirection{0, 0, 0};  // the tag's z axis in world space, not normalised
    Tag* partner = nullptr;               // links are always set on both tags
    float value = 0.0f;  // heat, steam pressure, electric value, wind strength or light level
    const TagCategory* category = nullptr;
    uint32_t reserved = 0;
    uint32_t lock = 0;  // 1 on a linked connection tag of a locked element
    // The link block's value for a connection tag, held from a restore until the connections
    // are made; every initialisation of elements sets it back to 0 (the lock word stays).
    float linkValue = 0.0f;
    uint32_t cut = 0;  // both ends of a power cable cut by the scissors
};

// The measure of every snap and link decision: the distance of the two world positions, or
// kNoTagDistance when either tag lacks a category or has a partner, when the categories differ,
// or when a category of value 0 finds the tags not facing each other (dot product above -0.9).
float TagDistance(const Tag& a, const Tag& b);
// Links two tags both ways.
void LinkTags(Tag& a, Tag& b);

// A drawable thing attached to a node of the object tree: a model or a camera-facing billboard,
// with an optional shader, its place relative to its node, a render layer, animation frames,
// shadow settings and the snap points of its model.
class Object3D {
public:
    Object3D(Mirn3D* device, ObjectTreeNode* owner);
    // Unlinks every partner first, so that no tag elsewhere keeps pointing here.
    ~Object3D();
    Object3D(const Object3D&) = delete;
    Object3D& operator=(const Object3D&) = delete;

    void SetName(const char* name) { CopyBoundedName(name_, sizeof(name_), name); }
    const char* GetName() const { return name_; }

    // The model and its graphics entry (either may be null; the entry identifies the model in
    // the graphics handler, the model is what is drawn and tested). Tags are not touched.
    void SetModel(GfxEntry* entry, Model* model) {
        modelEntry_ = entry;
        model_ = model;
    }
    GfxEntry* GetModelEntry() const { return modelEntry_; }
    Model* GetModel() const { return model_; }
    void MakeBillboard(float halfWidth, float halfHeight);

    // A library shader, shared, not copied; a private copy the object held is deleted.
    void SetShader(Shader* shader);
    Shader* GetShader() const { return shader_; }
    bool HasPrivateShader() const { return privateShader_ != 0; }
    // Gives the object its own copy of its shader (an earlier copy is deleted), to be changed
    // for this object alone; null, and nothing changed, when memory runs out.
    Shader* MakePrivateShader();

    // Creates the shadow volume of a model object and rebuilds the tags from the model (links of
    // the old tags are taken apart first); returns their number: 0 for a billboard or an object
    // without model, and when memory runs out.
    int32_t BuildTags(const NamedEntryList* categories);
    // A new object with every field of this one and the given owner; tags built new (no links),
    // shadow flagged for rebuilding. Null when memory runs out.
    Object3D* Clone(ObjectTreeNode* owner, const NamedEntryList* categories) const;

    void UpdateWorldMatrix();
    void UpdateTags();

    int32_t GetTagCount() const { return tagCount_; }
    // The i-th tag; null when i is out of range.
    Tag* GetTag(int32_t i) const;
    void SetFrame(int32_t n);
    // The tag with the smallest tag distance to the reference (strictly smaller wins), or null
    // and kNoTagDistance.
    float FindNearestTag(Tag** out, const Tag* reference) const;
    void UnlinkTags();

    // The model's frame-0 bounds moved by the absolute position; nothing without a model.
    void GetBoundingBox(D3DXVECTOR3* minimum, D3DXVECTOR3* maximum) const;
    // The model's pick test under the world matrix; 0 for billboards and without a model.
    int32_t RayHit(const D3DXVECTOR3* origin, const D3DXVECTOR3* direction) const;
    // 1 when a collision shape under the world matrix lies inside the volume.
    int32_t HitTestModel(const ClipPlaneSet* volume) const;

    // Drawing (game/scene/object_drawing.cpp), through the device object given at construction:
    // its world matrix stack and render states end as they began, and a failing draw or shader
    // pass does not stop the rest. The time (seconds) drives the shader's animated states.
    //
    // The object as the scene shows it; always 1. A model object gets its world matrix, no depth
    // test while depthTest is 0, lighting off without a shader or else each shader pass in
    // order, and frame a, or frames a and b blended, with clockwise faces culled while mirrored
    // (a negative absolute x scale or own y scale). A billboard is drawn only with a shader, at
    // the absolute position facing the device's camera, without depth writes and with clockwise
    // faces culled for a negative width. An object whose model did not load draws nothing.
    int32_t RenderFull(double time);
    // RenderFull with the shader's passes in place of the object's own shader (the placement
    // looks and symbols of the game): 1 when drawn; 0 and nothing sent for a null shader and an
    // object without loaded model.
    int32_t RenderWithShader(Shader* shader, double time);
    // The short form for the game's own views: the shader's passes only, frame 0 when the blend
    // is exactly 0 and frames a and b blended otherwise. 1 when drawn; 0 and nothing sent for an
    // inactive object, a billboard, and an object without shader or loaded model.
    int32_t Render(double time);

    // Appends the object's block of an object script ("3DO name" with POSREL, ROT, SCAL and ID
    // when they differ from their defaults, or always with allFields; ID only when set). False
    // when memory runs out.
    bool Write(char*& text, uint32_t depth, bool allFields = false) const;

    Mirn3D* GetDevice() const { return device_; }
    ObjectTreeNode* GetOwner() const { return owner_; }
    void SetOwner(ObjectTreeNode* owner) { owner_ = owner; }
    const D3DXMATRIX& GetWorldMatrix() const { return world_; }
    ShadowVolume* GetShadowVolume() { return &shadowVolume_; }

    // Script and run-time fields (names as in the object scripts).
    int32_t id = -1;
    int32_t billboard = 0;
    uint32_t renderLayer = 0;
    D3DXVECTOR3 absolutePosition{0, 0, 0};  // set by the node each step
    D3DXVECTOR3 posRel{0, 0, 0};            // offset from the node, times the node's SCAL
    D3DXVECTOR3 rotationUsed{0, 0, 0};      // node's ROT + own ROT
    D3DXVECTOR3 rot{0, 0, 0};
    D3DXVECTOR3 absoluteScale{1, 1, 1};  // the node's SCAL
    D3DXVECTOR3 scal{1, 1, 1};
    int32_t active = 1;
    uint8_t dynamicShadow = 0;
    int32_t shadowDirty = 1;
    int32_t castsShadow = 1;
    float shadowLength = 0.075f;
    float billboardWidth = 0.0f;  // half extents; a negative width mirrors
    float billboardHeight = 0.0f;
    float frameBlend = 0.0f;
    int32_t frameA = 0;
    int32_t frameB = 0;
    int32_t pickable = 1;
    float value = 0.0f;  // overlap class
    int32_t depthTest = 1;

private:
    void FreeTags();

    Mirn3D* device_;
    char name_[kObjectNameSize] = {};
    GfxEntry* modelEntry_ = nullptr;
    Model* model_ = nullptr;
    D3DXMATRIX world_;
    Shader* shader_ = nullptr;
    int32_t privateShader_ = 0;
    ShadowVolume shadowVolume_;
    int32_t tagCount_ = 0;
    std::unique_ptr<Tag[]> tags_;
    ObjectTreeNode* owner_;
};

// Every object of one object tree: rebuilds their world matrices and tags, picks, tests for
// overlap, and draws them by render layer with their shadows. Owns the objects in its list.
class Object3DManager {
public:
    Object3DManager(GfxHandler* models, ShaderLibrary* shaders, Mirn3D* device,
                    const NamedEntryList* categories);
    ~Object3DManager();
    Object3DManager(const Object3DManager&) = delete;
    Object3DManager& operator=(const Object3DManager&) = delete;

    // Takes the object into the list (at the end); false, object not taken, when memory runs
    // out.
    bool Add(Object3D* object);
    // Removes and deletes the object when it is in the list; otherwise nothing.
    void Delete(Object3D* object);
    void DeleteAll();
    bool Contains(const Object3D* object) const;

    Object3D* FindById(int32_t id) const;
    Object3D* FindByName(const char* name) const;
    void ResetIds();
    // World matrix and tags of every active object, in list order.
    void UpdateAll();
    void InvalidateShadows(int32_t flag);
    // Puts the object once at the head of the list, so that it is drawn first in its layer.
    void MoveToFront(Object3D* object);

    // Of the active, pickable, non-billboard objects hit by the ray, the one with the smallest
    // absolute z (the first of equal ones); null when none is hit.
    Object3D* Pick(const D3DXVECTOR3* origin, const D3DXVECTOR3* direction) const;
    // 1 when the models of both objects overlap; 0 when either has no model or its VALUE is the
    // excluded class or kNeverOverlaps.
    static int32_t Intersects(const Object3D* a, const Object3D* b, float excludedClass);

    // Drawing (game/scene/object_drawing.cpp), through the manager's device object.
    // Every active object of the layer, in list order, each adding 1 to drawnCount (the caller
    // resets it). Layer 0 then draws each layer in use from 1 up to 9 the same way; layers of 10
    // and more are drawn only when asked for by number.
    void Render(double time, uint32_t layer);
    // Counts the shadow volumes of the active, shadow-casting model objects into the stencil
    // buffer (faces towards the light up, away from it down, both wrapping), leaving colour and
    // depth alone; the caller then darkens every pixel whose count is 1 or more. Each volume is
    // drawn twice, the front faces culled and then the back ones, or once with culling off where
    // the device's stencil caps offer two-sided stencil (set up around the volumes, culling
    // counter-clockwise and the mode off again after them). A volume flagged
    // dirty is first rebuilt along the fixed light (0.4, -0.5, 1.0) turned into the model's
    // space, times -shadowLength; shadowCount tells how many were. Nothing at all happens without
    // a D24S8 depth-stencil buffer. Ends with WORLD from the stack's top, Gouraud shading, depth
    // writes on, stencil and blending off.
    void RenderShadowPass();
    // The states of that pass, for other shadows counted into the same buffer: no depth writes,
    // stencil on (always, reference 1, all masks, fail and depth-fail keep; the pass operation
    // is the caller's), flat shading, blending zero and one (or, where the device's caps say it
    // honours the colour write mask, colour writes off and blending off, the factors set all
    // the same). Ending them sets WORLD from the stack's top, Gouraud shading, depth writes on,
    // stencil and blending off, colour writes on again. Nothing without a device.
    static void BeginShadowStates(Mirn3D* device);
    static void EndShadowStates(Mirn3D* device);

    const PtrList* GetList() const { return m_objects.Get(); }
    uint32_t GetCount() const { return m_objects->GetCount(); }
    GfxHandler* GetModelHandler() const { return m_pModels; }
    ShaderLibrary* GetShaderLibrary() const { return m_pShaders; }
    Mirn3D* GetDevice() const { return m_pDevice; }
    const NamedEntryList* GetTagCategories() const { return m_pCategories; }

    uint32_t drawnCount = 0;
    uint32_t shadowCount = 0;

private:
    PtrListHolder m_objects{100};
    GfxHandler* m_pModels;
    ShaderLibrary* m_pShaders;
    Mirn3D* m_pDevice;
    const NamedEntryList* m_pCategories;
};
