#include "shop/ShopRegistry.h"

#include "platform/core/Engine.h"
#include "shop/Store.h"

namespace pd {

void RegisterShop(Engine& engine) {
    Store::RegisterCounters(engine);
}

}  // namespace pd
