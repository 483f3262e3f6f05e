/*
 * Enters the shop's four components in the engine's registry under fixed text names, then has
 * Store add its class-wide counters to the engine's list.
 */
#include "shop/ShopRegistry.h"

#include "platform/core/Engine.h"
#include "shop/EnoughTextEffect.h"
#include "shop/ShopBurst.h"
#include "shop/ShowAdmobRewarded.h"
#include "shop/Store.h"

namespace pd {

void RegisterShop(Engine& engine) {
    ComponentRegistry& r = engine.Registry();
    r.Register<Store>("Store");
    r.Register<EnoughTextEffect>("EnoughTextEffect");
    r.Register<ShowAdmobRewarded>("ShowAdmobRewarded");
    r.Register<ShopBurst>("ShopBurst");
    Store::RegisterCounters(engine);
}

}  // namespace pd
