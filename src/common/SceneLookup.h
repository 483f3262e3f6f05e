#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Targets.h"
#include "platform/render/Sprite.h"
#include "platform/render/Ui.h"

// Small lookups the game's components share: by name, as the game finds its objects, and tolerant
// of a missing object so a defect of the scene data does not take the game down.
namespace pd::SceneLookup {

template <class T>
T* FindComponent(Scene& scene, std::string_view name) {
    SceneObject* o = scene.Find(name);
    return o ? o->GetComponent<T>() : nullptr;
}

// FindComponent for a caller that asks each frame: the answer is kept until an object is named,
// made, unlinked or switched, or a component comes or goes, whichever could change it.
template <class T>
class KeptComponent {
public:
    T* Find(Scene& scene, std::string_view name) {
        if (&scene != scene_ || scene.LookupEpoch() != lookups_ ||
            scene.ComponentsEpoch() != parts_) {
            scene_ = &scene;
            lookups_ = scene.LookupEpoch();
            parts_ = scene.ComponentsEpoch();
            found_ = FindComponent<T>(scene, name);
        }
        return found_;
    }

private:
    const Scene* scene_ = nullptr;
    uint64_t lookups_ = 0, parts_ = 0;
    T* found_ = nullptr;
};

// The object's first part that takes a colour: a sprite, an image or a text.
inline ColorTarget* ColorOf(SceneObject* object) {
    if (!object) return nullptr;
    for (const auto& c : object->Components()) {
        if (auto* t = dynamic_cast<ColorTarget*>(c.get())) return t;
    }
    return nullptr;
}

inline void SetColor(SceneObject* object, Color color) {
    if (ColorTarget* t = ColorOf(object)) t->SetColor(color);
}

inline void SetText(SceneObject* object, std::string text) {
    if (Text* t = object ? object->GetComponent<Text>() : nullptr) t->SetText(std::move(text));
}

// A world sprite or a UI image, whichever the object shows.
inline void SetSprite(SceneObject* object, const std::string& path) {
    if (!object) return;
    if (Sprite* s = object->GetComponent<Sprite>()) {
        s->SetSprite(path);
    } else if (Image* i = object->GetComponent<Image>()) {
        i->SetSprite(path);
    }
}

// A descendant by name, shown or not: a slot inside a hidden panel is still found.
inline SceneObject* FindInTree(SceneObject* root, std::string_view name) {
    if (!root) return nullptr;
    for (SceneObject* child : root->Children()) {
        if (child->Name() == name) return child;
        if (SceneObject* deeper = FindInTree(child, name)) return deeper;
    }
    return nullptr;
}

// Saved totals stop at the largest int instead of wrapping round to a negative number.
inline int SaturatingAdd(int value, int add) {
    if (add > 0 && value > INT_MAX - add) return INT_MAX;
    if (add < 0 && value < INT_MIN - add) return INT_MIN;
    return value + add;
}

}  // namespace pd::SceneLookup
