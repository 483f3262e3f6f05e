#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

class b2Body;

namespace pd {

class PhysicsWorld;

enum class BodyType { Static, Kinematic, Dynamic };

// A rigid body on its object; the object's position follows it after every step, and a move of
// the object by game code places the body there before the next step. Switched off (disabled,
// or its object inactive) it stays where it is and touches nothing.
class Body : public Component {
public:
    BodyType type = BodyType::Dynamic;
    float gravityScale = 1.f;
    float mass = 0.f;  // 0: from the colliders' density
    float linearDamping = 0.f;
    bool fixedRotation = true;
    bool bullet = false;  // continuous collision for fast small bodies
    Vec2 velocity;        // at creation

    // Before the body exists these read and write the velocity it is made with. A velocity set
    // in a contact handler replaces the solver's bounce.
    Vec2 Velocity() const;
    void SetVelocity(Vec2 v);
    // Kinematic bodies: arrive at the target by the end of the next physics step, pushing what
    // is in the way; without a new target the step after, the body stops. Any distance is
    // covered in one step, swept the whole way (up to 8 units) so nothing along it is passed
    // through. A dynamic body gets the velocity that would take it there; a static
    // body is placed there.
    void MovePosition(Vec2 target);
    Vec2 Position() const;
    // Continuous collision with other moving bodies, switched at once.
    void SetBullet(bool on);
    b2Body* B2() const { return body_; }

    void OnCreated() override;
    void OnDestroyed() override;
    void OnEnabledChanged() override;
    ~Body() override;
    static void Describe(ComponentSchema<Body>& s);

private:
    friend class PhysicsWorld;
    b2Body* body_ = nullptr;
    PhysicsWorld* world_ = nullptr;
    bool hasMoveTarget_ = false;
    Vec2 moveTarget_;
    bool arriving_ = false;       // moving to moveTarget_ in the current step
    bool movedLastStep_ = false;  // its velocity came from a target and must be taken back
    Vec2 lastWritten_;            // the object's position as physics last saw or set it
    Vec2 stepStart_;              // where the current step began, for drawing between steps
    bool stepped_ = false;        // has been through a physics step since it was made
};

}  // namespace pd
