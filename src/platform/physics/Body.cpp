/*
 * Gives game code the same calls whether or not the Box2D body exists yet. Without one, they work
 * on the velocity field and the object's position; with one, they reach Box2D. The lifecycle hooks
 * pass creation, removal and enabling on to PhysicsWorld.
 */
#include "platform/physics/Body.h"

#include <box2d/box2d.h>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"

namespace pd {

Vec2 Body::Velocity() const {
    if (!body_) return velocity;
    const b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void Body::SetVelocity(Vec2 v) {
    // Written even when the body exists, but Velocity then reads the solver's value, so the two
    // can differ.
    velocity = v;
    if (!body_) return;
    body_->SetLinearVelocity({v.x, v.y});
    if (!stepped_) world_->NoteLaunch(*this);
}

void Body::MovePosition(Vec2 target) {
    // A step would not carry such a body to a target, so the object is placed at once and keeps
    // its z.
    if (!body_ || type == BodyType::Static || !body_->IsEnabled()) {
        const Vec3 p = Object().Position();
        Object().SetPosition({target.x, target.y, p.z});
        return;
    }
    // Only the latest target is kept: a second call before the step replaces the first.
    hasMoveTarget_ = true;
    moveTarget_ = target;
}

Vec2 Body::Position() const {
    if (!body_) return Object().Position().XY();
    const b2Vec2 p = body_->GetPosition();
    return {p.x, p.y};
}

void Body::SetBullet(bool on) {
    bullet = on;
    if (body_) body_->SetBullet(on);
}

void Body::OnCreated() {
    GetEngine().Physics().AddBody(*this);
}

void Body::OnDestroyed() {
    // The flag is true when only the component goes and its object lives on.
    if (world_) world_->RemoveBody(*this, !Object().IsDestroyed());
}

void Body::OnEnabledChanged() {
    if (world_) world_->SyncBodyState(*this);
}

Body::~Body() {
    // The scene's teardown runs no hooks: the body still has to leave the world.
    if (world_) world_->RemoveBody(*this, false);
}

void Body::Describe(ComponentSchema<Body>& s) {
    s.Enum("type", &Body::type,
           {{"static", BodyType::Static},
            {"kinematic", BodyType::Kinematic},
            {"dynamic", BodyType::Dynamic}})
        .Field("gravityScale", &Body::gravityScale)
        .Field("mass", &Body::mass)
        .Field("linearDamping", &Body::linearDamping)
        .Field("fixedRotation", &Body::fixedRotation)
        .Field("bullet", &Body::bullet)
        .Field("velocity", &Body::velocity);
}

}  // namespace pd
