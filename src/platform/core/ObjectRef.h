#pragma once
#include <memory>

#include "platform/core/ObjectId.h"

namespace pd {

class Scene;
class SceneObject;
struct ObjectDef;

// A scene file's reference: either an object of the scene (by handle, so a reference to an
// object that is gone reads as empty) or a template to copy.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(Scene* scene, ObjectId id) : scene_(scene), id_(id) {}
    explicit ObjectRef(std::shared_ptr<const ObjectDef> tmpl) : template_(std::move(tmpl)) {}
    static ObjectRef To(SceneObject* object);

    SceneObject* Get() const;
    template <class T>
    T* Get() const;
    const std::shared_ptr<const ObjectDef>& Template() const { return template_; }
    bool IsTemplate() const { return template_ != nullptr; }
    ObjectId Id() const { return id_; }
    explicit operator bool() const { return IsTemplate() || Get() != nullptr; }

private:
    Scene* scene_ = nullptr;
    ObjectId id_;
    std::shared_ptr<const ObjectDef> template_;
};

}  // namespace pd

#include "platform/core/SceneObject.h"

namespace pd {
template <class T>
T* ObjectRef::Get() const {
    SceneObject* o = Get();
    return o ? o->GetComponent<T>() : nullptr;
}
}  // namespace pd
