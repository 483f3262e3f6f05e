#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/ObjectId.h"

class b2World;
class b2Body;

namespace pd {

class Engine;
class Body;
class Collider;
class PolygonShapes;

// The 2D physics of the scene.
//
// A step: bodies and colliders catch up with what game code did to their objects (moves,
// scale changes, switching off), kinematic move targets become velocities, Box2D steps, moved
// bodies write their positions back, and the contacts that began in the step are delivered.
// Nothing of the game runs inside Box2D: its callbacks only take notes.
//
// Delivery goes contact by contact in Box2D's order (the same every run), first to every
// enabled component of one object, then of the other. A handler may destroy, remove or switch
// off anything: a contact whose side has gone, or was switched off, is not delivered further.
// A collision's point is the middle of the contact points; its relative velocity is the other
// body's velocity minus this one's, as they met.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step; contacts of the step are delivered after it.
    void Step(float dt);
    void SetGravity(Vec2 g);
    Vec2 Gravity() const { return gravity_; }

    b2World& B2() { return *world_; }
    size_t BodyCount() const { return bodies_.size(); }
    size_t ColliderCount() const { return colliders_.size(); }
    // The polygon shapes made so far, for colliders making their fixtures.
    PolygonShapes& Polygons() { return *polygons_; }

private:
    friend class Body;
    friend class Collider;
    class ContactRecorder;

    // A contact that began during b2World::Step, kept until the step is over.
    struct PendingContact {
        Collider* a = nullptr;  // nulled when the collider goes away before delivery
        Collider* b = nullptr;
        uint32_t fixtureA = 0;  // the fixture generations the contact was made with
        uint32_t fixtureB = 0;
        ObjectId objectA;
        ObjectId objectB;
        bool sensor = false;
        Vec2 point;
        Vec2 velocityA;
        Vec2 velocityB;
    };

    void AddBody(Body& body);
    // keepColliders: the object lives on, so its colliders move to bodies of their own.
    void RemoveBody(Body& body, bool keepColliders);
    void SyncBodyState(Body& body);
    // Before its first step, a dynamic body that is switched on and moving is not drawn yet.
    void NoteLaunch(Body& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    // Makes the collider's fixture match its state; force rebuilds it even if nothing changed.
    void SyncCollider(Collider& collider, bool force);
    static bool Unchanged(const Collider& collider);
    void DropFixture(Collider& collider);
    void NoteTouching(Collider& collider);
    void ApplyMass(Body& body);
    // Wakes a moved or reshaped body, or for a static one the bodies it touches or overlaps.
    void Wake(b2Body& body);

    // Returns how many Box2D steps the step takes: more when a kinematic body jumps far.
    int BeforeStep(float dt);
    void AfterStep();
    void Deliver();
    bool StillValid(const PendingContact& c) const;
    // Calls `call(component, contact, other collider)` on each enabled component of one side.
    template <class Call>
    void DeliverToEach(size_t index, bool toA, Call call);
    void DeliverTrigger(size_t index, bool toA);
    void DeliverCollision(size_t index, bool toA);

    Engine& engine_;
    Vec2 gravity_{0, -9.81f};
    std::unique_ptr<b2World> world_;
    std::unique_ptr<ContactRecorder> recorder_;
    std::unique_ptr<PolygonShapes> polygons_;
    // Creation order, so every pass over them is the same from run to run.
    std::vector<Body*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<PendingContact> pending_;
    bool carryingOver_ = false;  // some collider has carriedOver_ entries for this step
    uint64_t settledAt_ = 0;     // the scene's state count when the last step ended
};

void RegisterPhysicsComponents(class ComponentRegistry& registry);

}  // namespace pd
