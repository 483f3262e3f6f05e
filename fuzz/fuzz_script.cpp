// Arbitrary bytes as an input script.
#include <cstdint>

#include "FuzzDriver.h"
#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pd::fuzz::Require("fuzz_script",
                      pd::fuzz::CheckScript({reinterpret_cast<const char*>(data), size}));
    return 0;
}
