/*
 * Enters the world-drawing and UI component types in the caller's registry, pairing a C++ type
 * with a name string.
 */
#include "platform/core/ComponentRegistry.h"
#include "platform/render/BackKeyButton.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "platform/render/Ui.h"

namespace pd {

void RegisterRenderComponents(ComponentRegistry& registry) {
    // The string is a literal apart from the type, so renaming the class leaves its registered
    // name unchanged.
    registry.Register<Sprite>("Sprite");
    registry.Register<Camera>("Camera");
    registry.Register<RectTransform>("RectTransform");
    registry.Register<Canvas>("Canvas");
    registry.Register<Image>("Image");
    registry.Register<Text>("Text");
    registry.Register<Button>("Button");
    registry.Register<BackKeyButton>("BackKeyButton");
}

}  // namespace pd
