#pragma once
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/Image.h"

namespace pd {

// The part of a rectangle an image filled to `amount` (0 to 1) covers: a polygon fan in unit
// coordinates of the rectangle with v up, first point the fan's centre. Drawn as geometry, a
// fill of 0.3 of an 8-pixel texture is 0.3 and not 0.25. No fill method gives the whole square.
std::vector<Vec2> FillShape(FillMethod method, float amount);

}  // namespace pd
