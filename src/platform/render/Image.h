#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Targets.h"

namespace pd {

enum class FillMethod { None, Horizontal, Vertical, Radial };

// A UI picture stretched into its rectangle. Horizontal fill grows from the left, vertical
// from the bottom, radial clockwise from the top.
class Image : public Component, public ColorTarget, public FillTarget {
public:
    SpritePath sprite;  // empty: a plain rectangle of the colour
    Color color;
    float fillAmount = 1.f;
    FillMethod fillMethod = FillMethod::None;
    bool raycastTarget = true;  // blocks touches to what lies below

    void SetSprite(const std::string& path) { sprite.path = path; }
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    float GetFill() const override { return fillAmount; }
    void SetFill(float f) override { fillAmount = f; }
    void DumpState(nlohmann::ordered_json& object) const override;
    static void Describe(ComponentSchema<Image>& s);
};

}  // namespace pd
