#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"

namespace pd {

// The boot scene's last step: once its persistent objects exist and the screen is fitted, go on
// to the game's first real scene.
class SceneBoot : public Component {
public:
    std::string NextScene;

    void Start() override;
    static void Describe(ComponentSchema<SceneBoot>& s);
};

}  // namespace pd
