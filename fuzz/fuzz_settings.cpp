// Arbitrary bytes as the data folder's settings.json: read, then the game started with them.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "LoaderChecks.h"

namespace {

namespace fs = std::filesystem;

// tmpfs when there is one: the store opens its file in this folder on every run.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("paddledunk-fuzz-settings-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDir scratch;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string broken = pd::fuzz::CheckSettingsText(bytes);
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz_settings: %s\n", broken.c_str());
        std::abort();
    }
    pd::fuzz::PlaySettings(bytes, scratch.path / "data", PADDLEDUNK_FUZZ_ASSETS);
    return 0;
}
