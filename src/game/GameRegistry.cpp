#include "game/GameRegistry.h"

#include "audio/AudioRegistry.h"
#include "common/CommonRegistry.h"
#include "game/Autoplay.h"
#include "game/GameProofs.h"
#include "game/WholeGameAutoplay.h"
#include "match/MatchRegistry.h"
#include "menus/MenusRegistry.h"
#include "platform/app/Runtime.h"
#include "services/ServicesRegistry.h"
#include "shop/ShopRegistry.h"

namespace pd {

void RegisterGame(Engine& engine) {
    RegisterAudioGame(engine);
    RegisterServices(engine);
    RegisterMatch(engine);
    // After the match: state dumps list the counters in the order they always have.
    RegisterCommon(engine);
    RegisterMenus(engine);
    RegisterShop(engine);
}

void StartAutoplay(Runtime& runtime) {
    // Sent straight to a scene it plays that scene's match only, as replays expect.
    if (runtime.Config().scene.empty()) {
        runtime.SetDriver(std::make_unique<WholeGameAutoplay>(runtime));
    } else {
        runtime.SetDriver(std::make_unique<Autoplay>(runtime));
    }
}

GameInfo DescribeGame(bool& autoplay) {
    GameInfo game;
    game.program = "paddledunk";
    game.title = "Paddle Dunk";
    game.dataFolder = "PaddleDunk";
    game.help = "Paddle Dunk - bounce the balls through the baskets.";
    game.firstScene = "Boot";
    game.buildId = GameBuildId();
    game.proofs = MatchProofRules();
    game.flags.push_back({"--autoplay", "Let the built-in player play", &autoplay});
    game.setUp = [&autoplay](Runtime& runtime) {
        RegisterGame(runtime);
        if (autoplay) StartAutoplay(runtime);
    };
    return game;
}

}  // namespace pd
