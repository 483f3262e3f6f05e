#include "platform/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Body.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PolygonShapes.h"

namespace pd {

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Box2D clamps a step's travel to b2_maxTranslation, and a body that jumps farther than its
// own size between two looks passes through what lies between. A move target farther than this
// splits the step into Box2D steps short enough to sweep the whole way; only beyond
// kMaxSubsteps of them is the body placed closer first.
constexpr float kMaxReach = 0.5f * b2_maxTranslation;
constexpr int kMaxSubsteps = 8;

b2BodyType ToB2(BodyType t) {
    switch (t) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Dynamic:
            break;
    }
    return b2_dynamicBody;
}

Vec2 FromB2(b2Vec2 v) {
    return {v.x, v.y};
}

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

// Runs inside b2World::Step, where Box2D is locked: it only writes down what began.
class PhysicsWorld::ContactRecorder : public b2ContactListener {
public:
    explicit ContactRecorder(std::vector<PendingContact>& out) : out_(out) {}

    void BeginContact(b2Contact* contact) override {
        b2Fixture* fa = contact->GetFixtureA();
        b2Fixture* fb = contact->GetFixtureB();
        auto* a = reinterpret_cast<Collider*>(fa->GetUserData().pointer);
        auto* b = reinterpret_cast<Collider*>(fb->GetUserData().pointer);
        if (!a || !b) return;
        const bool carriedA = CarriedOver(*a, *b);
        const bool carriedB = CarriedOver(*b, *a);
        if (carriedA || carriedB) return;
        PendingContact c;
        c.a = a;
        c.b = b;
        c.fixtureA = a->fixtureGen_;
        c.fixtureB = b->fixtureGen_;
        c.objectA = a->Object().Id();
        c.objectB = b->Object().Id();
        c.sensor = fa->IsSensor() || fb->IsSensor();
        c.velocityA = FromB2(fa->GetBody()->GetLinearVelocity());
        c.velocityB = FromB2(fb->GetBody()->GetLinearVelocity());
        if (!c.sensor) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            const int n = contact->GetManifold()->pointCount;
            b2Vec2 sum(0, 0);
            for (int i = 0; i < n; ++i) sum += wm.points[i];
            if (n > 0) c.point = FromB2((1.f / static_cast<float>(n)) * sum);
        }
        out_.push_back(c);
    }

private:
    static bool CarriedOver(Collider& self, const Collider& other) {
        auto& list = self.carriedOver_;
        auto it = std::find(list.begin(), list.end(), &other);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }

    std::vector<PendingContact>& out_;
};

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine),
      world_(std::make_unique<b2World>(b2Vec2(gravity_.x, gravity_.y))),
      recorder_(std::make_unique<ContactRecorder>(pending_)),
      polygons_(std::make_unique<PolygonShapes>()) {
    world_->SetContactListener(recorder_.get());
}

PhysicsWorld::~PhysicsWorld() {
    // Normally the scene is gone first; anything still here must not reach a dead world.
    for (Body* b : bodies_) {
        b->body_ = nullptr;
        b->world_ = nullptr;
    }
    for (Collider* c : colliders_) {
        c->fixture_ = nullptr;
        c->ownBody_ = nullptr;
        c->world_ = nullptr;
    }
    world_->SetContactListener(nullptr);
}

void PhysicsWorld::SetGravity(Vec2 g) {
    gravity_ = g;
    world_->SetGravity({g.x, g.y});
    for (b2Body* b = world_->GetBodyList(); b; b = b->GetNext()) {
        if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
    }
}

// --- bodies ---

