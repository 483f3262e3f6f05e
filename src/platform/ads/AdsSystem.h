#pragma once
#include <memory>

#include "platform/ads/AdClient.h"
#include "platform/ads/ServiceQueue.h"
#include "platform/core/Engine.h"

namespace pd {

class SandboxAdClient;

// The engine's ad client (the sandbox unless a binding for phones replaces it) and the queue
// through which its answers reach the main loop, at the start of each frame.
class AdsSystem {
public:
    explicit AdsSystem(Engine& engine);
    ~AdsSystem();

    AdClient& Client() { return *client_; }
    // Null once another client has taken the sandbox's place.
    SandboxAdClient* Sandbox() { return sandbox_; }
    ServiceQueue& Queue() { return *queue_; }
    void SetClient(std::unique_ptr<AdClient> client);

    // Once a frame: the answers that are due reach their listeners.
    void DeliverAnswers();

private:
    Engine& engine_;
    std::unique_ptr<ServiceQueue> queue_;  // outlives the client, whose answers it carries
    std::unique_ptr<AdClient> client_;
    SandboxAdClient* sandbox_ = nullptr;
};

}  // namespace pd
