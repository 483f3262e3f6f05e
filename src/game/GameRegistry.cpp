#include "game/GameRegistry.h"

#include "audio/AudioRegistry.h"
#include "game/Autoplay.h"
#include "match/MatchRegistry.h"
#include "menus/MenusRegistry.h"
#include "platform/app/Device.h"
#include "services/ServicesRegistry.h"
#include "shop/ShopRegistry.h"

namespace pd {

void RegisterGame(Engine& engine) {
    RegisterAudioGame(engine);
    RegisterServices(engine);
    RegisterMatch(engine);
    RegisterMenus(engine);
    RegisterShop(engine);
    if (engine.GetDevice().Options().autoplay) engine.GetOrAddSystem<Autoplay>();
}

}  // namespace pd
