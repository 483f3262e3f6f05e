#include <gtest/gtest.h>

#include <vector>

#include "platform/app/FrameTiming.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/physics/Body.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

// Makes a moving ball in its per-frame hook, after the frame's physics, as the cannons do.
class Launcher : public Component {
public:
    int framesLeft = 0;
    std::vector<SceneObject*> made;
    void Update() override {
        if (framesLeft <= 0) return;
        --framesLeft;
        SceneObject* ball = GetScene().CreateObject("Ball");
        ball->SetPosition({0, 5, 0});
        auto* body = ball->AddComponent<Body>();
        body->gravityScale = 0;
        body->SetVelocity({3, -1});
        made.push_back(ball);
    }
    static void Describe(ComponentSchema<Launcher>&) {}
};

class FrameTimingTest : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        GetEngine().Registry().Register<Launcher>("Launcher");
        LoadSceneJson(R"({"scene": "Timing", "objects": [
            {"name": "Cannon", "components": {"Launcher": {}}}]})");
        GetEngine().Time().fixedDeltaTime = 1.f / 30.f;
    }
    Launcher& Cannon() { return *Get("Cannon").GetComponent<Launcher>(); }
    // Frames of the given lengths, each watched as a window's frame would be.
    // works: each frame's own work, 2 ms when not given; firstShown: the first frame drawn.
    void Run(FrameTiming& timing, const std::vector<float>& gaps,
             const std::vector<double>& works = {}, size_t firstShown = 0) {
        for (size_t i = 0; i < gaps.size(); ++i) {
            const float gap = gaps[i];
            GetEngine().Frame(gap);
            timing.AfterFrame(GetEngine(), gap, works.empty() ? 0.002 : works[i], i >= firstShown);
        }
    }
};

// Launched on frames of every phase of the step (with and without a step in the next frame,
// on an even clock and on a jittering one), no ball is ever drawn where it was the frame before.
TEST_F(FrameTimingTest, ALaunchedBallIsNeverDrawnInPlace) {
    const std::vector<std::vector<float>> clocks = {
        std::vector<float>(40, 1.f / 60.f),
        {0.0166f, 0.0168f, 0.0151f, 0.0183f, 0.0166f, 0.0167f, 0.0199f, 0.0134f, 0.0166f, 0.0167f,
         0.0166f, 0.0172f, 0.0161f, 0.0167f, 0.0166f, 0.0167f, 0.0166f, 0.0167f, 0.0166f, 0.0167f}};
    for (size_t c = 0; c < clocks.size(); ++c) {
        Cannon().framesLeft = 6;
        FrameTiming timing;
        Run(timing, clocks[c]);
        EXPECT_EQ(timing.StoodStill(), 0u) << "clock " << c;
        // Every ball has been through its first step, and so is drawn.
        for (SceneObject* ball : Cannon().made) EXPECT_FALSE(ball->AwaitsFirstStep());
        Cannon().made.clear();
    }
}

// The first frame drawn loads what it draws; the gap that carries its length, and those before,
// are not slow frames. A long gap is the frame's own when its work ran past the slot, else the
// wait's.
TEST_F(FrameTimingTest, CountsGapsPastOneFrameAndWhoseTheyAre) {
    FrameTiming timing;
    // Frame 0 is not drawn (a scene just loaded); frame 1 is, in 70 ms. A later gap of 19 ms
    // follows 2 ms of work (woken late), one of 21 ms follows 20 ms of work.
    Run(timing, {1.f / 60.f, 0.02f, 0.08f, 1.f / 60.f, 0.0190f, 1.f / 60.f, 0.0210f, 0.0167f},
        {0.002, 0.07, 0.002, 0.002, 0.002, 0.020, 0.002, 0.002}, 1);
    EXPECT_EQ(timing.SlowFrames(), 2u);
    EXPECT_EQ(timing.SlowWork(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(timing.LongestGap()), 0.0210f);
}

// A frame that begins a little past its slot is still shown at the next refresh as long as it
// ends within its slot; one that does not end in time is counted, whether it began late or ran
// long.
TEST_F(FrameTimingTest, CountsFramesThatEndPastTheirSlot) {
    struct Case {
        double late, work;
        bool past;
    };
    const std::vector<Case> cases = {
        {0.0004, 0.002, false}, {0.0, 0.0166, false}, {0.0004, 0.0165, true},
        {0.005, 0.012, true},   {0.0, 0.018, true},
    };
    for (const Case& c : cases) {
        FrameTiming timing;
        Run(timing, std::vector<float>(3, 1.f / 60.f));  // the first frames are not counted
        timing.Began(c.late, true);
        GetEngine().Frame(1.f / 60.f);
        timing.AfterFrame(GetEngine(), 1.f / 60.f, c.work, true);
        EXPECT_EQ(timing.PastSlot(), c.past ? 1u : 0u) << c.late << " late, " << c.work;
    }
}

// The frames that load a scene and settle into it are told apart from those of play.
TEST_F(FrameTimingTest, SlowFramesNearASceneChangeAreCountedApart) {
    FrameTiming timing;
    std::vector<float> steady(40, 1.f / 60.f);
    Run(timing, steady);
    std::vector<float> slow(40, 1.f / 60.f);
    slow[1] = slow[10] = slow[35] = 0.02f;  // the load's frame, one settling, one of play
    GetScene().LoadSceneFromJson(R"({"scene": "Next", "objects": []})", "Next.json");
    Run(timing, slow);
    EXPECT_EQ(timing.SlowFrames(), 3u);
    EXPECT_EQ(timing.SlowAtSceneChange(), 2u);
}

}  // namespace
}  // namespace pd