void PhysicsWorld::AddBody(Body& body) {
    if (body.world_) return;
    SceneObject& object = body.Object();
    Vec2 pos = object.Position().XY();
    if (!Finite(pos)) {
        engine_.GetLog().Error(object.Path() + ": Body: the position is not a number; made at 0");
        pos = {};
    }
    b2BodyDef def;
    def.type = ToB2(body.type);
    def.position = {pos.x, pos.y};
    def.linearVelocity = {body.velocity.x, body.velocity.y};
    def.gravityScale = body.gravityScale;
    def.linearDamping = std::max(0.f, body.linearDamping);
    def.fixedRotation = body.fixedRotation;
    def.bullet = body.bullet;
    // Resting bodies sleep (a pile of lost balls costs nothing); a move by game code, a new
    // velocity or shape, or a static collider moving next to one wakes it.
    def.allowSleep = true;
    def.enabled = body.IsActiveAndEnabled();
    def.userData.pointer = reinterpret_cast<uintptr_t>(&body);
    body.body_ = world_->CreateBody(&def);
    body.world_ = this;
    object.NotePhysicsPart();
    body.lastWritten_ = pos;
    bodies_.push_back(&body);
    NoteLaunch(body);

    // Colliders made before the body move onto it.
    if (object.GetComponent<Body>() != &body) return;
    const auto& components = object.Components();
    for (size_t i = 0; i < components.size(); ++i) {
        auto* c = dynamic_cast<Collider*>(components[i].get());
        if (!c || !c->world_) continue;
        c->attached_ = &body;
        SyncCollider(*c, true);
    }
    ApplyMass(body);
}

void PhysicsWorld::RemoveBody(Body& body, bool keepColliders) {
    if (!body.world_) return;
    // Destroying the b2Body takes its fixtures along: the colliders on it let go first.
    std::vector<Collider*> detached;
    for (Collider* c : colliders_) {
        if (c->attached_ != &body) continue;
        c->fixture_ = nullptr;
        c->built_ = false;
        c->attached_ = nullptr;
        ++c->fixtureGen_;
        detached.push_back(c);
    }
    world_->DestroyBody(body.body_);
    body.Object().SetAwaitsFirstStep(false);
    body.body_ = nullptr;
    body.world_ = nullptr;
    std::erase(bodies_, &body);
    if (!keepColliders) return;
    for (Collider* c : detached) {
        c->attached_ = c->Object().GetComponent<Body>();
        SyncCollider(*c, true);
    }
}

void PhysicsWorld::SyncBodyState(Body& body) {
    if (!body.body_) return;
    const bool on = body.IsActiveAndEnabled();
    if (body.body_->IsEnabled() == on) return;
    if (on) {
        // It may have been moved while switched off; its proxies are made where it is now.
        const Vec2 pos = body.Object().Position().XY();
        if (Finite(pos)) body.body_->SetTransform({pos.x, pos.y}, 0.f);
        body.lastWritten_ = pos;
    }
    body.body_->SetEnabled(on);
    if (on) Wake(*body.body_);
    if (!body.stepped_) NoteLaunch(body);
}

void PhysicsWorld::NoteLaunch(Body& body) {
    const b2Vec2 v = body.body_->GetLinearVelocity();
    body.Object().SetAwaitsFirstStep(body.type == BodyType::Dynamic && body.body_->IsEnabled() &&
                                     (v.x != 0 || v.y != 0));
}

void PhysicsWorld::Wake(b2Body& body) {
    if (body.GetType() != b2_staticBody) {
        body.SetAwake(true);
        return;
    }
    if (!body.IsEnabled()) return;
    // Box2D keeps a sleeping body asleep when a static shape moves into it or away from under
    // it: wake what it touched and what it overlaps now.
    for (b2ContactEdge* e = body.GetContactList(); e; e = e->next) e->other->SetAwake(true);
    struct Waker : b2QueryCallback {
        bool ReportFixture(b2Fixture* f) override {
            if (f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
            return true;
        }
    } waker;
    for (b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext()) {
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            world_->QueryAABB(&waker, f->GetAABB(i));
        }
    }
}

void PhysicsWorld::ApplyMass(Body& body) {
    if (!body.body_ || body.type != BodyType::Dynamic || !(body.mass > 0)) return;
    b2MassData md;
    md.mass = body.mass;
    md.center = {0, 0};
    md.I = 0;
    body.body_->SetMassData(&md);
}

