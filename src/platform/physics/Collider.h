#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

class b2Body;
class b2Fixture;
struct b2FixtureDef;

namespace pd {

class Body;
class PhysicsWorld;

// A shape on its object, attached to the object's Body (or to a static body of its own that
// follows the object). Switched off (disabled, or its object inactive) it takes part in no
// contact. It follows its object's world scale; at a scale too small to make a shape it has no
// fixture. Removed (RemoveComponent) it leaves the physics at once.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec2 offset;
    float friction = 0.2f;
    float bounciness = 0.f;  // restitution
    float density = 1.f;

    // The object's Body the shape is on; null when it has a static body of its own.
    Body* AttachedBody() const { return attached_; }
    b2Fixture* Fixture() const { return fixture_; }
    // Remakes the fixture after game code changed the shape's fields or isTrigger.
    void Refresh();

    void OnCreated() override;
    void OnDestroyed() override;
    void OnEnabledChanged() override;
    ~Collider() override;

protected:
    // The members are Collider's, so the field type is named for the derived schema.
    template <class T>
    static void DescribeCommon(ComponentSchema<T>& s) {
        s.template Field<bool>("isTrigger", &T::isTrigger)
            .template Field<Vec2>("offset", &T::offset)
            .template Field<float>("friction", &T::friction)
            .template Field<float>("bounciness", &T::bounciness)
            .template Field<float>("density", &T::density);
    }
    // What is wrong with the shape's fields, reported once when the collider is made.
    virtual std::string ShapeError() const { return ""; }
    // Makes the fixture for the object's world scale; null if the shape would be degenerate.
    virtual b2Fixture* MakeFixture(b2Body& body, b2FixtureDef& def, Vec2 scale) const = 0;
    // The world that makes the fixture; set whenever MakeFixture runs.
    PhysicsWorld* World() const { return world_; }

private:
    friend class PhysicsWorld;
    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;  // for a collider without a Body
    PhysicsWorld* world_ = nullptr;
    Body* attached_ = nullptr;
    Vec3 builtScale_;          // the scale the fixture was made for
    bool built_ = false;       // switched on and made for builtScale_ (the fixture may be null)
    uint32_t fixtureGen_ = 0;  // counts fixtures made and dropped, so old contacts are told apart
    Vec2 lastWritten_;         // the own body's object position as physics last saw it
    // Colliders that touched the fixture before it was remade for a new scale: their contact
    // with the new fixture goes on from the old one and is no new entry. Compared, never used.
    std::vector<const Collider*> carriedOver_;
};

class CircleCollider : public Collider {
public:
    float radius = 0.5f;
    static void Describe(ComponentSchema<CircleCollider>& s);

protected:
    std::string ShapeError() const override;
    b2Fixture* MakeFixture(b2Body& body, b2FixtureDef& def, Vec2 scale) const override;
};

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};
    static void Describe(ComponentSchema<BoxCollider>& s);

protected:
    std::string ShapeError() const override;
    b2Fixture* MakeFixture(b2Body& body, b2FixtureDef& def, Vec2 scale) const override;
};

class PolygonCollider : public Collider {
public:
    std::vector<Vec2> points;  // convex, 3 to 8; a concave outline becomes its hull
    static void Describe(ComponentSchema<PolygonCollider>& s);

protected:
    std::string ShapeError() const override;
    b2Fixture* MakeFixture(b2Body& body, b2FixtureDef& def, Vec2 scale) const override;
};

}  // namespace pd
