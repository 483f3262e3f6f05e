#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

class b2Fixture;

namespace pd {

class Body;

// A shape on its object, attached to the object's Body (or to a static body of its own).
// Switched off (disabled, or its object inactive) it takes part in no contact. It follows its
// object's world scale.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec2 offset;
    float friction = 0.2f;
    float bounciness = 0.f;  // restitution
    float density = 1.f;

    Body* AttachedBody() const;
    b2Fixture* Fixture() const { return fixture_; }

    void OnCreated() override;
    void OnDestroyed() override;
    void OnEnabledChanged() override;
    ~Collider() override;

protected:
    template <class T>
    static void DescribeCommon(ComponentSchema<T>& s) {
        s.Field("isTrigger", &T::isTrigger)
            .Field("offset", &T::offset)
            .Field("friction", &T::friction)
            .Field("bounciness", &T::bounciness)
            .Field("density", &T::density);
    }

private:
    friend class PhysicsWorld;
    b2Fixture* fixture_ = nullptr;
    b2Body* ownBody_ = nullptr;  // for a collider without a Body
    Vec3 builtScale_;            // the scale the fixture was made for
};

class CircleCollider : public Collider {
public:
    float radius = 0.5f;
    static void Describe(ComponentSchema<CircleCollider>& s);
};

class BoxCollider : public Collider {
public:
    Vec2 size{1, 1};
    static void Describe(ComponentSchema<BoxCollider>& s);
};

class PolygonCollider : public Collider {
public:
    std::vector<Vec2> points;  // convex, at most 8
    static void Describe(ComponentSchema<PolygonCollider>& s);
};

}  // namespace pd