// --- colliders ---

void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.world_) return;
    collider.world_ = this;
    collider.Object().NotePhysicsPart();
    collider.attached_ = collider.Object().GetComponent<Body>();
    colliders_.push_back(&collider);
    SyncCollider(collider, true);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (!collider.world_) return;
    Body* body = collider.attached_;
    DropFixture(collider);
    if (collider.ownBody_) world_->DestroyBody(collider.ownBody_);
    collider.ownBody_ = nullptr;
    collider.attached_ = nullptr;
    collider.world_ = nullptr;
    std::erase(colliders_, &collider);
    for (PendingContact& c : pending_) {
        if (c.a == &collider) c.a = nullptr;
        if (c.b == &collider) c.b = nullptr;
    }
    if (carryingOver_) {
        for (Collider* other : colliders_) std::erase(other->carriedOver_, &collider);
    }
    if (body) ApplyMass(*body);
}

void PhysicsWorld::DropFixture(Collider& collider) {
    if (!collider.fixture_) return;
    collider.fixture_->GetBody()->DestroyFixture(collider.fixture_);
    collider.fixture_ = nullptr;
    ++collider.fixtureGen_;
}

void PhysicsWorld::SyncCollider(Collider& collider, bool force) {
    Body* body = collider.attached_;
    // A Body not made yet (its created hook comes later) takes the collider on when it is.
    const bool on = collider.IsActiveAndEnabled() && (!body || body->body_);
    if (!force && on == collider.built_ && !on) return;
    const Vec3 scale = collider.Object().WorldScale();
    if (!force && on == collider.built_ && scale == collider.builtScale_) {
        if (!body && collider.ownBody_) {
            const Vec2 pos = collider.Object().Position().XY();
            if (pos != collider.lastWritten_ && Finite(pos)) {
                collider.ownBody_->SetTransform({pos.x, pos.y}, 0.f);
                collider.lastWritten_ = pos;
                Wake(*collider.ownBody_);
            }
        }
        return;
    }
    // Remade while it stays on (a new scale): what it touches now is no new entry.
    if (on && collider.built_) NoteTouching(collider);
    DropFixture(collider);
    collider.built_ = on;
    collider.builtScale_ = scale;
    if (!on) return;

    b2Body* target = body ? body->body_ : collider.ownBody_;
    if (body && collider.ownBody_) {
        world_->DestroyBody(collider.ownBody_);
        collider.ownBody_ = nullptr;
    }
    if (!target) {
        b2BodyDef def;
        def.type = b2_staticBody;
        collider.ownBody_ = target = world_->CreateBody(&def);
    }
    if (!body) {
        // A static body of its own sits at the object and follows it.
        Vec2 pos = collider.Object().Position().XY();
        if (!Finite(pos)) pos = {};
        target->SetTransform({pos.x, pos.y}, 0.f);
        collider.lastWritten_ = pos;
    }
    b2FixtureDef def;
    def.isSensor = collider.isTrigger;
    def.friction = std::max(0.f, collider.friction);
    def.restitution = std::max(0.f, collider.bounciness);
    def.density = std::max(0.f, collider.density);
    def.userData.pointer = reinterpret_cast<uintptr_t>(&collider);
    collider.fixture_ = collider.MakeFixture(*target, def, scale.XY());
    if (collider.fixture_) ++collider.fixtureGen_;
    if (body) ApplyMass(*body);
    Wake(*target);
}

