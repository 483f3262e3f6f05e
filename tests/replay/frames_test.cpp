#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/InputRecorder.h"
#include "platform/app/InputScript.h"
#include "platform/input/Input.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

// What the frame's components see of the input, frame by frame. It sits in the input driver's
// slot, where the built-in player would give its input.
class InputProbe : public InputDriver {
public:
    explicit InputProbe(Engine& engine) : engine_(engine) {}
    void Drive() override {
        const Input& in = engine_.GetInput();
        char line[128];
        std::snprintf(line, sizeof line, "%llu b%d h%d e%d k%d %.9g %.9g",
                      static_cast<unsigned long long>(engine_.Time().frameCount), in.TouchBegan(),
                      in.TouchHeld(), in.TouchEnded(), in.BackPressed(), in.TouchPosition().x,
                      in.TouchPosition().y);
        seen.push_back(line);
    }
    std::vector<std::string> seen;

private:
    Engine& engine_;
};

class RecordedFrames : public test::EngineFixture {
protected:
    // Runs `frames` frames; `before(n)` gives the input of frame n as a device would.
    std::vector<std::string> Run(int frames, const std::function<void(int)>& before,
                                 InputRecorder* recorder) {
        Boot();
        LoadSceneJson(R"({"scene": "T", "objects": []})");
        auto owned = std::make_unique<InputProbe>(GetEngine());
        InputProbe& probe = *owned;
        GetEngine().SetDriver(std::move(owned));
        GetEngine().SetRecorder(recorder);
        for (int n = 1; n <= frames; ++n) {
            before(n);
            GetEngine().Frame(1.f / 60.f);
        }
        GetEngine().SetRecorder(nullptr);
        std::vector<std::string> seen = probe.seen;
        GetEngine().SetDriver(nullptr);
        return seen;
    }
};

TEST_F(RecordedFrames, PlaybackGivesEveryFrameTheInputItHad) {
    Input* in = nullptr;
    // Fractional positions, a drag that goes on while the back key is down and up, a tap
    // inside one frame, and a press on the very next frame.
    const auto device = [&](int n) {
        in = &GetEngine().GetInput();
        const float x = 100.f + 7.37f * static_cast<float>(n);
        if (n == 3) in->Press({x, 300.25f});
        if (n > 3 && n < 12) in->Move({x, 300.25f + 0.001f * static_cast<float>(n)});
        if (n == 6) in->Back(true);
        if (n == 7) in->Back(false);
        if (n == 12) in->Release();
        if (n == 15) {
            in->Press({500.5f, 900.125f});
            in->Release();
        }
        if (n == 16) in->Press({20.f, 40.f});
        if (n == 18) in->Release();
    };
    InputRecorder recorder;
    const auto live = Run(22, device, &recorder);

    std::string error;
    auto script = InputScript::Parse(recorder.Text(), "rec.txt", error);
    ASSERT_TRUE(script) << error;
    const auto replayed = Run(
        22, [&](int) { script->Feed(GetEngine()); }, nullptr);
    EXPECT_EQ(live, replayed) << recorder.Text();
}

}  // namespace
}  // namespace pd
