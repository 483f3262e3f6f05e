#include "platform/render/Text.h"

#include "platform/render/Sprite.h"

namespace pd {

void Text::DumpState(nlohmann::ordered_json& object) const {
    object["text"] = text;
    // An image on the same object is what its colour means to a reader.
    if (!object.contains("color") || object["color"].is_null())
        object["color"] = ColorToJson(color);
}

void Text::Describe(ComponentSchema<Text>& s) {
    s.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("bold", &Text::bold)
        .Enum(
            "align", &Text::align,
            {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}})
        .Field("outline", &Text::outline);
}

}  // namespace pd
