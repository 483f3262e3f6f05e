#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/app/AppOptions.h"

namespace pd {

class Engine;

// Parses the command line; on a bad option prints the reason and returns the exit code (2),
// after --help the code 0.
std::optional<int> ParseCommandLine(int argc, char** argv, AppOptions& options);
// Where the baked assets are: beside the binary, or PADDLEDUNK_ASSETS.
std::filesystem::path FindAssetDir();

// The whole program: the command line, the engine, the loop. Returns the exit code: 0 after a
// normal run, 1 when the run failed (a scene that does not load, a screenshot, dump or
// recording not written), 2 for a bad command line or script (or no folder for the player's
// data), 3 when another copy of the game uses the data folder, and 128 + N after an orderly
// end asked by signal N (SIGTERM, SIGINT, SIGHUP).
int RunApp(int argc, char** argv, const std::function<void(Engine&)>& registerGame);

}  // namespace pd
