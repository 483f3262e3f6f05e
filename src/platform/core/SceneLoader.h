#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Math.h"

namespace pd {

class Engine;
class Scene;
class SceneObject;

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
};

// Reads and checks scene and template files, and makes their objects. Nothing is made from a
// file that failed its check, so a bad file never leaves half a scene behind.
class SceneLoader {
public:
    explicit SceneLoader(Engine& engine) : engine_(engine) {}

    std::shared_ptr<SceneDef> LoadSceneFile(const std::string& sceneName, std::string& error);
    std::shared_ptr<SceneDef> ParseScene(const std::string& text, const std::string& file,
                                         std::string& error);
    // A template by name, from the engine's cache or its file; null and an error if it fails.
    std::shared_ptr<const ObjectDef> LoadTemplate(const std::string& name, std::string& error);
    std::shared_ptr<const ObjectDef> ParseTemplate(const std::string& text, const std::string& file,
                                                   std::string& error);

    void InstantiateScene(Scene& scene, const SceneDef& def);
    SceneObject* InstantiateTemplate(Scene& scene, const ObjectDef& def, Vec3 position,
                                     SceneObject* parent);

private:
    struct Context;
    bool ParseObject(const Json& j, Context& ctx, const std::string& parentPath, ObjectDef& out,
                     bool templateRoot);
    bool ParseComponents(const Json& j, Context& ctx, const std::string& path, ObjectDef& out);
    bool ApplySet(const Json& j, Context& ctx, const std::string& path, ObjectDef& out);
    bool CheckTree(const ObjectDef* root, const std::vector<ObjectDef>& roots, Context& ctx);

    Engine& engine_;
    int depth_ = 0;
};

// "a/b[1]/c" into its segments, each with the index among same-named siblings.
struct PathSegment {
    std::string name;
    size_t index = 0;
};
std::optional<std::vector<PathSegment>> SplitPath(const std::string& path);
std::string JoinPath(const std::string& base, const std::string& path);

}  // namespace pd
