// Arbitrary bytes as the sandbox leaderboard's score file, decoded and saved again in memory.
#include <cstdint>

#include "FuzzDriver.h"
#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pd::fuzz::Require("fuzz_leaderboard",
                      pd::fuzz::CheckScoresText({reinterpret_cast<const char*>(data), size}));
    return 0;
}
