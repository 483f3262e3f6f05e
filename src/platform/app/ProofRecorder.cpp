/*
 * Builds one proof at a time from three calls a frame. Capture appends the frame's time step and
 * touches, BeforeEndOfFrame asks the rules for a final score and hands the proof so far to the
 * listener, and AfterEndOfFrame starts anew when a scene has just loaded. They must come in that
 * order: a recording begun at the end of one frame takes the next Capture as its frame 0.
 */
#include "platform/app/ProofRecorder.h"

#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/UiSystem.h"

namespace pd {

// Leaves lastGameOver_ alone, so it can still be read after a recording ran too long.
void ProofRecorder::Stop() {
    recording_ = false;
    over_ = false;
    proof_ = Proof{};
}

void ProofRecorder::Capture(Engine& engine) {
    if (!recording_) return;
    const float dt = engine.Time().deltaTime;
    seconds_ += dt;
    // Past what a proof may hold nothing more could be proven in this scene.
    if (seconds_ > Proof::kMaxGameSeconds || proof_.frames.size() >= maxFrames_) {
        Stop();
        return;
    }
    const auto frame = static_cast<uint32_t>(proof_.frames.size());
    proof_.frames.push_back(dt);
    // The held list stays empty until a frame is held. If frame 3 is the first, it is filled with
    // three false and one true; from then on it grows by one entry a frame, in step with frames.
    if (engine.FrameHeld()) {
        proof_.held.resize(frame, false);
        proof_.held.push_back(true);
    } else if (!proof_.held.empty()) {
        proof_.held.push_back(false);
    }
    const Input& in = engine.GetInput();
    const Vec2 p = in.TouchPosition();
    using Kind = Proof::Touch::Kind;
    auto add = [&](Kind kind) {
        proof_.touches.push_back(
            {frame, kind, p, kind == Kind::Press && engine.Ui().TouchOwnedByUi()});
    };
    // As the input recorder: a finger handing over ends one touch and begins the next; a tap
    // within one frame begins and ends.
    const bool endFirst = in.TouchEnded() && in.TouchBegan() && in.TouchHeld();
    if (endFirst) add(Kind::Release);
    if (in.TouchBegan()) {
        add(Kind::Press);
    } else if (in.TouchHeld() && !(p == last_)) {
        add(Kind::Move);
    }
    if (in.TouchEnded() && !endFirst) add(Kind::Release);
    last_ = p;
}

void ProofRecorder::BeforeEndOfFrame(Engine& engine) {
    if (!recording_ || !rules_.roundOver) return;
    const std::optional<int64_t> score = rules_.roundOver(engine);
    // over_ lets a round be reported once while the score stays set; it must become empty before
    // another game over counts.
    if (score && !over_) {
        proof_.score = *score;
        lastGameOver_ = GameOver{proof_.frames.size(), *score};
        if (listener_) listener_(proof_);
    }
    over_ = score.has_value();
}

void ProofRecorder::AfterEndOfFrame(Engine& engine, double stepCarry) {
    if (!engine.GetScene().JustLoaded()) return;
    Stop();
    lastGameOver_.reset();
    if (engine.GetScene().Name() != rules_.scene) return;
    recording_ = true;
    seconds_ = 0;
    const Input& in = engine.GetInput();
    last_ = in.TouchPosition();
    // A finger already down when the scene starts brings no new press, so it is noted apart from
    // the touches.
    if (in.TouchHeld()) {
        proof_.heldAtStart =
            Proof::Touch{0, Proof::Touch::Kind::Press, last_, engine.Ui().TouchOwnedByUi()};
    }
    proof_.build = build_;
    proof_.scene = rules_.scene;
    proof_.seed = engine.MatchSeed();
    proof_.screenWidth = engine.ScreenWidth();
    proof_.screenHeight = engine.ScreenHeight();
    proof_.fixedStep = engine.Time().fixedDeltaTime;
    proof_.gravity = engine.Physics().Gravity();
    proof_.stepCarry = stepCarry;
    proof_.conditions = rules_.conditions ? rules_.conditions(engine) : "{}";
}

}  // namespace pd
