#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/device/Device.h"

namespace pd {

// What the command line asked for, of the platform's own options. The app hands each to the
// part it concerns: the configuration, the device, the loop.
struct AppOptions {
    bool headless = false;
    std::string dataDir;
    std::string scene;
    std::optional<double> seconds;
    // --seed; without it a headless run takes 1 (repeatable) and a player's run a fresh one.
    std::optional<uint64_t> seed;
    std::string script;
    std::string logFile;
    std::string dumpState;
    std::string screenshot;
    double screenshotAt = 0;
    bool offline = false;
    ServiceOptions services;   // --ads and --signin, for the sandbox clients
    std::string record;        // where to write this session's input as a script
    bool logSaves = false;     // log each preference save once it is on disk
    bool logSounds = false;    // log each sound started or stopped
    bool frameTiming = false;  // windowed: log frame gaps and bodies drawn in place
    int windowWidth = 0;       // --window-size; 0: the default shape
    int windowHeight = 0;
    bool buildId = false;     // print the build id and stop
    std::string verifyProof;  // replay this proof and say whether it holds
    double maxGameSeconds = 3600;
    std::string scoresUrl;  // the scores service, over settings.json's
    std::string proofsDir;  // where every game over's proof is written too (tests)
};

}  // namespace pd
