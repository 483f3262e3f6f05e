#include "game/GameRegistry.h"

#include "platform/core/Engine.h"

namespace pd {

void RegisterGame(Engine& engine) {
    (void)engine;
}

}  // namespace pd
