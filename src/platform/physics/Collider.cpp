/*
 * Turns circle, box and polygon settings into Box2D fixtures at the object's world scale. The
 * hooks hand the collider to PhysicsWorld, which decides when a fixture is due. Each MakeFixture
 * scales its shape, checks the extents and fills in def.shape, or returns null when no usable
 * shape results. ShapeError looks at the unscaled fields and only feeds the log, so MakeFixture
 * makes its own checks.
 */
#include "platform/physics/Collider.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PolygonShapes.h"

namespace pd {

namespace {

// Below this Box2D welds a shape's points together (and asserts on what is left), so a shape
// that small gets no fixture: a star tweened to scale 0 simply stops touching anything.
constexpr float kMinExtent = b2_linearSlop;
// Above this Box2D's float mass and area overflow to infinity and its asserts abort, so a
// shape scaled that far (a scale of 1e39 in a scene file) gets no fixture either.
constexpr float kMaxExtent = 1e6f;

// Signs are kept, so a mirrored object mirrors the offset: (1, 0) at scale (-2, 1) gives (-2, 0).
b2Vec2 Scaled(Vec2 p, Vec2 s) {
    return {p.x * s.x, p.y * s.y};
}

}  // namespace

void Collider::Refresh() {
    if (world_) world_->SyncCollider(*this, true);
}

void Collider::OnCreated() {
    // A bad shape is logged but the collider is still added, so corrected fields and a Refresh can
    // bring it into use.
    if (std::string error = ShapeError(); !error.empty()) {
        GetLog().Error(Object().Path() + ": " + TypeName() + ": " + error);
    }
    GetEngine().Physics().AddCollider(*this);
}

void Collider::OnDestroyed() {
    if (world_) world_->RemoveCollider(*this);
}

void Collider::OnEnabledChanged() {
    if (world_) world_->SyncCollider(*this, false);
}

Collider::~Collider() {
    if (world_) world_->RemoveCollider(*this);
}

std::string CircleCollider::ShapeError() const {
    return radius > 0 ? "" : "radius must be above 0";
}

b2Fixture* CircleCollider::MakeFixture(b2Body& body, b2FixtureDef& def, Vec2 scale) const {
    // A circle cannot stretch into an ellipse, so the larger axis wins: radius 0.5 at scale (2,
    // -3) gives 1.5.
    const float r = radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    // Written as a negated range so that NaN, which fails these comparisons, is refused too.
    if (!(r >= kMinExtent && r <= kMaxExtent)) return nullptr;
    b2CircleShape shape;
    shape.m_radius = r;
    shape.m_p = Scaled(offset, scale);
    // CreateFixture clones the shape, so a local one is enough.
    def.shape = &shape;
    return body.CreateFixture(&def);
}

void CircleCollider::Describe(ComponentSchema<CircleCollider>& s) {
    DescribeCommon(s);
    s.Field("radius", &CircleCollider::radius);
}

std::string BoxCollider::ShapeError() const {
    return size.x > 0 && size.y > 0 ? "" : "size must be above 0 on both axes";
}

b2Fixture* BoxCollider::MakeFixture(b2Body& body, b2FixtureDef& def, Vec2 scale) const {
    // SetAsBox takes half extents: width 2 at scale -3 gives hx 3.
    const float hx = 0.5f * size.x * std::fabs(scale.x);
    const float hy = 0.5f * size.y * std::fabs(scale.y);
    if (!(hx >= kMinExtent && hy >= kMinExtent && hx <= kMaxExtent && hy <= kMaxExtent)) {
        return nullptr;
    }
    b2PolygonShape shape;
    shape.SetAsBox(hx, hy, Scaled(offset, scale), 0.f);
    def.shape = &shape;
    return body.CreateFixture(&def);
}

void BoxCollider::Describe(ComponentSchema<BoxCollider>& s) {
    DescribeCommon(s);
    s.Field("size", &BoxCollider::size);
}

std::string PolygonCollider::ShapeError() const {
    if (points.size() < 3 || points.size() > b2_maxPolygonVertices) {
        return "needs 3 to " + std::to_string(b2_maxPolygonVertices) + " points, has " +
               std::to_string(points.size());
    }
    b2Vec2 v[b2_maxPolygonVertices];
    for (size_t i = 0; i < points.size(); ++i) v[i] = {points[i].x, points[i].y};
    return PolygonShapes::Sound(v, static_cast<int>(points.size())) ? ""
                                                                    : "the points enclose no area";
}

b2Fixture* PolygonCollider::MakeFixture(b2Body& body, b2FixtureDef& def, Vec2 scale) const {
    // Checked before the copy, as v has room for b2_maxPolygonVertices points and no more.
    if (points.size() < 3 || points.size() > b2_maxPolygonVertices) return nullptr;
    b2Vec2 v[b2_maxPolygonVertices];
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        // The offset is added before scaling, so it grows with the object as the points do.
        v[i] = Scaled(points[static_cast<size_t>(i)] + offset, scale);
        if (!(std::fabs(v[i].x) <= kMaxExtent && std::fabs(v[i].y) <= kMaxExtent)) return nullptr;
    }
    const b2PolygonShape* shape = World()->Polygons().Of(v, n);
    if (!shape) return nullptr;
    def.shape = shape;
    return body.CreateFixture(&def);
}

void PolygonCollider::Describe(ComponentSchema<PolygonCollider>& s) {
    DescribeCommon(s);
    s.Field("points", &PolygonCollider::points);
}

}  // namespace pd
