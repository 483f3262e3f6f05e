#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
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

    // Answers by the asked type's address, open-addressed: the lookup runs for every part a
    // component search passes, so a walk over all answers learnt would cost more than the cast.
    // A type asked once the table is half full is simply cast each time.
    static constexpr size_t kSlots = 64;
    struct Known {
        const std::type_info* type = nullptr;
        bool is = false;
    };
    static size_t SlotOf(const std::type_info* type) {
        // Type records sit side by side in memory: spread their addresses before taking bits.
        const auto a = static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(type));
        return static_cast<size_t>((a * 0x9E3779B97F4A7C15ull) >> 58);
    }
    mutable std::array<Known, kSlots> known_{};
    mutable size_t knownCount_ = 0;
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
    // Asked by every hook of every component: defined inline in SceneObject.h and Scene.h.
    inline Scene& GetScene() const;
    inline Engine& GetEngine() const;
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
    size_t i = SlotOf(asked);
    for (; known_[i].type; i = (i + 1) & (kSlots - 1)) {
        if (known_[i].type == asked) return known_[i].is;
    }
    const bool is = dynamic_cast<const T*>(&sample) != nullptr;
    if (knownCount_ < kSlots / 2) {
        known_[i] = {asked, is};
        ++knownCount_;
    }
    return is;
}

}  // namespace pd
