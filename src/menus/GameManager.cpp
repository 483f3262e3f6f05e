/*
 * Creates the single pacing object on first use and drops it on Reset; the registered counter
 * reads through Instance(), so even a read creates the object if there is none.
 */
#include "menus/GameManager.h"

#include <memory>

#include "platform/core/Engine.h"

namespace pd {

namespace {
std::unique_ptr<GameManager>& Held() {
    static std::unique_ptr<GameManager> held;
    return held;
}
}  // namespace

GameManager& GameManager::Instance() {
    auto& held = Held();
    if (!held) held = std::make_unique<GameManager>();
    return *held;
}

void GameManager::Reset() {
    Held().reset();
}

void GameManager::RegisterCounters(Engine& engine) {
    engine.Counters().push_back(
        {"GameManager.addcount", [] { return Json(Instance().addcount); }, [] { Reset(); }});
}

}  // namespace pd
