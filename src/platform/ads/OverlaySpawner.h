#pragma once
#include <string>
#include <string_view>

#include "platform/core/ObjectId.h"

namespace pd {

class Engine;
class SceneObject;

// Puts the sandbox clients' screens (templates in scenes/templates) over the game. They
// survive scene loads, since an ad or a sign-in may outlast the scene that asked for it.
class OverlaySpawner {
public:
    explicit OverlaySpawner(Engine& engine) : engine_(engine) {}
    // Null when the template cannot be made; the reason is logged once per template.
    SceneObject* Spawn(const std::string& templateName);
    SceneObject* Get(ObjectId id) const;
    void Remove(ObjectId id);
    // The text of the descendant of that name, if it carries one.
    static void SetText(SceneObject* root, std::string_view child, const std::string& text);
    static SceneObject* FindDescendant(SceneObject* root, std::string_view name);

private:
    Engine& engine_;
    std::string failed_;  // templates already reported, ';'-separated
};

}  // namespace pd
