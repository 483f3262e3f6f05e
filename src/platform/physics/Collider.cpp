#include "platform/physics/Collider.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"

namespace pd {

namespace {

// Below this Box2D welds a shape's points together (and asserts on what is left), so a shape
// that small gets no fixture: a star tweened to scale 0 simply stops touching anything.
constexpr float kMinExtent = b2_linearSlop;
// Above this Box2D's float mass and area overflow to infinity and its asserts abort, so a
// shape scaled that far (a scale of 1e39 in a scene file) gets no fixture either.
constexpr float kMaxExtent = 1e6f;

b2Vec2 Scaled(Vec2 p, Vec2 s) {
    return {p.x * s.x, p.y * s.y};
}

double Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// Whether b2PolygonShape::Set can take these points without tripping an assert: after Box2D's
// welding of near points, the hull must keep a real area. A star that grows runs this each step:
// its points stay on the stack.
bool HullIsSound(const b2Vec2* in, int count) {
    if (count > b2_maxPolygonVertices) return false;
    b2Vec2 ps[b2_maxPolygonVertices];
    size_t n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(in[i].x) || !std::isfinite(in[i].y)) return false;
        const bool near = std::any_of(
            ps, ps + n, [&](b2Vec2 p) { return b2DistanceSquared(p, in[i]) < weld * weld; });
        if (!near) ps[n++] = in[i];
    }
    if (n < 3) return false;
    // At most eight points: an insertion sort, by x then y.
    for (size_t i = 1; i < n; ++i) {
        const b2Vec2 p = ps[i];
        size_t j = i;
        for (; j > 0 && (p.x < ps[j - 1].x || (p.x == ps[j - 1].x && p.y < ps[j - 1].y)); --j) {
            ps[j] = ps[j - 1];
        }
        ps[j] = p;
    }
    // Monotone chain; only the area is wanted.
    b2Vec2 hull[2 * b2_maxPolygonVertices];
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], ps[i]) <= 0) --k;
        hull[k++] = ps[i];
    }
    for (size_t i = n - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], ps[i]) <= 0) --k;
        hull[k++] = ps[i];
    }
    if (k < 4) return false;  // the first point closes the chain
    double area = 0;
    for (size_t i = 1; i + 1 < k - 1; ++i) area += Cross(hull[0], hull[i], hull[i + 1]);
    return area * 0.5 > static_cast<double>(kMinExtent) * kMinExtent;
}

}  // namespace

void Collider::Refresh() {
    if (world_) world_->SyncCollider(*this, true);
}

void Collider::OnCreated() {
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
    const float r = radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    if (!(r >= kMinExtent && r <= kMaxExtent)) return nullptr;
    b2CircleShape shape;
    shape.m_radius = r;
    shape.m_p = Scaled(offset, scale);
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
    return HullIsSound(v, static_cast<int>(points.size())) ? "" : "the points enclose no area";
}

b2Fixture* PolygonCollider::MakeFixture(b2Body& body, b2FixtureDef& def, Vec2 scale) const {
    if (points.size() < 3 || points.size() > b2_maxPolygonVertices) return nullptr;
    b2Vec2 v[b2_maxPolygonVertices];
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        v[i] = Scaled(points[static_cast<size_t>(i)] + offset, scale);
        if (!(std::fabs(v[i].x) <= kMaxExtent && std::fabs(v[i].y) <= kMaxExtent)) return nullptr;
    }
    if (!HullIsSound(v, n)) return nullptr;
    b2PolygonShape shape;
    shape.Set(v, n);
    def.shape = &shape;
    return body.CreateFixture(&def);
}

void PolygonCollider::Describe(ComponentSchema<PolygonCollider>& s) {
    DescribeCommon(s);
    s.Field("points", &PolygonCollider::points);
}

}  // namespace pd
