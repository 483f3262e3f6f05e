#include "platform/render/FillGeometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pd {
namespace {

void ExpectPoints(const std::vector<Vec2>& got, const std::vector<Vec2>& want,
                  const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << what << " point " << i;
    }
}

TEST(FillGeometry, BarsCoverTheFilledPartFromTheLeftOrTheBottom) {
    ExpectPoints(FillShape(FillMethod::Horizontal, 0.3f), {{0, 0}, {0.3f, 0}, {0.3f, 1}, {0, 1}},
                 "horizontal");
    ExpectPoints(FillShape(FillMethod::Vertical, 0.3f), {{0, 0}, {1, 0}, {1, 0.3f}, {0, 0.3f}},
                 "vertical");
    ExpectPoints(FillShape(FillMethod::None, 0.3f), {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, "none");
}

// A dial sweeps clockwise from the top: the fan holds the centre, the top middle, every corner
// the sweep has passed and the point on the edge where it ends.
TEST(FillGeometry, DialSweepsClockwiseThroughTheCornersItPasses) {
    const Vec2 centre{0.5f, 0.5f}, top{0.5f, 1}, tr{1, 1}, br{1, 0}, bl{0, 0}, tl{0, 1};
    const struct {
        float amount;
        std::vector<Vec2> want;
    } cases[] = {
        {0.1f, {centre, top, {0.8633f, 1}}},  // not yet at the first corner
        {0.25f, {centre, top, tr, {1, 0.5f}}},
        {0.5f, {centre, top, tr, br, {0.5f, 0}}},
        {0.9f, {centre, top, tr, br, bl, tl, {0.1367f, 1}}},  // back on the top edge
    };
    for (const auto& c : cases) {
        ExpectPoints(FillShape(FillMethod::Radial, c.amount), c.want,
                     "radial " + std::to_string(c.amount));
    }
}

}  // namespace
}  // namespace pd
