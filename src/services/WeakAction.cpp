/*
 * Runs a stored callable only while its owner component is still attached to a living object of
 * the scene.
 */
#include "services/WeakAction.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"

namespace pd {

WeakAction::WeakAction(Component& owner, std::function<void()> fn)
    : owner_(&owner), scene_(&owner.GetScene()), object_(owner.Object().Id()), fn_(std::move(fn)) {}

bool WeakAction::Alive() const {
    if (!fn_ || !owner_ || !scene_) return false;
    SceneObject* o = scene_->Get(object_);
    if (!o || o->IsDestroyed()) return false;
    // The owner is compared by address and not dereferenced, so a component already removed is not
    // touched.
    for (const auto& c : o->Components()) {
        if (c.get() == owner_) return true;
    }
    return false;
}

bool WeakAction::operator()() const {
    if (!Alive()) return false;
    fn_();
    return true;
}

}  // namespace pd
