#include "shop/Store.h"

#include "platform/core/Engine.h"

namespace pd {

void Store::RegisterCounters(Engine& engine) {
    auto& counters = engine.Counters();
    counters.push_back({"Store.BallNum", [] { return Json(BallNum); }, [] { BallNum = 1; }});
    counters.push_back({"Store.CannonNum", [] { return Json(CannonNum); }, [] { CannonNum = 1; }});
}

}  // namespace pd
