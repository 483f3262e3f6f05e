#include "platform/app/App.h"

#include <SDL.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "platform/core/Engine.h"

namespace pd {

std::optional<int> ParseCommandLine(int argc, char** argv, AppOptions& o) {
    CLI::App cli{"Paddle Dunk - bounce the balls through the baskets."};
    cli.add_flag("--headless", o.headless,
                 "Run without a window or sound device, as fast as possible");
    cli.add_option("--data-dir", o.dataDir,
                   "Folder of the player's data (default: the per-user folder)");
    cli.add_option("--scene", o.scene, "Scene to go to after booting");
    cli.add_option("--seconds", o.seconds, "Stop after this many seconds of game time")
        ->check(CLI::PositiveNumber);
    cli.add_option("--seed", o.seed, "Seed of the random source");
    cli.add_option("--script", o.script, "File of timed input, one action a line");
    cli.add_option("--log", o.logFile, "Also write every log line to this file");
    cli.add_option("--dump-state", o.dumpState, "Write the final state as JSON to this file");
    cli.add_option("--screenshot", o.screenshot, "Write a PNG of the frame at --at seconds");
    cli.add_option("--at", o.screenshotAt, "Game time of the screenshot")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--offline", o.offline, "Behave as with no network");
    cli.add_option("--ads", o.ads, "Sandbox ads: fill or nofill")
        ->check(CLI::IsMember({"fill", "nofill"}));
    cli.add_option("--signin", o.signin, "Sandbox sign-in: ask, accept or refuse")
        ->check(CLI::IsMember({"ask", "accept", "refuse"}));
    cli.add_flag("--autoplay", o.autoplay, "Let the built-in player play");
    cli.add_option("--record", o.record, "Write this session's input as a script to this file");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "paddledunk: " << e.what() << "\n(run with --help for the options)\n";
        return 2;
    }
    return std::nullopt;
}

std::filesystem::path FindAssetDir() {
    if (const char* env = std::getenv("PADDLEDUNK_ASSETS"); env && *env) return env;
    std::filesystem::path base;
    if (char* p = SDL_GetBasePath()) {
        base = p;
        SDL_free(p);
    }
    return base / "assets";
}

int RunApp(int argc, char** argv, const std::function<void(Engine&)>& registerGame) {
    AppOptions o;
    if (auto code = ParseCommandLine(argc, argv, o)) return *code;

    EngineConfig config;
    config.assetDir = FindAssetDir();
    config.seed = o.seed;
    config.headless = true;
    config.offline = o.offline;
    if (!o.dataDir.empty()) {
        config.dataDir = o.dataDir;
    } else if (char* pref = SDL_GetPrefPath("PaddleDunk", "PaddleDunk")) {
        config.dataDir = pref;
        SDL_free(pref);
    }
    Engine engine(config);
    if (!o.logFile.empty() && !engine.GetLog().OpenFile(o.logFile)) {
        std::cerr << "paddledunk: cannot write the log file " << o.logFile << "\n";
        return 2;
    }
    registerGame(engine);
    engine.Init();
    const std::string first =
        !o.scene.empty() ? o.scene : engine.Settings().value("firstScene", std::string("Boot"));
    if (!engine.GetScene().LoadScene(first)) return 1;
    engine.GetScene().EndOfFrame();
    engine.RunHeadless(o.seconds.value_or(10.0));
    return 0;
}

}  // namespace pd
