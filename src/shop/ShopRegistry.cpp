#include "shop/ShopRegistry.h"

#include "platform/core/Engine.h"

namespace pd {

void RegisterShop(Engine& engine) { (void)engine; }

}  // namespace pd
