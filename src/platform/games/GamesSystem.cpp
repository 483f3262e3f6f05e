/*
 * Owns the games-service client and the queue its answers wait in, starting with the sandbox
 * client until SetClient puts another in its place.
 */
#include "platform/games/GamesSystem.h"

#include "platform/games/SandboxGamesClient.h"

namespace pd {

// On the engine's unscaled clock, as the ads: see AdsSystem.
GamesSystem::GamesSystem(Engine& engine)
    : queue_(std::make_unique<ServiceQueue>([&engine] { return engine.Time().unscaledTime; })) {
    auto sandbox = std::make_unique<SandboxGamesClient>(engine, *queue_);
    sandbox_ = sandbox.get();
    client_ = std::move(sandbox);
}

GamesSystem::~GamesSystem() {
    // The sandbox client holds a reference to the queue, so it goes first.
    client_.reset();
}

void GamesSystem::SetClient(std::unique_ptr<GamesClient> client) {
    client_ = std::move(client);
    // It pointed into the client just replaced.
    sandbox_ = nullptr;
}

void GamesSystem::DeliverAnswers() {
    queue_->Release();
}

}  // namespace pd
