#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/AppOptions.h"
#include "platform/app/ProofRecorder.h"

namespace pd {

class Runtime;

// What the game tells the app about itself; the platform knows no game.
struct GameInfo {
    std::string program;     // the name its messages on the terminal begin with
    std::string title;       // the window's title
    std::string dataFolder;  // the name of the per-user data folder
    std::string help;        // the first line of --help
    std::string firstScene;  // where every run starts unless settings.json says "firstScene"
    // The game's own switches: the option, its help, and the flag it sets.
    struct Flag {
        std::string name;
        std::string help;
        bool* value = nullptr;
    };
    std::vector<Flag> flags;
    // Readies the engine for the game once the command line is read: registers the game's
    // components and counters, fills the frame's slots it wants.
    std::function<void(Runtime&)> setUp;
    // A hash of what decides the simulation, fixed when the program was built (--build-id).
    std::string buildId;
    // How its rounds are proven (--verify-proof); no scene: none are.
    ProofRules proofs;
};

// Parses the command line; on a bad option prints the reason and returns the exit code (2),
// after --help the code 0.
std::optional<int> ParseCommandLine(int argc, char** argv, const GameInfo& game,
                                    AppOptions& options);
// Where the baked assets are: beside the binary, or PADDLEDUNK_ASSETS.
std::filesystem::path FindAssetDir();

// The whole program: the command line, the engine, the loop. Returns the exit code: 0 after a
// normal run, 1 when the run failed at something asked (a scene that does not load, a
// screenshot, dump or recording not written, log lines lost), 2 for a bad command line or
// script, a refused output or no folder for the player's data, 3 when another copy of the game
// uses the data folder, 4 when the session's values are not on disk at its end, and 128 + N
// after an orderly end asked by signal N (SIGTERM, SIGINT, SIGHUP). At the end of a run 4 wins
// over 1, and 1 over 128 + N.
int RunApp(int argc, char** argv, const GameInfo& game);

}  // namespace pd
