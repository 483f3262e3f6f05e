// Arbitrary bytes as an input script.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string broken = pd::fuzz::CheckScript({reinterpret_cast<const char*>(data), size});
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz_script: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
