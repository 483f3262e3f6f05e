#include "platform/app/InputRecorder.h"

#include <cstdio>
#include <fstream>

#include "platform/core/Engine.h"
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

// Every digit a float holds: a finger off by a hundredth of a pixel is a different game.
std::string Coordinate(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}
}  // namespace

void InputRecorder::Line(double time, const std::string& action) {
    text_ += Number(time, "%.6f") + " " + action + "\n";
}

void InputRecorder::Line(double time, const std::string& action, Vec2 at) {
    text_ += Number(time, "%.6f") + " " + action + " " + Coordinate(at.x) + " " + Coordinate(at.y) +
             "\n";
}

void InputRecorder::Capture(Engine& engine) {
    Capture(engine, engine.Time().unscaledTime);
}

void InputRecorder::Capture(Engine& engine, double now) {
    const Input& in = engine.GetInput();
    const Vec2 p = in.TouchPosition();
    const Vec2 fromTop{p.x, static_cast<float>(engine.ScreenHeight()) - p.y};
    // A finger handing over to the next one ends one touch and begins another, in that order;
    // a tap inside one frame begins and ends, in that order.
    const bool endFirst = in.TouchEnded() && in.TouchBegan() && in.TouchHeld();
    if (endFirst) Line(now, "release");
    if (in.TouchBegan()) {
        Line(now, "press", fromTop);
    } else if (in.TouchHeld() && !(p == last_)) {
        Line(now, "move", fromTop);
    }
    if (in.TouchEnded() && !endFirst) Line(now, "release");
    if (in.BackPressed()) Line(now, "back");
    last_ = p;
}

bool InputRecorder::Write(const std::filesystem::path& file, std::string& error) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text_;
    out.close();
    if (!out) {
        error = "cannot write the recorded input to " + file.string();
        return false;
    }
    return true;
}

}  // namespace pd
