/*
 * Makes the match's component types known to the engine by name and adds the match's class-wide
 * counters to it. It creates no components itself; it only fills the engine's tables.
 */
#include "match/MatchRegistry.h"

#include "match/BallDestroy.h"
#include "match/BallEdgeMarker.h"
#include "match/BallGenerate.h"
#include "match/BasketCountEffect.h"
#include "match/DunksCollision.h"
#include "match/DunksCounter.h"
#include "match/FloorBallFree.h"
#include "match/GameOverCard.h"
#include "match/GamePlay.h"
#include "match/HeartCollision.h"
#include "match/HeartGainLook.h"
#include "match/HeartLife.h"
#include "match/LifeController.h"
#include "match/LivesDisplay.h"
#include "match/PaddleCollision.h"
#include "match/PaddleControler.h"
#include "match/SceneBoot.h"
#include "match/StarAppear.h"
#include "match/StarCounter.h"
#include "match/StarGenerate.h"
#include "platform/core/Engine.h"

namespace pd {

// Meant to run once per engine: LifeController's part appends to the counter list without looking
// for an existing entry, so a second call would list it twice. The string is the name the registry
// receives, so renaming a class does not change it.
void RegisterMatch(Engine& engine) {
    ComponentRegistry& r = engine.Registry();
    r.Register<GamePlay>("GamePlay");
    r.Register<BallGenerate>("BallGenerate");
    r.Register<BallDestroy>("BallDestroy");
    r.Register<PaddleControler>("PaddleControler");
    r.Register<PaddleCollision>("PaddleCollision");
    r.Register<DunksCounter>("DunksCounter");
    r.Register<DunksCollision>("DunksCollision");
    r.Register<BasketCountEffect>("BasketCountEffect");
    r.Register<FloorBallFree>("FloorBallFree");
    r.Register<LifeController>("LifeController");
    r.Register<HeartCollision>("HeartCollision");
    r.Register<HeartLife>("HeartLife");
    r.Register<StarGenerate>("StarGenerate");
    r.Register<StarAppear>("StarAppear");
    r.Register<StarCounter>("StarCounter");
    r.Register<SceneBoot>("SceneBoot");
    r.Register<GameOverCard>("GameOverCard");
    r.Register<LivesDisplay>("LivesDisplay");
    r.Register<BallEdgeMarker>("BallEdgeMarker");
    r.Register<HeartGainLook>("HeartGainLook");

    // These values are static and outlive any one component. LifeController's entry, for example,
    // pairs a name with a function that reads the value as Json and one that sets it back to 0.
    DunksCounter::RegisterCounters(engine);
    FloorBallFree::RegisterCounters(engine);
    LifeController::RegisterCounters(engine);
    GamePlay::RegisterCounters(engine);
}

}  // namespace pd
