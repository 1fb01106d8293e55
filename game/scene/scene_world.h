#pragma once

#include <memory>

#include "game/scene/effect_list.h"
#include "game/scene/m3dom_scripter.h"
#include "game/scene/object_tree.h"
#include "game/scene/tag_category.h"

class CProto;
class GfxHandler;
class Mirn3D;
class ShaderLibrary;

// The whole scene: the live tree the player sees, the template tree the elements are cloned
// from, the object-script reader, the tag categories and the particle effects. Both trees share
// the categories, the effects, the log, the clock and the step length.
class SceneWorld {
public:
    SceneWorld(GfxHandler* models, ShaderLibrary* shaders, Mirn3D* device, CProto* log,
               double* step, const double* clock);
    ~SceneWorld();
    SceneWorld(const SceneWorld&) = delete;
    SceneWorld& operator=(const SceneWorld&) = delete;

    // False when a part could not be made; such a world must not be used.
    bool IsValid() const;

    // A copy of the node and its subtree in the target tree, without parent; the caller appends
    // it. Null when memory runs out.
    ObjectTreeNode* CloneNode(const ObjectTreeNode* node, ObjectTree* target) const;

    NamedEntryList* GetTagCategories() const { return categories_.get(); }
    ObjectTree* GetLiveTree() const { return live_.get(); }
    ObjectTree* GetTemplateTree() const { return templates_.get(); }
    M3DOMScripter* GetScripter() const { return scripter_.get(); }
    EffectList* GetEffectList() const { return effects_.get(); }

private:
    std::unique_ptr<NamedEntryList> categories_;
    std::unique_ptr<ObjectTree> live_;
    std::unique_ptr<ObjectTree> templates_;
    std::unique_ptr<M3DOMScripter> scripter_;
    std::unique_ptr<EffectList> effects_;
};
