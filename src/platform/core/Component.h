#pragma once
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/JsonFwd.h"
#include "platform/core/Math.h"
#include "platform/time/Routine.h"

namespace pd {

class SceneObject;
class Scene;
class Engine;
class Log;
class Collider;
struct ComponentType;
struct GameTime;

// What a collision-enter handler learns of the contact.
struct Collision {
    SceneObject* other = nullptr;
    Collider* otherCollider = nullptr;
    Vec2 point;
    Vec2 relativeVelocity;
};

// What one registered component type also is, learnt once per asked-for type: a lookup of a
// component by type then compares addresses instead of walking the class hierarchy each time.
class TypeKinship {
public:
    // `sample` is a component of the type this describes.
    template <class T>
    bool Is(const class Component& sample) const;

private:
    template <class T>
    bool IsDerived(const class Component& sample) const;

    mutable std::vector<std::pair<const std::type_info*, bool>> known_;
};

// Behaviour attached to a scene object. The engine calls the hooks; a component reaches the
// engine only through its object and scene.
class Component {
public:
    virtual ~Component();
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return *object_; }
    Scene& GetScene() const;
    Engine& GetEngine() const;
    Log& GetLog() const;
    const GameTime& Time() const;

    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    void SetEnabledQuiet(bool enabled) { enabled_ = enabled; }  // while being made, no hook
    // Asked of every component every frame and step: defined inline in SceneObject.h.
    inline bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started_; }

    const std::string& TypeName() const;
    const ComponentType* Type() const { return type_; }

    // Hooks.
    virtual void OnCreated() {}    // right when the object is made, before any start of its scene
    virtual void Start() {}        // before its first frame
    virtual void Update() {}       // every frame while enabled on an active object
    virtual void FixedUpdate() {}  // every physics step, same condition
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnDestroyed() {}
    virtual void OnEnabledChanged() {}  // the enabled flag or the object's activity changed
    // Adds what this component shows (sprite, colour, text) to an object's state dump.
    virtual void DumpState(Json& /*object*/) const {}

    // Delayed calls by method, on game time. Each call is its own.
    template <class T>
    void Invoke(void (T::*method)(), float delay) {
        InvokeImpl([this, method] { (static_cast<T*>(this)->*method)(); }, delay, -1.f);
    }
    template <class T>
    void InvokeRepeating(void (T::*method)(), float delay, float interval) {
        InvokeImpl([this, method] { (static_cast<T*>(this)->*method)(); }, delay, interval);
    }
    void CancelInvokes();
    bool IsInvoking() const;
    // Timed routines die with the component.
    void StartRoutine(Routine routine);
    void StopRoutines();

private:
    friend class SceneObject;
    friend class Scene;
    void InvokeImpl(std::function<void()> fn, float delay, float interval);

    SceneObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    const TypeKinship* kinship_ = nullptr;  // of type_; none for a type never registered
    bool enabled_ = true;
    bool started_ = false;
    bool destroyed_ = false;
};

template <class T>
bool TypeKinship::Is(const Component& sample) const {
    // Every component is a Component (and whatever it derives from): no cast to ask.
    if constexpr (std::is_base_of_v<T, Component>) {
        return true;
    } else {
        return IsDerived<T>(sample);
    }
}

template <class T>
bool TypeKinship::IsDerived(const Component& sample) const {
    const std::type_info* asked = &typeid(T);
    for (const auto& [type, is] : known_) {
        if (type == asked) return is;
    }
    const bool is = dynamic_cast<const T*>(&sample) != nullptr;
    known_.emplace_back(asked, is);
    return is;
}

}  // namespace pd
