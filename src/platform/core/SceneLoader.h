#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/ComponentRegistry.h"
#include "platform/core/Math.h"
#include "platform/core/SceneDef.h"
#include "platform/core/ScenePath.h"

namespace pd {

class Engine;

// Reads and checks scene and template files into definitions; SceneBuilder makes their
// objects. Only a file that passed its check gives a definition, so a bad file never leaves
// half a scene behind.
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

}  // namespace pd
