#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace pd {

class Engine;

// One line of a script.
struct ScriptAction {
    enum class Kind { Tap, Press, Move, Release, Click, Back, Type };
    double time = 0;  // seconds on the run's clock (unscaled, so a paused game can be resumed)
    Kind kind = Kind::Tap;
    // As written: pixels of the game view, origin top left. Doubles, so that a recorded touch
    // turned back to the bottom-left origin is the very float the device gave.
    struct {
        double x = 0, y = 0;
    } point;
    std::string name;  // the object a click aims at; the text typed
    int line = 0;
};

// Timed input read from a file, one action a line:
//   1.5 tap X Y | 2 press X Y | 2.4 move X Y | 3 release | 4 click NAME | 5 back
//   6 type TEXT (into a field being edited) | 7 enter
// '#' starts a comment; times never go down. X Y are pixels from the top-left corner, as in a
// screenshot. A tap, a click and a back are down on one frame and up on the next.
class InputScript {
public:
    // Null and "file:line: what is wrong" on the first bad line.
    static std::optional<InputScript> Parse(std::string_view text, const std::string& file,
                                            std::string& error);
    static std::optional<InputScript> Load(const std::filesystem::path& path, std::string& error);

    const std::vector<ScriptAction>& Actions() const { return actions_; }
    bool Finished() const { return next_ >= actions_.size() && !releasePending_; }

    // Before each frame: hands the engine's input everything that is due by its clock.
    void Feed(Engine& engine);

private:
    bool Deliver(Engine& engine, const ScriptAction& action);

    std::vector<ScriptAction> actions_;
    size_t next_ = 0;
    bool releasePending_ = false;  // the up half of a tap, click or back, for the next frame
    ScriptAction::Kind pendingKind_ = ScriptAction::Kind::Tap;
};

}  // namespace pd
