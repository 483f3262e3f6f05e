// Arbitrary bytes as the data folder's settings.json: read, then the game started with them.
#include <cstdint>

#include "FuzzDriver.h"
#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pd::fuzz::ScratchDir scratch("fuzz-settings");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pd::fuzz::Require("fuzz_settings", pd::fuzz::CheckSettingsText(bytes));
    pd::fuzz::PlaySettings(bytes, scratch.path / "data", PADDLEDUNK_FUZZ_ASSETS);
    return 0;
}
