#include "game/GameRegistry.h"

#include "audio/AudioRegistry.h"
#include "match/MatchRegistry.h"
#include "menus/MenusRegistry.h"
#include "services/ServicesRegistry.h"
#include "shop/ShopRegistry.h"

namespace pd {

void RegisterGame(Engine& engine) {
    RegisterAudioGame(engine);
    RegisterServices(engine);
    RegisterMatch(engine);
    RegisterMenus(engine);
    RegisterShop(engine);
}

}  // namespace pd
