#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/JsonFwd.h"
#include "platform/core/Math.h"

namespace pd {

struct FieldInfo;
struct ComponentType;

// A field value as the file gave it. `base` is the path (from the root of the definition being
// made) that the value's object paths are relative to.
struct FieldValue {
    const FieldInfo* field = nullptr;
    Json value;
    std::string base;
};

struct ComponentDef {
    const ComponentType* type = nullptr;
    bool enabled = true;
    std::vector<FieldValue> fields;
};

// A checked object of a scene or template file, templates already expanded.
struct ObjectDef {
    std::string name;
    std::string tag = "Untagged";
    bool active = true;
    Vec3 position;
    Vec3 scale{1, 1, 1};
    std::vector<ComponentDef> components;
    std::vector<ObjectDef> children;
};

struct SceneDef {
    std::string name;
    std::string file;
    std::vector<ObjectDef> objects;
    // The scene stands still while one of our popups waits for a press over it (the match).
    bool holdsUnderPopups = false;
};

}  // namespace pd
