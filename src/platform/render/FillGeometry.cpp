#include "platform/render/FillGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace pd {

std::vector<Vec2> FillShape(FillMethod method, float f) {
    switch (method) {
        case FillMethod::Horizontal:
            return {{0, 0}, {f, 0}, {f, 1}, {0, 1}};
        case FillMethod::Vertical:
            return {{0, 0}, {1, 0}, {1, f}, {0, f}};
        case FillMethod::Radial: {
            // Clockwise from the top, in the square's own coordinates: the centre, the top
            // middle, each corner passed, and where the sweep ends on the edge.
            std::vector<Vec2> shape{{0.5f, 0.5f}, {0.5f, 1.f}};
            constexpr float kPi = std::numbers::pi_v<float>;
            const float angle = f * 2.f * kPi;
            constexpr std::array<Vec2, 4> kCorners{{{1, 1}, {1, 0}, {0, 0}, {0, 1}}};
            for (int i = 0; i < 4; ++i) {
                if (angle > kPi * (0.25f + 0.5f * static_cast<float>(i))) {
                    shape.push_back(kCorners[i]);
                }
            }
            const float sx = std::sin(angle), sy = std::cos(angle);
            const float reach = 1.f / std::max(std::abs(sx), std::abs(sy));
            shape.push_back({0.5f + 0.5f * sx * reach, 0.5f + 0.5f * sy * reach});
            return shape;
        }
        case FillMethod::None:
            break;
    }
    return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
}

}  // namespace pd
