#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/ObjectId.h"

namespace pd {

class Scene;

// A named object of the scene: transform, tag, activity, children in order, components.
class SceneObject {
public:
    SceneObject(Scene& scene, ObjectId id, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Scene& GetScene() const { return *scene_; }
    ObjectId Id() const { return id_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name);
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool ActiveSelf() const { return active_; }
    // Kept up to date as objects are switched and moved, since every frame asks it of every
    // component.
    bool ActiveInHierarchy() const { return inHierarchy_; }
    void SetActive(bool active);

    // Transform. A world point is the parent's world point plus the local point scaled by the
    // parent's world scale (no rotation in this game).
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Vec3 Position() const { return parent_ ? PositionUnder() : localPosition_; }
    void SetPosition(Vec3 p);
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    Vec3 WorldScale() const { return parent_ ? WorldScaleUnder() : localScale_; }
    // Where to draw the object between two physics steps: fraction 0 is the last step's start,
    // 1 its end. Moved by physics, the object (or a parent) is drawn on the way; moved by game
    // code since the step, it is drawn where it is. Nothing of the game reads this.
    Vec3 DrawnPosition(float fraction) const;
    // Physics notes the last step's motion of a body's object; start == end clears it.
    void SetStepMotion(Vec2 start, Vec2 end) {
        stepStart_ = start;
        stepEnd_ = end;
    }
    // A body launched since the last step (or a child of one) has no motion to draw yet: the
    // frames before its first step show a moment before it was made, so while the clock runs
    // they leave it out; drawn at its start it would stand still for a frame, then jump.
    bool AwaitsFirstStep() const;
    void SetAwaitsFirstStep(bool awaits) { awaitsFirstStep_ = awaits; }

    SceneObject* Parent() const { return parent_; }
    // Keeps the world position, as re-parenting a flying ball must.
    void SetParent(SceneObject* parent);
    const std::vector<SceneObject*>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    SceneObject* Child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    SceneObject* FindChild(std::string_view name) const;  // direct child by name, active or not
    std::string Path() const;                             // "Parent/Child"

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (c->destroyed_) continue;
            if constexpr (std::is_base_of_v<Component, T>) {
                if (c->kinship_) {
                    if (c->kinship_->Is<T>(*c)) return static_cast<T*>(c.get());
                    continue;
                }
            }
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c), nullptr, true);
        return raw;
    }
    // runCreated false: the scene loader runs the created hooks once all fields are set.
    Component* AddComponent(std::unique_ptr<Component> c, const ComponentType* type,
                            bool runCreated = true);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    // Removed at the end of the frame, like a destroyed object.
    void RemoveComponent(Component* c);

    bool IsDestroyed() const { return destroyPending_; }
    // Physics has a body or shape on this object: its moves, and its parents' moves, are
    // news to physics from now on. Other objects move without telling it.
    void NotePhysicsPart();
    bool HasPhysicsBelow() const { return physicsBelow_; }
    bool SurvivesSceneLoad() const { return persistent_; }
    // Whether this object goes with its root across scene loads.
    bool InPersistentTree() const {
        const SceneObject* o = this;
        while (o->parent_) o = o->parent_;
        return o->persistent_;
    }

private:
    friend class Scene;
    void Attach(std::unique_ptr<Component> c, const ComponentType* type, bool runCreated);
    void NotifyActivity();
    void RefreshActivity();
    // The world transform of an object with a parent; a root's is its local one.
    Vec3 PositionUnder() const;
    Vec3 WorldScaleUnder() const;

    Scene* scene_;
    ObjectId id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool active_ = true;
    bool destroyPending_ = false;
    bool inHierarchy_ = true;  // active here and in every parent, and not being destroyed
    bool persistent_ = false;
    bool physicsBelow_ = false;  // here or under it; set for good, and for every parent
    bool awaitsFirstStep_ = false;
    Vec3 localPosition_;
    Vec3 localScale_{1, 1, 1};
    Vec2 stepStart_;
    Vec2 stepEnd_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

inline bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_->ActiveInHierarchy();
}

inline Scene& Component::GetScene() const {
    return object_->GetScene();
}

}  // namespace pd
