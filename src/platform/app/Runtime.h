#pragma once
#include <cstdint>
#include <memory>

#include "platform/core/Engine.h"

namespace pd {

class InputScript;
class InputRecorder;
class ProofRecorder;

// Input that arises inside the frame, after the clock has moved: the built-in player.
class InputDriver {
public:
    virtual ~InputDriver() = default;
    virtual void Drive() = 0;
};

// Shows a finished frame: the window's present, or the headless screenshot when it is due.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void Present() = 0;
    // The last Present left the screen showing the frame before (a new scene's pictures are
    // still being made): what the player sees is not the scene as it is.
    virtual bool ShowsEarlierFrame() const { return false; }
    // A player sees what it presents (a window), rather than a picture taken now and then:
    // only then may a touch meet a frame of the scene before.
    virtual bool ShowsAPlayer() const { return true; }
};

// Where a frame's time went, in seconds, so a long frame can tell what made it long.
struct FrameSplit {
    double input = 0;    // clock, driver, touch routing, recorder, service answers
    double physics = 0;  // starts and the fixed steps
    double update = 0;   // starts of what physics made, per-frame hooks
    double waiting = 0;  // delayed calls, routines, tweens
    double end = 0;      // destruction, a scene load, the store's hand-over, the script
    double present = 0;  // the presenter (draw and show)
    uint64_t steps = 0;  // fixed steps run
};

// The engine assembled: the core engine plus the platform's parts, and the one frame order.
// Every run (the game, tests, benchmarks) makes one of these.
class Runtime final : public Engine {
public:
    explicit Runtime(EngineConfig config);
    ~Runtime() override;

    AdsSystem& Ads() override;
    GamesSystem& Games() override;

    // One frame of the given real length:
    //  1. input (the device's and the script's came before the frame): the clock moves; the
    //     input driver; the UI's touch routing; the recorder; the service queues' answers
    //  2. physics: starts, then per whole fixed step the step hooks, one Box2D step and its
    //     contacts
    //  3. starts of what physics made, then the per-frame hooks
    //  4. delayed calls and routines, tweens
    //  5. end of frame: destroyed objects leave, a scene load happens, the store writes,
    //     the input's one-frame edges clear, the script hands over what is due by now
    //  6. the presenter (none headless)
    // Touches that begin between a scene's load and the first frame of it the presenter shows
    // are ignored: they are aimed at the old scene's picture.
    void Frame(float realDelta);
    // Runs until `seconds` of game time at 1/60 s a frame, or until quit is asked.
    void RunHeadless(double seconds);

    // The frame's slots; each takes null to leave it empty. None is owned but the driver.
    // A script set hands over at once what is due before the next frame.
    void SetScript(InputScript* script);
    void SetDriver(std::unique_ptr<InputDriver> driver) { driver_ = std::move(driver); }
    InputDriver* Driver() { return driver_.get(); }
    void SetRecorder(InputRecorder* recorder) { recorder_ = recorder; }
    void SetProofRecorder(ProofRecorder* recorder) { proofRecorder_ = recorder; }
    // A recorded round being played again: each frame's length is its game time (no scale, no
    // hold), touches reach no UI (the recording says whose they were) and no service answers;
    // the physics clock starts from the recorded remainder.
    void SetReplaying(bool on) { replaying_ = on; }
    void SetStepCarry(double carry) { accumulator_ = carry; }
    // One recorded frame of a replay: its game time, and whether the game stood held in it.
    void ReplayFrame(float gameDelta, bool held) {
        replayHeld_ = held;
        Frame(gameDelta);
        replayHeld_ = false;
    }
    void SetPresenter(Presenter* presenter);

    // The last frame's split.
    const FrameSplit& LastSplit() const { return split_; }

private:
    void ApplySettings(const Json& settings) override;

    std::unique_ptr<Input> input_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<UiSystem> ui_;
    std::unique_ptr<AdsSystem> ads_;
    std::unique_ptr<GamesSystem> games_;
    std::unique_ptr<InputDriver> driver_;
    InputScript* script_ = nullptr;
    InputRecorder* recorder_ = nullptr;
    ProofRecorder* proofRecorder_ = nullptr;
    bool replaying_ = false;
    bool replayHeld_ = false;
    Presenter* presenter_ = nullptr;
    bool soundHeld_ = false;  // the sound paused for a hold over every scene
    double accumulator_ = 0;
    FrameSplit split_;
};

}  // namespace pd
