#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstring>
#include <vector>

#include "platform/physics/PolygonShapes.h"

namespace pd::test {
namespace {

// What Box2D's own Set makes of the points, field by field to the bit.
void ExpectSameAsSet(const b2PolygonShape* kept, const std::vector<b2Vec2>& points) {
    ASSERT_NE(kept, nullptr);
    b2PolygonShape fresh;
    fresh.Set(points.data(), static_cast<int>(points.size()));
    ASSERT_EQ(kept->m_count, fresh.m_count);
    const size_t n = static_cast<size_t>(fresh.m_count);
    EXPECT_EQ(std::memcmp(kept->m_vertices, fresh.m_vertices, n * sizeof(b2Vec2)), 0);
    EXPECT_EQ(std::memcmp(kept->m_normals, fresh.m_normals, n * sizeof(b2Vec2)), 0);
    EXPECT_EQ(std::memcmp(&kept->m_centroid, &fresh.m_centroid, sizeof(b2Vec2)), 0);
    EXPECT_EQ(kept->m_radius, fresh.m_radius);
}

std::vector<b2Vec2> Star(float scale) {
    const b2Vec2 outline[] = {
        {0, 0.5f}, {0.48f, 0.15f}, {0.3f, -0.4f}, {-0.3f, -0.4f}, {-0.48f, 0.15f}};
    std::vector<b2Vec2> v;
    for (const b2Vec2& p : outline) v.push_back(scale * p);
    return v;
}

TEST(PolygonShapes, EveryShapeAskedAgainIsTheOneSetMakesOfItsPoints) {
    PolygonShapes shapes;
    // More outlines than there are places to keep them, asked in turns: kept answers, answers
    // made again after a clash, and near-identical points must never be mixed up.
    std::vector<std::vector<b2Vec2>> outlines;
    for (int i = 0; i < 700; ++i) outlines.push_back(Star(0.5f + 0.001f * static_cast<float>(i)));
    outlines.push_back({{0, 0}, {1, 0}, {1, 2}});
    outlines.push_back({{0, 0}, {-0.f, 1}, {1, 1}, {1, 0}});  // -0 is other points than 0
    outlines.push_back({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    for (int round = 0; round < 3; ++round) {
        for (const auto& points : outlines) {
            ExpectSameAsSet(shapes.Of(points.data(), static_cast<int>(points.size())), points);
        }
    }
}

TEST(PolygonShapes, PointsWithoutAreaOrOutOfRangeMakeNoShapeAndSpoilNothing) {
    PolygonShapes shapes;
    const std::vector<b2Vec2> sound = Star(0.8f);
    const std::vector<std::vector<b2Vec2>> bad = {
        {{0, 0}, {1, 1}, {2, 2}},                  // in a line
        {{0, 0}, {0.001f, 0}, {0, 0.001f}},        // welded into one point by Box2D
        {{0, 0}, {1, 0}, {0, 1e-3f}, {0, 1e-3f}},  // too thin once welded
        Star(0.f),                                 // a star shrunk to nothing
        {{0, 0}, {1, 0}}};                         // too few
    for (int round = 0; round < 2; ++round) {
        for (const auto& points : bad) {
            EXPECT_EQ(shapes.Of(points.data(), static_cast<int>(points.size())), nullptr);
        }
        ExpectSameAsSet(shapes.Of(sound.data(), static_cast<int>(sound.size())), sound);
    }
    const std::vector<b2Vec2> nine(9, b2Vec2(0, 0));
    EXPECT_EQ(shapes.Of(nine.data(), 9), nullptr);
}

}  // namespace
}  // namespace pd::test
