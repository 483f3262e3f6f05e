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
    // Inside the frame, once everything that gives input has had its turn (the script, the
    // input driver): `time` is the clock as it read before the frame, which is what playback
    // compares against. The runtime does this when the recorder sits in its slot.
    void Capture(Engine& engine, double time);
    // A '#' line, for what the playback must be told besides the input (the seed).
    void Note(const std::string& text) { text_ += "# " + text + "\n"; }
    const std::string& Text() const { return text_; }
    // As an output: never in `dataDir`, never through a link at its name.
    bool Write(const std::filesystem::path& file, const std::filesystem::path& dataDir,
               std::string& error) const;

private:
    void Line(double time, const std::string& action);
    void Line(double time, const std::string& action, double x, double yFromTop);

    std::string text_ = "# recorded by paddledunk --record\n";
    Vec2 last_;
};

}  // namespace pd
