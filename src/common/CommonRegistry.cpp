/*
 * Adds the camera fitting component to the engine's registry and its shared size to the counters.
 */
#include "common/CommonRegistry.h"

#include "common/CameraPropertiesCheck.h"
#include "platform/core/Engine.h"

namespace pd {

void RegisterCommon(Engine& engine) {
    engine.Registry().Register<CameraPropertiesCheck>("CameraPropertiesCheck");
    CameraPropertiesCheck::RegisterCounters(engine);
}

}  // namespace pd
