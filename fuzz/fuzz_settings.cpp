// Arbitrary bytes as the data folder's settings.json, read in memory; fuzz_settings_game starts
// the game with them, which costs a whole engine per input.
#include <cstdint>

#include "FuzzDriver.h"
#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pd::fuzz::Require("fuzz_settings",
                      pd::fuzz::CheckSettingsText({reinterpret_cast<const char*>(data), size}));
    return 0;
}
