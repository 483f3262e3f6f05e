#pragma once
#include "platform/core/Math.h"

namespace pd {

class Engine;

// The 2D physics of the scene.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step; contacts of the step are delivered after it.
    void Step(float dt);
    void SetGravity(Vec2 g) { gravity_ = g; }
    Vec2 Gravity() const { return gravity_; }

private:
    Engine& engine_;
    Vec2 gravity_{0, -9.81f};
};

void RegisterPhysicsComponents(class ComponentRegistry& registry);

}  // namespace pd
