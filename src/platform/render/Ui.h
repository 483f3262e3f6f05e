#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Targets.h"

namespace pd {

// Placement of a UI element inside its parent's rectangle, in reference pixels of the canvas
// (portrait 1080 x 1920), with anchors so that every aspect ratio shows the whole interface.
// anchorMin/anchorMax are fractions of the parent rectangle (0,0 bottom left); with both equal,
// `size` is the element's size and `position` the offset of its pivot from the anchor.
class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position;  // anchored position
    Vec2 size{100, 100};

    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;  // screen pixels, origin bottom left
        bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    };
    // The element's rectangle on the screen now.
    Rect ScreenRect() const;
    static void Describe(ComponentSchema<RectTransform>& s);
};

// The root of a UI tree: scales reference pixels to the screen.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;  // 0 fits width, 1 fits height, between blends
    int order = 0;                    // canvases draw over the world in ascending order
    float ScaleFactor() const;
    static void Describe(ComponentSchema<Canvas>& s);
};

enum class FillMethod { None, Horizontal, Vertical, Radial };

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

enum class TextAlign { Left, Center, Right };

// Text in the DejaVu fonts; its texture is made again only when the text or style changes.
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

// A pressable element. A press makes it the selected object, then runs its calls in order.
class Button : public Component {
public:
    bool interactable = true;
    std::vector<MethodCall> onClick;
    Color pressedTint{0.8f, 0.8f, 0.8f, 1.f};
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.6f};

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool on) { interactable = on; }
    bool IsPressed() const { return pressed_; }
    // What a tap on it does; nothing when it is not interactable or not active.
    void Press();
    void SetPressedVisual(bool pressed) { pressed_ = pressed; }
    static void Describe(ComponentSchema<Button>& s);

private:
    bool pressed_ = false;
};

}  // namespace pd
