#include "platform/render/Sprite.h"

#include <cmath>

namespace pd {

nlohmann::ordered_json ColorToJson(Color c) {
    // Floats widened to double print as 0.800000011920929; four places are all a reader needs.
    auto part = [](float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; };
    return nlohmann::ordered_json::array({part(c.r), part(c.g), part(c.b), part(c.a)});
}

void Sprite::DumpState(nlohmann::ordered_json& object) const {
    if (!sprite.Empty()) object["sprite"] = sprite.path;
    object["color"] = ColorToJson(color);
}

void Sprite::Describe(ComponentSchema<Sprite>& s) {
    s.Field("sprite", &Sprite::sprite)
        .Field("color", &Sprite::color)
        .Field("order", &Sprite::order)
        .Field("flipX", &Sprite::flipX)
        .Field("overUi", &Sprite::overUi);
}

}  // namespace pd
