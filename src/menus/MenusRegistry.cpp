#include "menus/MenusRegistry.h"

#include "platform/core/Engine.h"

namespace pd {

void RegisterMenus(Engine& engine) {
    (void)engine;
}

}  // namespace pd
