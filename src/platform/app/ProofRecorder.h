#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/games/Proof.h"

namespace pd {

// What the engine must be told of the game to prove its rounds.
struct ProofRules {
    std::string scene;  // the match: its rounds are recorded from the scene's start
    // The round's score once it is over (no lives left), else nothing.
    std::function<std::optional<int64_t>(Engine&)> roundOver;
    // What the game dresses a round in besides the seed (skins, the camera's size): a JSON object.
    std::function<std::string(Engine&)> conditions;
    // Before a replay boots: dresses the run as a proof's conditions say. Returns why it cannot
    // ("" when it could).
    std::function<std::string(Engine&, const std::string& conditions)> wear;
};

// Writes down what the match's simulation takes in, frame by frame, from the match scene's
// start; at every game over it hands the proof of that round (every frame since the scene's
// start) to its listener. A replay runs one too, to see where its game over comes.
class ProofRecorder {
public:
    ProofRecorder(ProofRules rules, std::string build) : rules_(std::move(rules)) {
        build_ = std::move(build);
    }
    void SetListener(std::function<void(const Proof&)> listener) {
        listener_ = std::move(listener);
    }

    // In the frame's input step, once the UI has taken the touch or left it.
    void Capture(Engine& engine);
    // Before the end of the frame (objects going, a scene loading): was the round lost?
    void BeforeEndOfFrame(Engine& engine);
    // After it: a match scene that loaded starts a new recording. `stepCarry`: the physics
    // clock's remainder, which the scene's first frame adds to.
    void AfterEndOfFrame(Engine& engine, double stepCarry);

    struct GameOver {
        size_t frames = 0;  // the recording's length at the game over
        int64_t score = 0;
    };
    // The last game over of the scene being recorded.
    const std::optional<GameOver>& LastGameOver() const { return lastGameOver_; }
    bool Recording() const { return recording_; }
    size_t Frames() const { return proof_.frames.size(); }

private:
    void Stop();

    ProofRules rules_;
    std::string build_;
    std::function<void(const Proof&)> listener_;
    Proof proof_;
    bool recording_ = false;
    bool over_ = false;
    uint64_t maxFrames_ = Proof::MaxFrames(Proof::kMaxGameSeconds);
    double seconds_ = 0;
    Vec2 last_;
    std::optional<GameOver> lastGameOver_;
};

}  // namespace pd
