#include "platform/ads/AdsSystem.h"

#include "platform/ads/SandboxAdClient.h"

namespace pd {

// The networks do not pause with the game's time scale; headless, the engine's clock still
// moves by whole frames, so a seeded run answers at the same frames every time.
AdsSystem::AdsSystem(Engine& engine)
    : engine_(engine),
      queue_(std::make_unique<ServiceQueue>([&engine] { return engine.Time().unscaledTime; })) {
    auto sandbox = std::make_unique<SandboxAdClient>(engine, *queue_);
    sandbox_ = sandbox.get();
    client_ = std::move(sandbox);
}

AdsSystem::~AdsSystem() {
    client_.reset();
}

void AdsSystem::SetClient(std::unique_ptr<AdClient> client) {
    client_ = std::move(client);
    sandbox_ = nullptr;
}

void AdsSystem::DeliverAnswers() {
    if (sandbox_) sandbox_->Tick(engine_.Time().unscaledDeltaTime);
    queue_->Release();
}

}  // namespace pd
