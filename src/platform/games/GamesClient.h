#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace pd {

// The games service's client configuration; the game builds it with every default.
struct GamesClientConfiguration {
    bool enableSavedGames = false;
    bool requestEmail = false;
    bool requestServerAuthCode = false;
};

// The games-service client (sign-in, leaderboards). Each callback comes once, later, on the
// main loop, never inside the call that asked for it.
class GamesClient {
public:
    virtual ~GamesClient() = default;
    virtual void InitializeInstance(const GamesClientConfiguration& config) = 0;
    virtual void SetDebugLogEnabled(bool enabled) = 0;
    // Makes this client the program's active games service.
    virtual void Activate() = 0;
    // Interactive sign-in: the player may be asked to choose an account.
    virtual void Authenticate(std::function<void(bool)> callback) = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboardId,
                             std::function<void(bool)> callback) = 0;
    // The service's own leaderboard screen over the game.
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
    // Once a frame on the main loop, after the answers that were due.
    virtual void Tick() {}
};

}  // namespace pd
