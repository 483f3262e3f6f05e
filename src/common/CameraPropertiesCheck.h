#pragma once
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/ObjectRef.h"

namespace pd {

class Camera;
class Engine;
class Scene;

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
    // What every scene's controller does first: its main camera takes the fitted size. A scene
    // started without the boot scene has none; its own size is kept and `who` logs why.
    static void FitMainCamera(Scene& scene, std::string_view who);

private:
    float Measure(Camera& cam, float screenWidth) const;
    // A stored size that would cut the court on this screen letterboxes the game's screen.
    void KeepTheCourtWhole(float size);
};

}  // namespace pd
