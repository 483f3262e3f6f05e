/*
 * Keeps an object's place in the scene tree: its parent and children, its activity, its transform
 * and its components. Positions and scales are stored relative to the parent and worked out
 * upwards on request, while activity is stored as a result and pushed down to the children when
 * something changes. The scene is told of changes that affect its name index, lookups, component
 * lists or physics.
 */
#include "platform/core/SceneObject.h"

#include <algorithm>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"

namespace pd {

SceneObject::SceneObject(Scene& scene, ObjectId id, std::string name)
    : scene_(&scene), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetName(std::string name) {
    // The old name is kept because the scene's index is told of the rename only after name_ has
    // changed.
    std::string old = std::move(name_);
    name_ = std::move(name);
    scene_->IndexRename(this, old);
}

void SceneObject::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    // The whole subtree is brought up to date before any hook runs, so OnEnabledChanged never sees
    // it half changed.
    RefreshActivity();
    if (active) scene_->ActivityChanged();
    NotifyActivity();
}

void SceneObject::RefreshActivity() {
    const bool was = inHierarchy_;
    // Reads the parent's stored result, so parents must be refreshed before their children.
    inHierarchy_ = active_ && !destroyPending_ && (!parent_ || parent_->inHierarchy_);
    if (inHierarchy_ != was) scene_->LookupsChanged();
    for (SceneObject* child : children_) child->RefreshActivity();
}

void SceneObject::NotifyActivity() {
    for (auto& c : components_) {
        if (!c->destroyed_) c->OnEnabledChanged();
    }
    for (SceneObject* child : children_) child->NotifyActivity();
}

// Needs a parent. With the parent at x 10 and scale 2, a local x of 3 gives 16.
Vec3 SceneObject::PositionUnder() const {
    return parent_->Position() + Mul(parent_->WorldScale(), localPosition_);
}

// Steps back from the current position along the last step's movement of the nearest ancestor, or
// the object itself, that moved. For a step from x 0 to 8 and a fraction of 0.25, back.x is -6, so
// an object at 8 is drawn at 2 and a child at 9 is drawn at 3.
Vec3 SceneObject::DrawnPosition(float fraction) const {
    const Vec3 here = Position();
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (o->stepStart_ == o->stepEnd_) continue;
        // Moved by game code since the step: it stands where it was put.
        if (o->Position().XY() != o->stepEnd_) return here;
        const Vec2 back = (o->stepStart_ - o->stepEnd_) * (1.f - fraction);
        return {here.x + back.x, here.y + back.y, here.z};
    }
    return here;
}

void SceneObject::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    if (physicsBelow_) scene_->StateChanged();
}

void SceneObject::SetLocalScale(Vec3 s) {
    localScale_ = s;
    if (physicsBelow_) scene_->StateChanged();
}

void SceneObject::NotePhysicsPart() {
    // May stop at the first marked object, since marking always carries on up to the root;
    // SetParent keeps this true by marking the new parents.
    for (SceneObject* o = this; o && !o->physicsBelow_; o = o->parent_) o->physicsBelow_ = true;
}

bool SceneObject::AwaitsFirstStep() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (o->awaitsFirstStep_) return true;
    }
    return false;
}

void SceneObject::SetPosition(Vec3 p) {
    if (physicsBelow_) scene_->StateChanged();
    if (!parent_) {
        localPosition_ = p;
        return;
    }
    // The reverse of PositionUnder: world x 16 under a parent at 10 with scale 2 gives 3.
    localPosition_ = Div(p - parent_->Position(), parent_->WorldScale());
}

Vec3 SceneObject::WorldScaleUnder() const {
    return Mul(parent_->WorldScale(), localScale_);
}

void SceneObject::SetParent(SceneObject* parent) {
    if (parent == parent_ || parent == this) return;
    for (SceneObject* p = parent; p; p = p->parent_) {
        if (p == this) return;  // no cycles
    }
    // Read before the link changes, as both answers depend on the old parent.
    const Vec3 world = Position();
    const bool wasActive = ActiveInHierarchy();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    scene_->LookupsChanged();  // what hangs below an object counts as a lookup
    if (physicsBelow_ && parent_) parent_->NotePhysicsPart();
    RefreshActivity();
    // Keeps the world position under the new parent. The local scale is untouched, so the world
    // scale may change.
    SetPosition(world);
    if (wasActive != ActiveInHierarchy()) {
        scene_->ActivityChanged();
        NotifyActivity();
    }
}

SceneObject* SceneObject::FindChild(std::string_view name) const {
    for (SceneObject* c : children_) {
        if (c->name_ == name) return c;
    }
    return nullptr;
}

std::string SceneObject::Path() const {
    return parent_ ? parent_->Path() + "/" + name_ : name_;
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> c, const ComponentType* type,
                                     bool runCreated) {
    Component* raw = c.get();
    Attach(std::move(c), type, runCreated);
    return raw;
}

void SceneObject::Attach(std::unique_ptr<Component> c, const ComponentType* type, bool runCreated) {
    c->object_ = this;
    Component& made = *c;  // typeid of a plain reference: no side effect for clang to warn of
    // Without a given type, it is looked up by the object's runtime class; if none is found,
    // kinship_ is null too.
    c->type_ = type ? type : scene_->GetEngine().Registry().Find(typeid(made));
    c->kinship_ = c->type_ ? &c->type_->kinship : nullptr;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // Comes last, so the scene receives a component that already has its owner and type.
    scene_->OnComponentAdded(raw, runCreated);
}

void SceneObject::RemoveComponent(Component* c) {
    if (!c || c->destroyed_) return;
    // Set before the hook, so a second removal from inside OnDestroyed returns at once. The
    // component stays in components_ for now, which is why NotifyActivity tests this flag.
    c->destroyed_ = true;
    c->OnDestroyed();
    scene_->OnComponentAdded(nullptr, false);  // marks the component lists for a sweep
}

}  // namespace pd
