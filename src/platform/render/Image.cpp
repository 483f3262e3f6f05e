/*
 * Writes an image's sprite path and colour into a state dump, and registers its fields and the
 * text names of its fill methods with the component schema.
 */
#include "platform/render/Image.h"

#include "platform/render/Sprite.h"

namespace pd {

void Image::DumpState(nlohmann::ordered_json& object) const {
    // Without a sprite the key is left out rather than written empty.
    if (!sprite.Empty()) object["sprite"] = sprite.path;
    object["color"] = ColorToJson(color);
}

void Image::Describe(ComponentSchema<Image>& s) {
    s.Field("sprite", &Image::sprite)
        .Field("color", &Image::color)
        .Field("fillAmount", &Image::fillAmount)
        .Enum("fillMethod", &Image::fillMethod,
              {{"none", FillMethod::None},
               {"horizontal", FillMethod::Horizontal},
               {"vertical", FillMethod::Vertical},
               {"radial", FillMethod::Radial}})
        .Field("raycastTarget", &Image::raycastTarget);
}

}  // namespace pd
