#pragma once
#include <memory>

#include "platform/ads/ServiceQueue.h"
#include "platform/core/Engine.h"
#include "platform/games/GamesClient.h"
#include "platform/games/ProofKeeper.h"

namespace pd {

class SandboxGamesClient;
class ScoresGamesClient;

// The engine's games-service client and the queue through which its answers reach the main
// loop, at the start of each frame. The client is our scores service when settings.json's
// "scores" section gives its address (and the run is not --offline), else the sandbox.
class GamesSystem {
public:
    explicit GamesSystem(Engine& engine);
    ~GamesSystem();

    GamesClient& Client() { return *client_; }
    SandboxGamesClient* Sandbox() { return sandbox_; }
    ScoresGamesClient* Scores() { return scores_; }
    ServiceQueue& Queue() { return *queue_; }
    // The best proven round of this build.
    ProofKeeper& Proofs() { return *proofs_; }
    void SetClient(std::unique_ptr<GamesClient> client);

    // Once a frame: the answers that are due reach their listeners.
    void DeliverAnswers();

private:
    std::unique_ptr<ServiceQueue> queue_;
    std::unique_ptr<ProofKeeper> proofs_;
    std::unique_ptr<GamesClient> client_;
    SandboxGamesClient* sandbox_ = nullptr;
    ScoresGamesClient* scores_ = nullptr;
};

}  // namespace pd
