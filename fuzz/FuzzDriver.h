#pragma once
// What every fuzz driver needs around its check: a scratch folder and a loud end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pd::fuzz {

// tmpfs when there is one: stores fsync every save, and on a real disk that would be the run.
struct ScratchDir {
    std::filesystem::path path;
    explicit ScratchDir(const std::string& driver) {
        namespace fs = std::filesystem;
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("paddledunk-" + driver + "-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A broken promise ends the run, so libFuzzer keeps the input that broke it.
inline void Require(const char* driver, const std::string& broken) {
    if (broken.empty()) return;
    std::fprintf(stderr, "%s: %s\n", driver, broken.c_str());
    std::abort();
}

}  // namespace pd::fuzz
