#pragma once
#include "platform/app/ProofRecorder.h"

namespace pd {

// The build id cmake/BuildId.cmake worked out.
const char* GameBuildId();
// How a round of the match is proven: it is over once no life is left, its score is the round's
// dunks; it is dressed in the skins worn and the camera's fitted size.
ProofRules MatchProofRules();

}  // namespace pd
