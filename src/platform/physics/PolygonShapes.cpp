#include "platform/physics/PolygonShapes.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pd {

namespace {

// Below this Box2D welds a shape's points together (and asserts on what is left).
constexpr float kMinExtent = b2_linearSlop;

double Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// Compared by their bits: -0 and 0 are different inputs to Set as far as this knows.
bool SamePoints(const b2Vec2* a, const b2Vec2* b, int count) {
    return std::memcmp(a, b, sizeof(b2Vec2) * static_cast<size_t>(count)) == 0;
}

size_t Slot(const b2Vec2* points, int count, size_t slots) {
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < count; ++i) {
        uint32_t bits[2];
        std::memcpy(bits, &points[i], sizeof bits);
        h = (h ^ bits[0]) * 1099511628211ull;
        h = (h ^ bits[1]) * 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 29)) % slots;
}

}  // namespace

PolygonShapes::PolygonShapes() : entries_(std::make_unique<std::array<Entry, kEntries>>()) {}

PolygonShapes::~PolygonShapes() = default;

bool PolygonShapes::Sound(const b2Vec2* in, int count) {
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

const b2PolygonShape* PolygonShapes::Of(const b2Vec2* points, int count) {
    if (count < 3 || count > b2_maxPolygonVertices) return nullptr;
    auto& entries = *entries_;
    size_t i = Slot(points, count, kEntries);
    for (; entries[i].count != 0; i = (i + 1) % kEntries) {
        const Entry& e = entries[i];
        if (e.count == count && SamePoints(e.points, points, count)) {
            return e.sound ? &e.shape : nullptr;
        }
    }
    // Half full: start again rather than let the probes grow long (a game asks for few).
    if (used_ >= kEntries / 2) {
        for (Entry& e : entries) e.count = 0;
        used_ = 0;
        i = Slot(points, count, kEntries);
    }
    Entry& e = entries[i];
    ++used_;
    e.count = count;
    std::copy(points, points + count, e.points);
    e.sound = Sound(points, count);
    if (e.sound) e.shape.Set(points, count);
    return e.sound ? &e.shape : nullptr;
}

}  // namespace pd
