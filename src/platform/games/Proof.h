#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/JsonFwd.h"
#include "platform/core/Math.h"

namespace pd {

// One round as the match's simulation took it in, from its scene's start to a game over: the
// build, the seed of the match's stream, the screen the touches were made on, the physics
// settings, what the game dressed the round in, each frame's game-time length and the touches
// as the match read them. Replayed by the same build it ends in the same game over.
struct Proof {
    static constexpr int kVersion = 1;
    // The longest round a proof is made for (and verified by default): past it a scene's
    // recording stops, and it costs a verifier more than a score is worth.
    static constexpr double kMaxGameSeconds = 3600;
    // Frames beyond the game time: a paused match (the settings open, a held game) has frames of
    // no length. At most 240 a second of play and ten minutes of 60 still ones besides.
    static uint64_t MaxFrames(double maxGameSeconds) {
        return static_cast<uint64_t>(maxGameSeconds * 240.0) + 36000;
    }

    struct Touch {
        enum class Kind : uint8_t { Press = 1, Move = 2, Release = 3 };
        uint32_t frame = 0;  // index into frames
        Kind kind = Kind::Press;
        Vec2 position;      // screen pixels from the bottom left, as the input holds them
        bool onUi = false;  // a press that landed on the UI (a button, a popup): not the match's
    };

    std::string build;
    std::string scene;
    uint32_t seed = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    float fixedStep = 0;
    Vec2 gravity;
    double stepCarry = 0;           // the physics clock's remainder as the scene started
    std::string conditions = "{}";  // the game's own (skins worn, camera size), a JSON object
    std::vector<float> frames;      // each frame's game-time length
    // Whether each frame was held (the game stood still: no game time, no per-frame hooks of the
    // scene); empty when none was.
    std::vector<bool> held;
    bool Held(size_t frame) const { return frame < held.size() && held[frame]; }
    std::vector<Touch> touches;  // in frame order, as they arrived within a frame
    // A touch already down as the scene started (it began on the scene before): its frame and
    // kind mean nothing.
    std::optional<Touch> heldAtStart;
    int64_t score = 0;

    double GameSeconds() const;
};

// The proof as compact JSON: numbers written as the shortest text that reads back the same.
std::string EncodeProof(const Proof& proof);
// Checks every field and bound; nullopt with the reason when the text is not a proof.
std::optional<Proof> DecodeProof(std::string_view text, uint64_t maxFrames, std::string& error);

}  // namespace pd
