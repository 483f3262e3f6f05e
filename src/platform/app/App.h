#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pd {

class Engine;

// What the command line asked for.
struct AppOptions {
    bool headless = false;
    std::string dataDir;
    std::string scene;
    std::optional<double> seconds;
    uint64_t seed = 1;
    std::string script;
    std::string logFile;
    std::string dumpState;
    std::string screenshot;
    double screenshotAt = 0;
    bool offline = false;
    std::string ads = "fill";
    std::string signin = "ask";
    bool autoplay = false;
    std::string record;
};

// Parses the command line; on a bad option prints the reason and returns the exit code (2).
std::optional<int> ParseCommandLine(int argc, char** argv, AppOptions& options);
// Where the baked assets are: beside the binary, or PADDLEDUNK_ASSETS.
std::filesystem::path FindAssetDir();

// The whole program: the command line, the engine, the loop. Returns the exit code.
int RunApp(int argc, char** argv, const std::function<void(Engine&)>& registerGame);

}  // namespace pd
