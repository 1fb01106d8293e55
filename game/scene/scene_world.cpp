/*
 * Makes and takes down the parts of a scene: two object trees sharing one category list and one
 * effect list, and a script reader bound to this object.
 */
#include "game/scene/scene_world.h"

#include <new>

SceneWorld::SceneWorld(GfxHandler* models, ShaderLibrary* shaders, Mirn3D* device, CProto* log,
                       double* step, const double* clock) {
    // The lists come first because both trees are given plain pointers to them. A failed
    // allocation leaves a null pointer for IsValid to report.
    categories_.reset(new (std::nothrow) NamedEntryList());
    effects_.reset(new (std::nothrow) EffectList());
    live_.reset(new (std::nothrow) ObjectTree(models, shaders, device, log, step, clock,
                                              categories_.get(), effects_.get()));
    templates_.reset(new (std::nothrow) ObjectTree(models, shaders, device, log, step, clock,
                                                   categories_.get(), effects_.get()));
    scripter_.reset(new (std::nothrow) M3DOMScripter(this));
}

SceneWorld::~SceneWorld() {
    // The trees go while the effects and the categories their nodes and tags point at still
    // exist.
    templates_.reset();
    // The order is spelled out because members are destroyed in reverse declaration order, which
    // would delete effects_ before the trees.
    live_.reset();
    effects_.reset();
    scripter_.reset();
    categories_.reset();
}

bool SceneWorld::IsValid() const {
    return categories_ != nullptr && effects_ != nullptr && live_ != nullptr && live_->IsValid() &&
           templates_ != nullptr && templates_->IsValid() && scripter_ != nullptr;
}

ObjectTreeNode* SceneWorld::CloneNode(const ObjectTreeNode* node, ObjectTree* target) const {
    return node != nullptr && target != nullptr ? node->Clone(target, nullptr) : nullptr;
}
