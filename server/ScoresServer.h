#pragma once
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

#include "Builds.h"
#include "RateLimiter.h"
#include "Replay.h"
#include "Store.h"

namespace scores {

struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 8080;  // 0 takes a free one
    std::filesystem::path buildsDir;
    std::filesystem::path workDir;  // replays run in folders of their own below it
    // The boards scores go to; the game names its board by its leaderboard identifier.
    std::vector<std::string> boards = {"CgkI7pL2k9YeEAIQAQ"};
    std::string pageOrigin;                   // the one origin CORS lets in; empty: none
    std::vector<std::string> trustedProxies;  // whose X-Forwarded-For is believed
    double maxGameSeconds = 3600;
    double replayWallSeconds = 30;
    uint64_t replayMemoryMb = 1024;  // 0: no address-space limit (sanitizer builds need that)
    int replayWorkers = 0;           // 0: one per core
    int threads = 0;                 // HTTP workers; 0: four per replay worker, at least 16
    double replayQueueSeconds = 10;  // how long a proof waits for a free replay worker
    size_t proofBytesPerGameSecond = 4096;
    double requestsPerMinute = 600;  // per client address, all requests
    double requestBurst = 120;
    double accountsPerHour = 10;  // account creations per client address
    double accountBurst = 5;
    double writesPerHour = 120;  // submissions and renames per account
    double writeBurst = 30;
};

// The scores service's HTTP interface on one store. Bad input gets a JSON error naming what is
// wrong and changes nothing; every score it keeps was reproduced by replaying its proof with
// the build that made it.
class ScoresServer {
public:
    ScoresServer(ServerConfig config, std::unique_ptr<Store> store);
    ~ScoresServer();

    int Bind();  // the port it listens on, or -1
    bool Run();  // serves until Stop
    void Stop();

    // The largest request body: a proof of a round as long as the game-time bound, and room
    // for the rest of the request.
    size_t ProofLimitBytes() const;
    static constexpr size_t kSmallBodyBytes = 4096;

private:
    void Routes();
    httplib::Server::HandlerResponse Screen(const httplib::Request& req, httplib::Response& res);
    std::string ClientAddress(const httplib::Request& req) const;
    std::optional<Account> Authorised(const httplib::Request& req, httplib::Response& res);
    bool KnownBoard(const std::string& board, httplib::Response& res) const;

    void CreateAccount(const httplib::Request& req, httplib::Response& res);
    void ShowAccount(const httplib::Request& req, httplib::Response& res);
    void Rename(const httplib::Request& req, httplib::Response& res);
    void SubmitScore(const httplib::Request& req, httplib::Response& res);
    void ShowTop(const httplib::Request& req, httplib::Response& res);
    void ShowRank(const httplib::Request& req, httplib::Response& res);

    ServerConfig config_;
    std::unique_ptr<Store> store_;
    BuildRegistry builds_;
    httplib::Server http_;
    std::counting_semaphore<4096> replaySlots_;
    RateLimiter requests_, accounts_, writes_;
};

}  // namespace scores
