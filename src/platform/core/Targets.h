#pragma once
#include "platform/core/Math.h"

namespace pd {

// What a colour tween works on: sprites and UI images.
class ColorTarget {
public:
    virtual ~ColorTarget() = default;
    virtual Color GetColor() const = 0;
    virtual void SetColor(Color c) = 0;
};

// What a fill tween works on: UI images with a fill amount.
class FillTarget {
public:
    virtual ~FillTarget() = default;
    virtual float GetFill() const = 0;
    virtual void SetFill(float f) = 0;
};

}  // namespace pd
