#pragma once
#include <string>

namespace pd {

struct GameInfo;

// --verify-proof: replays a proof headless with this build and prints one JSON line on stdout,
// {"ok":true|false,"score":N,"reason":"...","gameSeconds":X}. Returns 0 when the replay ended
// in the proof's game over with its score, 1 when the proof is refused (another build, not a
// proof, another score, no game over, past the bounds), 2 when it could not be replayed here.
int VerifyProof(const GameInfo& game, const std::string& file, double maxGameSeconds,
                const std::string& logFile);

}  // namespace pd
