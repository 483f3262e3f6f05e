// paddledunk-scores: the game's scores service. Every score it keeps was proven by replaying
// the round that made it with the very build of the game that played it.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <thread>

#include "Builds.h"
#include "LogText.h"
#include "ScoresServer.h"

// Settles the paths first, then either registers a build and exits, or opens the store, binds the
// port and serves until stopped. Failures to register, open or bind go to stderr with exit status
// 1.
int main(int argc, char** argv) {
    scores::ServerConfig config;
    std::filesystem::path dataDir = "scores-data";
    std::string database;
    std::filesystem::path registerGame;
    bool migrateOnly = false;

    CLI::App cli{"Paddle Dunk's scores service: accounts, proven scores, boards"};
    cli.add_option("--data-dir", dataDir,
                   "its own folder: the SQLite file, builds/ and replay folders")
        ->capture_default_str();
    // No default is captured here because it depends on --data-dir, which is known only after
    // parsing.
    cli.add_option("--db", database,
                   "sqlite:PATH or postgresql://... (default: sqlite in the data folder)");
    cli.add_option("--builds", config.buildsDir, "the accepted builds (default: DATA/builds)");
    cli.add_option("--host", config.host, "address to listen on")->capture_default_str();
    cli.add_option("--port", config.port, "port to listen on; 0 takes a free one")
        ->capture_default_str();
    cli.add_option("--board", config.boards, "a board's name (repeat for more)")
        ->capture_default_str();
    cli.add_option("--page-origin", config.pageOrigin,
                   "the game page's origin, the only one CORS lets in (e.g. https://play.example)");
    cli.add_option("--trusted-proxy", config.trustedProxies,
                   "address of a proxy whose X-Forwarded-For is believed (repeat for more)");
    cli.add_option("--max-game-seconds", config.maxGameSeconds, "game-time bound of a replay")
        ->capture_default_str();
    cli.add_option("--replay-wall-seconds", config.replayWallSeconds, "wall-time bound of a replay")
        ->capture_default_str();
    cli.add_option("--replay-memory-mb", config.replayMemoryMb,
                   "address-space bound of a replay; 0 for none")
        ->capture_default_str();
    cli.add_option("--replay-workers", config.replayWorkers, "replays at once; 0: one per core")
        ->capture_default_str();
    cli.add_option("--threads", config.threads, "HTTP worker threads; 0: chosen from the above")
        ->capture_default_str();
    cli.add_option("--proof-bytes-per-game-second", config.proofBytesPerGameSecond,
                   "how large a proof may grow per second of its round")
        ->capture_default_str();
    cli.add_option("--requests-per-minute", config.requestsPerMinute,
                   "requests per client address; 0 for no limit")
        ->capture_default_str();
    cli.add_option("--request-burst", config.requestBurst)->capture_default_str();
    cli.add_option("--accounts-per-hour", config.accountsPerHour,
                   "new accounts per client address; 0 for no limit")
        ->capture_default_str();
    cli.add_option("--account-burst", config.accountBurst)->capture_default_str();
    cli.add_option("--writes-per-hour", config.writesPerHour,
                   "submissions and renames per account; 0 for no limit")
        ->capture_default_str();
    cli.add_option("--write-burst", config.writeBurst)->capture_default_str();
    cli.add_option("--register-build", registerGame,
                   "copy this paddledunk executable and its assets/ into the builds, then exit");
    cli.add_flag("--migrate-only", migrateOnly,
                 "bring the database's schema up to date, then exit");
    // The macro returns from main itself on --help or a bad option, so nothing below runs then.
    CLI11_PARSE(cli, argc, argv);

    // Replays run in folders of their own: every path they are given must stand from anywhere.
    dataDir = std::filesystem::absolute(dataDir);
    // Needs dataDir to be absolute already: /srv/d gives sqlite:/srv/d/scores.sqlite3. An address
    // given with --db is kept as typed, so a relative SQLite path there still depends on the
    // starting folder.
    if (database.empty()) database = "sqlite:" + (dataDir / "scores.sqlite3").string();
    config.buildsDir =
        config.buildsDir.empty() ? dataDir / "builds" : std::filesystem::absolute(config.buildsDir);
    config.workDir = dataDir / "replays";

    // Comes before the store is opened, so registering a build needs no database. Only the id goes
    // to stdout, where a script can capture it.
    if (!registerGame.empty()) {
        try {
            const std::string id = scores::BuildRegistry(config.buildsDir).Register(registerGame);
            std::printf("%s\n", id.c_str());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "paddledunk-scores: %s\n", e.what());
            return 1;
        }
    }

    // SIGINT and SIGTERM stop it cleanly; a child's pipe closing must not end it.
    signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that starts them, so this must come before any are
    // started. A thread with these signals unblocked could take one by its default action and end
    // the process at once. One that arrives during start-up stays pending until the stopper waits
    // for it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<scores::Store> store;
    try {
        // Migration is on by default in OpenStore, so --migrate-only has nothing left to do below
        // but report the version.
        store = scores::OpenStore(database);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "paddledunk-scores: %s\n", e.what());
        return 1;
    }
    // Read now because the store is moved into the server further down.
    const int schema = store->SchemaVersion();
    if (migrateOnly) {
        std::printf("schema version %d\n", schema);
        return 0;
    }
    // config is moved from on the next line; the messages below read this copy instead.
    scores::ServerConfig shown = config;
    scores::ScoresServer server(std::move(config), std::move(store));
    // A negative result means the address could not be bound. With --port 0 the real port is known
    // only from this value, which is why the listening line prints it and not shown.port.
    const int port = server.Bind();
    if (port < 0) {
        std::fprintf(stderr, "paddledunk-scores: cannot listen on %s:%d\n", shown.host.c_str(),
                     shown.port);
        return 1;
    }
    scores::LogLine("schema version " + std::to_string(schema) + "; builds in " +
                    shown.buildsDir.string() + "; proofs up to " +
                    std::to_string(server.ProofLimitBytes()) + " bytes");
    std::printf("listening on %s:%d\n", shown.host.c_str(), port);
    // stdout is fully buffered when it is not a terminal, so without the flush a process waiting
    // on a pipe for this line would not see it.
    std::fflush(stdout);
    // Turns a signal into an ordinary call to Stop, made on a normal thread and not in a signal
    // handler. It holds references to locals of main, so it must be joined before they go.
    std::thread stopper([&] {
        int got = 0;
        sigwait(&stopSignals, &got);
        scores::LogLine("stopping on signal " + std::to_string(got));
        server.Stop();
    });
    const bool ok = server.Run();
    if (stopper.joinable()) {
        // When Run ends without a signal, the stopper is still in sigwait and join would wait
        // forever. This SIGTERM wakes it; being blocked, it is taken by sigwait and does not end
        // the process. The stopping line is then logged with this signal's number, and Stop is
        // called after Run has returned.
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    }
    return ok ? 0 : 1;
}
