/*
 * Picks the games client once, at construction: the scores client when the settings yield an
 * address and the run is not offline, else the sandbox. Either one is given the shared queue,
 * whose due answers DeliverAnswers releases each frame before it ticks the client.
 */
#include "platform/games/GamesSystem.h"

#include <nlohmann/json.hpp>

#include "platform/games/SandboxGamesClient.h"
#include "platform/games/ScoresGamesClient.h"

namespace pd {

// On the engine's unscaled clock, as the ads: see AdsSystem.
GamesSystem::GamesSystem(Engine& engine)
    : queue_(std::make_unique<ServiceQueue>([&engine] { return engine.Time().unscaledTime; })) {
    queue_->SetWaitForAll(engine.Config().headless);
    proofs_ = std::make_unique<ProofKeeper>(engine.Config().dataDir, engine.Config().buildId,
                                            engine.GetLog(), *queue_);
    std::string refusal;
    Json scores = engine.Settings();
    if (const std::string& url = engine.Config().scoresUrl; !url.empty()) {
        // Replaces the whole section in the local copy, so a configured address also discards the
        // section's other keys.
        scores["scores"] = Json{{"url", url}};
    }
    ScoresSettings settings = ScoresSettings::Read(scores, refusal);
    if (!refusal.empty()) engine.GetLog().Error("scores: " + refusal + "; the sandbox stands in");
    if (!settings.url.empty() && !engine.Config().offline) {
        auto scores = std::make_unique<ScoresGamesClient>(engine, *queue_, *proofs_, settings);
        scores_ = scores.get();
        client_ = std::move(scores);
        return;
    }
    auto sandbox = std::make_unique<SandboxGamesClient>(engine, *queue_);
    sandbox_ = sandbox.get();
    client_ = std::move(sandbox);
}

GamesSystem::~GamesSystem() {
    // The client was given the queue and the proof keeper, so it goes before them.
    client_.reset();
}

void GamesSystem::SetClient(std::unique_ptr<GamesClient> client) {
    client_ = std::move(client);
    // Both may point to the client just destroyed.
    sandbox_ = nullptr;
    scores_ = nullptr;
}

void GamesSystem::DeliverAnswers() {
    queue_->Release();
    client_->Tick();
}

}  // namespace pd
