#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Targets.h"

namespace pd {

enum class TextAlign { Left, Center, Right };

// Text in the DejaVu fonts, centred vertically in its rectangle; its texture is made again
// only when the text, size or style changes (the colour is applied as it is drawn).
class Text : public Component, public ColorTarget {
public:
    std::string text;
    int fontSize = 64;  // reference pixels
    Color color;
    bool bold = true;
    TextAlign align = TextAlign::Center;
    bool outline = false;

    const std::string& GetText() const { return text; }
    void SetText(std::string t) { text = std::move(t); }
    Color GetColor() const override { return color; }
    void SetColor(Color c) override { color = c; }
    void DumpState(nlohmann::ordered_json& object) const override;
    static void Describe(ComponentSchema<Text>& s);
};

}  // namespace pd
