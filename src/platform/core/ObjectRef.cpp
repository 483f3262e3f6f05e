/*
 * Makes handles from objects and resolves them again; an object marked for destruction reads as
 * null even while its slot still holds it.
 */
#include "platform/core/ObjectRef.h"

#include "platform/core/Scene.h"

namespace pd {

ObjectRef ObjectRef::To(SceneObject* object) {
    return object ? ObjectRef(&object->GetScene(), object->Id()) : ObjectRef();
}

SceneObject* ObjectRef::Get() const {
    if (!scene_) return nullptr;
    SceneObject* o = scene_->Get(id_);
    return o && !o->IsDestroyed() ? o : nullptr;
}

}  // namespace pd