void PhysicsWorld::NoteTouching(Collider& collider) {
    if (!collider.fixture_) return;
    for (b2ContactEdge* e = collider.fixture_->GetBody()->GetContactList(); e; e = e->next) {
        b2Contact* contact = e->contact;
        if (!contact->IsTouching()) continue;
        b2Fixture* other = nullptr;
        if (contact->GetFixtureA() == collider.fixture_) other = contact->GetFixtureB();
        if (contact->GetFixtureB() == collider.fixture_) other = contact->GetFixtureA();
        if (!other) continue;
        if (auto* c = reinterpret_cast<const Collider*>(other->GetUserData().pointer)) {
            collider.carriedOver_.push_back(c);
            carryingOver_ = true;
        }
    }
}

// --- the step ---

void PhysicsWorld::Step(float dt) {
    if (!(dt > 0)) return;
    const int substeps = BeforeStep(dt);
    for (int i = 0; i < substeps; ++i) {
        world_->Step(dt / static_cast<float>(substeps), kVelocityIterations, kPositionIterations);
    }
    if (carryingOver_) {
        // A contact that did not go on in this step has ended: a later one is a new entry.
        for (Collider* c : colliders_) c->carriedOver_.clear();
        carryingOver_ = false;
    }
    AfterStep();
    Deliver();
}

// SyncCollider's question, asked of every collider every step and nearly always answered yes:
// switched as it was built, at the scale it was built for, and on its own body where its object is.
bool PhysicsWorld::Unchanged(const Collider& c) {
    const Body* body = c.attached_;
    const bool on = c.IsActiveAndEnabled() && (!body || body->body_);
    if (on != c.built_) return false;
    if (!on) return true;
    const SceneObject& object = c.Object();
    if (!(object.WorldScale() == c.builtScale_)) return false;
    return body || !c.ownBody_ || object.Position().XY() == c.lastWritten_;
}

int PhysicsWorld::BeforeStep(float dt) {
    // Nothing moved, switched, added or removed by game code since the last step: bodies and
    // colliders are as physics left them, and only the move targets need handling.
    const bool settled = engine_.GetScene().StateEpoch() == settledAt_;
    int substeps = 1;
    for (Body* b : bodies_) {
        b2Body* body = b->body_;
        if (!settled) {
            if (body->IsEnabled() != b->IsActiveAndEnabled()) SyncBodyState(*b);
            if (!body->IsEnabled()) continue;
            const Vec2 pos = b->Object().Position().XY();
            if (pos != b->lastWritten_ && Finite(pos)) {
                body->SetTransform({pos.x, pos.y}, 0.f);
                b->lastWritten_ = pos;
                Wake(*body);
            }
        } else if (!body->IsEnabled()) {
            continue;
        }
        if (b->type == BodyType::Static) continue;
        if (b->hasMoveTarget_) {
            b->hasMoveTarget_ = false;
            const b2Vec2 target(b->moveTarget_.x, b->moveTarget_.y);
            b2Vec2 delta = target - body->GetPosition();
            const float length = delta.Length();
            const bool kinematic = b->type == BodyType::Kinematic;
            const float reach = kinematic ? kMaxReach * kMaxSubsteps : kMaxReach;
            if (length > reach) {
                body->SetTransform(target - (reach / length) * delta, 0.f);
                delta = target - body->GetPosition();
            }
            if (kinematic && length > kMaxReach) {
                const float swept = std::min(length, reach);
                substeps = std::max(substeps, static_cast<int>(std::ceil(swept / kMaxReach)));
            }
            body->SetLinearVelocity((1.f / dt) * delta);
            b->arriving_ = b->type == BodyType::Kinematic;
        } else if (b->movedLastStep_) {
            body->SetLinearVelocity({0, 0});
            b->movedLastStep_ = false;
        }
        const b2Vec2 start = body->GetPosition();
        b->stepStart_ = {start.x, start.y};
    }
    if (settled) return substeps;
    for (Collider* c : colliders_) {
        if (!Unchanged(*c)) SyncCollider(*c, false);
    }
    return substeps;
}

