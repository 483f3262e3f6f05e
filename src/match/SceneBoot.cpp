#include "match/SceneBoot.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace pd {

void SceneBoot::Start() {
    // A scene asked for on the command line comes after the boot, in place of the usual one.
    const std::string& asked = GetEngine().Config().scene;
    const std::string& next = !asked.empty() && asked != GetScene().Name() ? asked : NextScene;
    if (next.empty()) {
        GetLog().Error("SceneBoot: no NextScene to go to");
        return;
    }
    GetScene().LoadScene(next);
}

void SceneBoot::Describe(ComponentSchema<SceneBoot>& s) {
    s.Field("NextScene", &SceneBoot::NextScene);
}

}  // namespace pd
