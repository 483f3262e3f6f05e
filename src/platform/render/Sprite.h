#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Targets.h"

namespace pd {

// A world sprite by resource path ("Gameplay/Balls/3"), centred on its object, drawn at 128
// pixels per world unit times the object's world scale, in ascending `order`.
class Sprite : public Component, public ColorTarget {
public:
    SpritePath sprite;
    Color color;
    int order = 0;
    bool flipX = false;
    // Drawn after every canvas instead of under them: a world sign that must show over a panel.
    bool overUi = false;

    const std::string& SpriteName() const { return sprite.path; }
    void SetSprite(const std::string& path) { sprite.path = path; }
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    void DumpState(nlohmann::ordered_json& object) const override;
    static void Describe(ComponentSchema<Sprite>& s);
};

// A colour as a state dump shows it: [r, g, b, a], rounded so that 0.8 reads as 0.8.
nlohmann::ordered_json ColorToJson(Color c);

}  // namespace pd
