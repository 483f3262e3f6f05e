#include "platform/core/ComponentRegistry.h"
#include "platform/render/Renderer.h"

namespace pd {

void RegisterRenderComponents(ComponentRegistry&) {}

}  // namespace pd
