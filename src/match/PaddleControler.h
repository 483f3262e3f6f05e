#pragma once
#include <cstdint>

#include "common/SceneLookup.h"
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class BallGenerate;
class Body;

class Camera;

// Keeps the paddle on its line near the bottom and slides it under the finger while a round runs.
class PaddleControler : public Component {
public:
    ObjectRef Cam;  // the camera that turns touches into world points; unset: the main camera

    void Start() override;
    void FixedUpdate() override;
    static void Describe(ComponentSchema<PaddleControler>& s);

private:
    Camera* ResolveCam() const;

    ObjectRef cam_;
    // cam_'s camera as last resolved, and the scene's lookup and component counts then.
    mutable Camera* camera_ = nullptr;
    mutable uint64_t cameraLookups_ = 0, cameraParts_ = 0;
    SceneLookup::KeptComponent<BallGenerate> launcher_;  // asked every step
    // The paddle's body, looked for again only once a component came or went.
    Body* body_ = nullptr;
    uint64_t bodyParts_ = 0;
    float maxWidth = 0;
};

}  // namespace pd
