#include "platform/app/InputRecorder.h"

#include <charconv>
#include <cstdio>

#include "platform/core/Engine.h"
#include "platform/core/FileIo.h"
#include "platform/core/NumberText.h"
#include "platform/input/Input.h"

namespace pd {

namespace {
// Enough digits that a time read back is due on the very frame it was taken on.
std::string Number(double v, const char* format) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, v);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

// The shortest text that reads back as the same number: a finger off by a hundredth of a pixel
// is a different game.
std::string Coordinate(double v) {
    char buf[32];
    const auto [end, ec] = ToChars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "0";
}
}  // namespace

void InputRecorder::Line(double time, const std::string& action) {
    text_ += Number(time, "%.6f") + " " + action + "\n";
}

void InputRecorder::Line(double time, const std::string& action, double x, double yFromTop) {
    text_ += Number(time, "%.6f") + " " + action + " " + Coordinate(x) + " " +
             Coordinate(yFromTop) + "\n";
}

void InputRecorder::Capture(Engine& engine) {
    Capture(engine, engine.Time().unscaledTime);
}

void InputRecorder::Capture(Engine& engine, double now) {
    const Input& in = engine.GetInput();
    const Vec2 p = in.TouchPosition();
    // In double the flip is exact, and so is the playback's flip back.
    const double x = p.x, fromTop = static_cast<double>(engine.ScreenHeight()) - p.y;
    // A finger handing over to the next one ends one touch and begins another, in that order;
    // a tap inside one frame begins and ends, in that order.
    const bool endFirst = in.TouchEnded() && in.TouchBegan() && in.TouchHeld();
    if (endFirst) Line(now, "release");
    if (in.TouchBegan()) {
        Line(now, "press", x, fromTop);
    } else if (in.TouchHeld() && !(p == last_)) {
        Line(now, "move", x, fromTop);
    }
    if (in.TouchEnded() && !endFirst) Line(now, "release");
    if (in.BackPressed()) Line(now, "back");
    last_ = p;
}

bool InputRecorder::Write(const std::filesystem::path& file, const std::filesystem::path& dataDir,
                          std::string& error) const {
    const std::string failure = WriteOutputFile(file, dataDir, text_);
    if (!failure.empty()) {
        error = "cannot write the recorded input: " + failure;
        return false;
    }
    return true;
}

}  // namespace pd
