// Arbitrary bytes as the preference file: first as text, then as prefs.json in a folder.
#include <cstdint>

#include "FuzzDriver.h"
#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pd::fuzz::ScratchDir scratch("fuzz-prefs");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pd::fuzz::Require("fuzz_prefs", pd::fuzz::CheckPrefsText(bytes));
    pd::fuzz::Require("fuzz_prefs", pd::fuzz::CheckPrefsFile(bytes, scratch.path / "data"));
    return 0;
}
