#pragma once
#include <memory>

#include "platform/ads/ServiceQueue.h"
#include "platform/core/Engine.h"
#include "platform/games/GamesClient.h"

namespace pd {

class SandboxGamesClient;

// The engine's games-service client (the sandbox unless a binding for phones replaces it) and
// the queue through which its answers reach the main loop, at the start of each frame.
class GamesSystem {
public:
    explicit GamesSystem(Engine& engine);
    ~GamesSystem();

    GamesClient& Client() { return *client_; }
    SandboxGamesClient* Sandbox() { return sandbox_; }
    ServiceQueue& Queue() { return *queue_; }
    void SetClient(std::unique_ptr<GamesClient> client);

    // Once a frame: the answers that are due reach their listeners.
    void DeliverAnswers();

private:
    std::unique_ptr<ServiceQueue> queue_;
    std::unique_ptr<GamesClient> client_;
    SandboxGamesClient* sandbox_ = nullptr;
};

}  // namespace pd
