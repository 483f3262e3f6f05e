// Arbitrary bytes as the text of the preference file, decoded and re-encoded in memory; the
// store's own reading of a file on disk has a target of its own (fuzz_prefs_file).
#include <cstdint>

#include "FuzzDriver.h"
#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pd::fuzz::Require("fuzz_prefs", pd::fuzz::CheckPrefsText(bytes));
    return 0;
}
