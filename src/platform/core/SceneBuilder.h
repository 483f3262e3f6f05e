#pragma once
#include "platform/core/Math.h"
#include "platform/core/SceneDef.h"
#include "platform/core/SceneLoader.h"

namespace pd {

class Engine;
class Scene;
class SceneObject;

// Makes the objects of checked definitions: every object first, then their fields (so a
// reference may name an object made after it), then their creation hooks. Templates a field
// names are read through the loader, from the engine's cache.
class SceneBuilder {
public:
    explicit SceneBuilder(Engine& engine) : loader_(engine) {}

    void Build(Scene& scene, const SceneDef& def);
    // A copy of a template, its root placed at `position` (world) under `parent`.
    SceneObject* Build(Scene& scene, const ObjectDef& def, Vec3 position, SceneObject* parent);

private:
    SceneLoader loader_;
};

}  // namespace pd
