#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

class b2Body;

namespace pd {

enum class BodyType { Static, Kinematic, Dynamic };

// A rigid body on its object; the object's position follows it after every step.
class Body : public Component {
public:
    BodyType type = BodyType::Dynamic;
    float gravityScale = 1.f;
    float mass = 0.f;  // 0: from the colliders' density
    float linearDamping = 0.f;
    bool fixedRotation = true;
    bool bullet = false;  // continuous collision for fast small bodies
    Vec2 velocity;        // at creation

    Vec2 Velocity() const;
    void SetVelocity(Vec2 v);
    // Kinematic bodies: arrive at the target by the end of the next physics step.
    void MovePosition(Vec2 target);
    Vec2 Position() const;
    b2Body* B2() const { return body_; }

    void OnCreated() override;
    void OnDestroyed() override;
    void OnEnabledChanged() override;
    ~Body() override;
    static void Describe(ComponentSchema<Body>& s);

private:
    friend class PhysicsWorld;
    b2Body* body_ = nullptr;
    bool hasMoveTarget_ = false;
    Vec2 moveTarget_;
};

}  // namespace pd
