#pragma once
#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Camera;
class Engine;

// Finds the orthographic size that shows 10.2 world units across the bottom of the screen, and
// keeps it in "CameraSize" so later launches skip the search.
class CameraPropertiesCheck : public Component {
public:
    static float cameraSize;

    ObjectRef mainCam;
    ObjectRef leftSide;
    ObjectRef rightSide;

    void OnCreated() override;
    static void Describe(ComponentSchema<CameraPropertiesCheck>& s);
    static void RegisterCounters(Engine& engine);

private:
    float Measure(Camera& cam, float screenWidth) const;
};

}  // namespace pd
