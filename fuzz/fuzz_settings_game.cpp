// Arbitrary bytes as the data folder's settings.json, then the game started with them as the
// app starts it: its first scene, played for a few frames, so every component that reads a
// setting meets the odd values the reader lets through.
#include <cstdint>

#include "FuzzDriver.h"
#include "LoaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const pd::fuzz::ScratchDir scratch("fuzz-settings-game");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pd::fuzz::Require("fuzz_settings_game", pd::fuzz::CheckSettingsText(bytes));
    pd::fuzz::PlaySettings(bytes, scratch.path / "data", PADDLEDUNK_FUZZ_ASSETS);
    return 0;
}
