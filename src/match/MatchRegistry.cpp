#include "match/MatchRegistry.h"

#include "platform/core/Engine.h"

namespace pd {

void RegisterMatch(Engine& engine) { (void)engine; }

}  // namespace pd
