/*
 * Fills the engine's component registry with the menu classes, each under a string name equal to
 * its class name, then has three classes register their class-wide counters.
 */
#include "menus/MenusRegistry.h"

#include "menus/ConcentAndPolicy.h"
#include "menus/ExitPopUp.h"
#include "menus/FireworkBurst.h"
#include "menus/GameManager.h"
#include "menus/LoadingScene.h"
#include "menus/MainMenu.h"
#include "menus/PrefNumber.h"
#include "menus/Pulse.h"
#include "menus/ScoresPanel.h"
#include "platform/core/Engine.h"

namespace pd {

void RegisterMenus(Engine& engine) {
    ComponentRegistry& r = engine.Registry();
    r.Register<MainMenu>("MainMenu");
    r.Register<LoadingScene>("LoadingScene");
    r.Register<ExitPopUp>("ExitPopUp");
    r.Register<ConcentAndPolicy>("ConcentAndPolicy");
    r.Register<FireworkBurst>("FireworkBurst");
    r.Register<Pulse>("Pulse");
    r.Register<PrefNumber>("PrefNumber");
    r.Register<ScoresPanel>("ScoresPanel");

    MainMenu::RegisterCounters(engine);
    LoadingScene::RegisterCounters(engine);
    // GameManager gets counters here but no component entry, unlike the two classes above it.
    GameManager::RegisterCounters(engine);
}

}  // namespace pd
