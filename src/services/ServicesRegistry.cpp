#include "services/ServicesRegistry.h"

#include "platform/core/Engine.h"

namespace pd {

void RegisterServices(Engine& engine) { (void)engine; }

}  // namespace pd
