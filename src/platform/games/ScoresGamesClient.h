#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/OverlaySpawner.h"
#include "platform/core/JsonFwd.h"
#include "platform/core/ObjectId.h"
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

// One request to the service and its answer. `status` 0: no answer (`error` says why).
struct ScoresRequest {
    std::string method;  // GET, POST, PUT
    std::string path;    // "/v1/accounts/me"
    std::string token;   // the account's, or "" for none
    std::string body;    // JSON, or ""
};
struct ScoresResponse {
    int status = 0;
    std::string body;
    std::string error;
};
// Blocking: runs off the main loop. https checks the server's certificate against the system's
// authorities and its name; nothing but loopback is spoken to in plain http (ScoresSettings).
ScoresResponse SendToScores(const std::string& url, const ScoresRequest& request);
// The browser's: the page's fetch, answering later on the main loop. The browser checks
// certificates, and the service's CORS rules decide whether the page may read the answer.
void FetchFromScores(const std::string& url, const ScoresRequest& request,
                     std::function<void(ScoresResponse)> done);

// The games client of our own scores service. Sign-in creates an account the first time (the
// service names it "Player 4821") and keeps its token in a file of its own beside the
// preferences ("scores-account.json", mode 0600), then reuses it. A submission sends the proof of
// the best round this build ended in a game over, whatever score the caller names: the board
// ranks proven game-over scores only, and without a proof nothing is sent. The leaderboard
// screen shows the top ten, the player's rank ("you" marked) and a button to rename the account.
// Requests run on the queue's worker; every answer comes back on the main loop through it.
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

    bool SignedIn() const { return !token_.empty() && signedIn_; }
    const std::string& Name() const { return name_; }
    bool LeaderboardShown() const;
    bool CloseLeaderboard();
    // The rename field of the leaderboard screen: typing goes to it until Enter sends it.
    bool Renaming() const { return renaming_; }
    void StartRename();
    // What the last refusal or failure said ("" after a success), for the screen and tests.
    const std::string& LastProblem() const { return problem_; }
    static std::filesystem::path AccountFile(const std::filesystem::path& dataDir);

private:
    struct Pending {
        std::vector<std::function<void(bool)>> callbacks;
    };
    void Send(ScoresRequest request, std::function<void(const ScoresResponse&)> answer);
    void SubmitBest(std::vector<std::function<void(bool)>> callbacks);
    void FillLeaderboard();
    void SendName(const std::string& name);
    void Debug(const std::string& text);
    void SetScreenText(const std::string& child, const std::string& text);

    Engine& engine_;
    ServiceQueue& queue_;
    ProofKeeper& proofs_;
    ScoresSettings settings_;
    OverlaySpawner overlays_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::filesystem::path file_;
    std::string token_;
    std::string name_;
    bool signedIn_ = false;
    bool debug_ = false;
    bool signingIn_ = false;
    std::vector<std::function<void(bool)>> signInWaiters_;
    std::vector<std::function<void(bool)>> toSubmit_;  // asked since the last frame
    int64_t acceptedScore_ = -1;                       // the best the service holds of ours
    std::string board_;
    ObjectId screen_;
    bool renaming_ = false;
    std::string edited_;
    std::string problem_;
};

}  // namespace pd
