#pragma once
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/ObjectId.h"

namespace pd {

// An action without arguments bound to a component, held weakly: an answer from an online
// service can arrive after the component's scene is gone, and must then call nothing.
class WeakAction {
public:
    WeakAction() = default;
    template <class T>
    WeakAction(T& target, void (T::*method)())
        : WeakAction(static_cast<Component&>(target), [t = &target, method] { (t->*method)(); }) {}
    // A plain callable guarded by the life of `owner`.
    WeakAction(Component& owner, std::function<void()> fn);

    bool Empty() const { return !fn_; }
    // Whether the target still lives.
    bool Alive() const;
    // Runs the action if its target still lives; false when it was dropped.
    bool operator()() const;

private:
    Component* owner_ = nullptr;
    Scene* scene_ = nullptr;
    ObjectId object_;
    std::function<void()> fn_;
};

}  // namespace pd
