// Arbitrary bytes as the preference file: first as text, then as prefs.json in a folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "LoaderChecks.h"

namespace {

namespace fs = std::filesystem;

// tmpfs when there is one: every save fsyncs, and on a real disk that would be the whole run.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("paddledunk-fuzz-prefs-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

void Require(const std::string& broken) {
    if (broken.empty()) return;
    std::fprintf(stderr, "fuzz_prefs: %s\n", broken.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDir scratch;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Require(pd::fuzz::CheckPrefsText(bytes));
    Require(pd::fuzz::CheckPrefsFile(bytes, scratch.path / "data"));
    return 0;
}
