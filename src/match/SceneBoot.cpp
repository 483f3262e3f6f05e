#include "match/SceneBoot.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace pd {

void SceneBoot::Start() {
    if (NextScene.empty()) {
        GetLog().Error("SceneBoot: no NextScene to go to");
        return;
    }
    GetScene().LoadScene(NextScene);
}

void SceneBoot::Describe(ComponentSchema<SceneBoot>& s) {
    s.Field("NextScene", &SceneBoot::NextScene);
}

}  // namespace pd
