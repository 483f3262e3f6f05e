#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace pd {

// What the command line asked for. The game reads it through Engine::GetDevice().Options().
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
    std::string ads = "fill";    // the sandbox ad network: "fill" or "nofill"
    std::string signin = "ask";  // the sandbox sign-in: "ask", "accept" or "refuse"
    bool autoplay = false;       // the built-in player plays
    std::string record;          // where to write this session's input as a script
    bool logSaves = false;       // log each preference save once it is on disk
    bool logSounds = false;      // log each sound started or stopped
};

}  // namespace pd
