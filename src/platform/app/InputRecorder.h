#pragma once
#include <filesystem>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Math.h"

namespace pd {

// Writes down the touches and back presses a session received, as a script that plays them
// again on the same frames (--record).
class InputRecorder {
public:
    // After the frame's input has arrived, before the frame runs.
    void Capture(Engine& engine);
    // Inside the frame, once every system that gives input has had its turn: `time` is the
    // clock as it read before the frame, which is what playback compares against.
    void Capture(Engine& engine, double time);
    // A '#' line, for what the playback must be told besides the input (the seed).
    void Note(const std::string& text) { text_ += "# " + text + "\n"; }
    const std::string& Text() const { return text_; }
    bool Write(const std::filesystem::path& file, std::string& error) const;

private:
    void Line(double time, const std::string& action);
    void Line(double time, const std::string& action, double x, double yFromTop);

    std::string text_ = "# recorded by paddledunk --record\n";
    Vec2 last_;
};

// Input reaches the engine before the frame (SDL, a script) and inside it (the built-in player's
// EarlyUpdate). Added after every system that gives input, this one sees all of it, stamped with
// the clock as it read before the frame: the time the playback compares against.
class RecordPoint : public Engine::System {
public:
    RecordPoint(Engine& engine, InputRecorder& recorder)
        : engine_(engine), recorder_(recorder), stamp_(engine.Time().unscaledTime) {}
    void EarlyUpdate() override { recorder_.Capture(engine_, stamp_); }
    void LateUpdate() override { stamp_ = engine_.Time().unscaledTime; }

private:
    Engine& engine_;
    InputRecorder& recorder_;
    double stamp_;
};

}  // namespace pd
