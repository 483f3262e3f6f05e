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

// What a move tween works on when an object is not placed by its own transform (a UI element
// is placed by its rectangle): the world point the object stands at, read and set.
class PositionTarget {
public:
    virtual ~PositionTarget() = default;
    virtual Vec3 GetPosition() const = 0;
    virtual void SetPosition(Vec3 world) = 0;
};

}  // namespace pd