void PhysicsWorld::AfterStep() {
    // Moving an object moves the shapes hanging below it, which the next step must see.
    bool movedChildren = false;
    for (Body* b : bodies_) {
        b2Body* body = b->body_;
        if (b->type == BodyType::Static || !body->IsEnabled()) {
            b->Object().SetStepMotion({}, {});
            continue;
        }
        if (!b->stepped_) {
            b->stepped_ = true;
            b->Object().SetAwaitsFirstStep(false);
        }
        if (b->arriving_) {
            // Rounding in v * dt must not leave the paddle a hair off (or past) its target.
            const b2Vec2 target(b->moveTarget_.x, b->moveTarget_.y);
            if (body->GetPosition() != target) body->SetTransform(target, 0.f);
            b->arriving_ = false;
            b->movedLastStep_ = true;
        }
        SceneObject& object = b->Object();
        if (!body->IsAwake()) {  // a sleeping body has not moved
            object.SetStepMotion({}, {});
            continue;
        }
        const b2Vec2 p = body->GetPosition();
        object.SetPosition({p.x, p.y, object.Position().z});
        // A parent's scale may round the value: compare with what the object reads back.
        b->lastWritten_ = object.Position().XY();
        object.SetStepMotion(b->stepStart_, b->lastWritten_);
        for (const SceneObject* child : object.Children()) {
            movedChildren = movedChildren || child->HasPhysicsBelow();
        }
    }
    // What physics itself wrote is no change for the next step to look at.
    settledAt_ = movedChildren ? 0 : engine_.GetScene().StateEpoch();
}

// --- delivery ---

bool PhysicsWorld::StillValid(const PendingContact& c) const {
    if (!c.a || !c.b) return false;
    if (c.a->fixtureGen_ != c.fixtureA || c.b->fixtureGen_ != c.fixtureB) return false;
    if (!c.a->fixture_ || !c.b->fixture_) return false;
    if (!c.a->IsActiveAndEnabled() || !c.b->IsActiveAndEnabled()) return false;
    const Scene& scene = engine_.GetScene();
    return scene.Get(c.objectA) == &c.a->Object() && scene.Get(c.objectB) == &c.b->Object();
}

void PhysicsWorld::Deliver() {
    // Box2D's order of contacts is the same from run to run, and so is this.
    for (size_t i = 0; i < pending_.size(); ++i) {
        if (pending_[i].sensor) {
            DeliverTrigger(i, true);
            DeliverTrigger(i, false);
        } else {
            DeliverCollision(i, true);
            DeliverCollision(i, false);
        }
    }
    pending_.clear();
}

// Handlers may destroy, remove or switch off anything: both sides are checked again before
// every call, and nothing is kept across one.
template <class Call>
void PhysicsWorld::DeliverToEach(size_t index, bool toA, Call call) {
    for (size_t i = 0;; ++i) {
        const PendingContact& c = pending_[index];
        if (!StillValid(c)) return;
        Collider* self = toA ? c.a : c.b;
        const auto& components = self->Object().Components();
        if (i >= components.size()) return;
        Component* target = components[i].get();
        if (target->IsActiveAndEnabled()) call(*target, c, *(toA ? c.b : c.a));
    }
}

void PhysicsWorld::DeliverTrigger(size_t index, bool toA) {
    DeliverToEach(index, toA, [](Component& target, const PendingContact&, Collider& other) {
        target.OnTriggerEnter(other);
    });
}

void PhysicsWorld::DeliverCollision(size_t index, bool toA) {
    DeliverToEach(index, toA, [toA](Component& target, const PendingContact& c, Collider& other) {
        Collision collision;
        collision.other = &other.Object();
        collision.otherCollider = &other;
        collision.point = c.point;
        collision.relativeVelocity = toA ? c.velocityB - c.velocityA : c.velocityA - c.velocityB;
        target.OnCollisionEnter(collision);
    });
}

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Register<Body>("Body");
    registry.Register<CircleCollider>("CircleCollider");
    registry.Register<BoxCollider>("BoxCollider");
    registry.Register<PolygonCollider>("PolygonCollider");
}

}  // namespace pd
