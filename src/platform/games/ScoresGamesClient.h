#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/JsonFwd.h"
#include "platform/games/GamesClient.h"

namespace pd {

class Engine;
class ServiceQueue;
class ProofKeeper;

// Where our scores service is: settings.json's "scores" section ({"url": "https://..."}).
struct ScoresSettings {
    std::string url;  // "" when the game has no service (the sandbox stands in)
    // Reads the section; a refusal (plain http to anything but this machine, a malformed
    // address) leaves the url empty and says why.
    static ScoresSettings Read(const Json& settings, std::string& refusal);
    // "" when the address may be used: https, or http to a loopback address only.
    static std::string CheckUrl(const std::string& url);
};

// The games client of our own scores service.
class ScoresGamesClient : public GamesClient {
public:
    ScoresGamesClient(Engine& engine, ServiceQueue& queue, ProofKeeper& proofs,
                      ScoresSettings settings);
    ~ScoresGamesClient() override;

    void InitializeInstance(const GamesClientConfiguration& config) override;
    void SetDebugLogEnabled(bool enabled) override;
    void Activate() override;
    void Authenticate(std::function<void(bool)> callback) override;
    void ReportScore(int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> callback) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;
    void Tick() override;

private:
    Engine& engine_;
    ServiceQueue& queue_;
    ProofKeeper& proofs_;
    ScoresSettings settings_;
};

}  // namespace pd
