#include "platform/physics/PhysicsWorld.h"

#include "platform/core/ComponentRegistry.h"

namespace pd {

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine) {}
PhysicsWorld::~PhysicsWorld() = default;
void PhysicsWorld::Step(float) {}
void RegisterPhysicsComponents(ComponentRegistry&) {}

}  // namespace pd
