#pragma once
#include <box2d/b2_polygon_shape.h>

#include <array>
#include <cstddef>
#include <memory>

namespace pd {

// The shapes Box2D makes of polygon outlines, kept by their exact points. A growing or
// shrinking star asks for the same few dozen scales of one outline star after star, and the
// hull, normals and centroid Box2D works out for each cost far more than finding them again.
// A kept shape is the one Set made of those very points, so a fixture made from it is the same.
class PolygonShapes {
public:
    PolygonShapes();
    ~PolygonShapes();
    PolygonShapes(const PolygonShapes&) = delete;
    PolygonShapes& operator=(const PolygonShapes&) = delete;

    // Whether b2PolygonShape::Set can take these points without tripping an assert: after
    // Box2D's welding of near points, the hull must keep a real area.
    static bool Sound(const b2Vec2* points, int count);
    // The shape of 3 to b2_maxPolygonVertices finite points, or null when they enclose no area.
    // Good until the next call.
    const b2PolygonShape* Of(const b2Vec2* points, int count);

private:
    struct Entry {
        int count = 0;  // 0: empty
        b2Vec2 points[b2_maxPolygonVertices];
        bool sound = false;
        b2PolygonShape shape;
    };
    // Open addressing by a hash of the points, emptied when half full.
    static constexpr size_t kEntries = 256;
    std::unique_ptr<std::array<Entry, kEntries>> entries_;
    size_t used_ = 0;
};

}  // namespace pd
