/*
 * Turns timed text into engine input in two stages. Parse reads the text line by line into a list
 * of actions whose times never decrease, or gives up at the first bad line with a message; Load
 * puts a bounded file read in front of it. Feed then walks the list by an index that never goes
 * back, compares each action's time with the engine's unscaled clock, and has Deliver turn it into
 * calls on the engine's Input. The up half of a tap, click or back stays pending until the
 * following Feed, so Feed must run once before each frame.
 */
#include "platform/app/InputScript.h"

#include <array>
#include <charconv>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/FileIo.h"
#include "platform/core/Log.h"
#include "platform/core/NumberText.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Ui.h"
#include "platform/render/UiSystem.h"

namespace pd {

namespace {

// Frame times add up in floating point; an action a hair past the clock is still due.
constexpr double kClockSlack = 1e-6;

// The first words of a line and how many it has: no action reads past its fifth, so a line
// costs no allocation however long it is.
struct LineWords {
    // Views into the line that was split: they hold good only as long as the script's text does.
    std::array<std::string_view, 5> first;
    size_t count = 0;
    // i must be below 5 even when count is larger, since words past the fifth are counted but not
    // kept.
    std::string_view operator[](size_t i) const { return first[i]; }
    size_t size() const { return count; }
};

// Splits on runs of spaces and tabs. "1.5 tap 10 20 x" gives a count of 5 with "x" as the last
// word kept; a sixth word would raise the count alone.
LineWords Words(std::string_view s) {
    LineWords out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        // Trailing blanks leave start equal to i at the end of the text, and that must not count
        // as a word.
        if (i > start) {
            if (out.count < out.first.size()) out.first[out.count] = s.substr(start, i - start);
            ++out.count;
        }
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A carriage return goes too, so a file with CRLF line ends reads the same as one with LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A word of the script as an error message quotes it: a terminal control sequence or a
// megabyte of one word stays out of the player's console.
std::string Quote(std::string_view word) {
    constexpr size_t kShown = 40;
    // The cut comes before the escaping, so the limit counts bytes of the word as written.
    std::string out = "\"" + EscapeForLog(word.substr(0, kShown));
    return out + (word.size() > kShown ? "...\"" : "\"");
}

std::optional<double> Number(std::string_view word) {
    double v = 0;
    const auto [end, ec] = FromChars(word.data(), word.data() + word.size(), v);
    // The whole word must be the number: "12px" stops short of the end and is refused, as is any
    // value that is not finite.
    if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

}  // namespace

std::optional<InputScript> InputScript::Parse(std::string_view text, const std::string& file,
                                              std::string& error) {
    InputScript script;
    double previous = 0;
    int lineNo = 0;
    size_t pos = 0;
    // The <= lets a last line without a newline through and still ends. For "1 back\n", 7
    // characters, pos goes 0, 7, 8: the turn at 7 sees an empty line and skips it. Empty text
    // gives a script with no actions.
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // The cut is made before the line is split, so neither a clicked name nor typed text can
        // hold a '#'.
        if (size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;

        auto fail = [&](const std::string& what) {
            error = file + ":" + std::to_string(lineNo) + ": " + what;
            return std::nullopt;
        };
        // The line is trimmed and not empty here, so there is at least one word and words[0] is
        // the time.
        const auto words = Words(line);
        const auto time = Number(words[0]);
        if (!time || *time < 0) {
            return fail("bad time " + Quote(words[0]) + " (expected seconds, 0 or more)");
        }
        // Equal times pass, and such actions keep the order of their lines. Feed stops at the
        // first action not yet due, so it relies on this order.
        if (*time < previous) {
            return fail("time " + std::string(words[0].substr(0, 40)) +
                        " goes back before the line above it (times never go down)");
        }
        if (words.size() < 2) return fail("an action must follow the time");
        ScriptAction a;
        a.time = *time;
        a.line = lineNo;
        const std::string_view action = words[1];
        // How many words the action may have, checked once after the branches. Those that take the
        // rest of the line set it to the full count, which turns the check off for them.
        size_t wanted = 2;
        if (action == "tap" || action == "press" || action == "move") {
            a.kind = action == "tap"     ? ScriptAction::Kind::Tap
                     : action == "press" ? ScriptAction::Kind::Press
                                         : ScriptAction::Kind::Move;
            if (words.size() < 4) return fail(std::string(action) + " needs X and Y");
            const auto x = Number(words[2]);
            const auto y = Number(words[3]);
            if (!x) return fail("bad number " + Quote(words[2]) + " for X");
            if (!y) return fail("bad number " + Quote(words[3]) + " for Y");
            a.point = {*x, *y};
            wanted = 4;
        } else if (action == "type") {
            a.kind = ScriptAction::Kind::Type;
            // The first "type" in the line is the action itself, because the word before it has
            // already parsed as a finite number. Blanks inside the text are kept, those around it
            // are dropped.
            a.name = std::string(Trim(line.substr(line.find("type") + 4)));
            if (a.name.empty()) return fail("type needs the text to type");
            wanted = words.size();
        } else if (action == "enter") {
            // Enter is typed text too, a lone newline, so Deliver needs no case for it.
            a.kind = ScriptAction::Kind::Type;
            a.name = "\n";
        } else if (action == "release" || action == "back") {
            a.kind = action == "back" ? ScriptAction::Kind::Back : ScriptAction::Kind::Release;
        } else if (action == "click") {
            a.kind = ScriptAction::Kind::Click;
            // The rest of the line, so a name may hold spaces.
            const size_t at = line.find("click") + 5;
            a.name = std::string(Trim(line.substr(at)));
            if (a.name.empty()) return fail("click needs the name of an object");
            wanted = words.size();
        } else {
            return fail("unknown action " + Quote(action) +
                        " (expected tap, press, move, release, click, back, type or enter)");
        }
        // With wanted at most 4 here, the word quoted is at most the fifth, the last one that
        // Words keeps. "3 release now" fails on "now".
        if (words.size() > wanted) {
            return fail("unexpected " + Quote(words[wanted]) + " after " + std::string(action));
        }
        previous = a.time;
        script.actions_.push_back(std::move(a));
    }
    return script;
}

std::optional<InputScript> InputScript::Load(const std::filesystem::path& path,
                                             std::string& error) {
    // A script is a few hundred lines; a link to /dev/zero must not fill the memory.
    constexpr std::size_t kMaxScriptBytes = 16 << 20;
    const FileRead read = ReadRegularFile(path, kMaxScriptBytes);
    if (read.status != FileRead::Status::Ok) {
        error = EscapeForLog(path.string()) + ": cannot read the script" +
                (read.status == FileRead::Status::Missing ? "" : " (" + read.error + ")");
        return std::nullopt;
    }
    return Parse(read.bytes, path.string(), error);
}

// Hands one action to the input. Feed uses the result for a tap, click or back: false means
// nothing went down, so no up half may follow.
bool InputScript::Deliver(Engine& engine, const ScriptAction& a) {
    Input& input = engine.GetInput();
    // Flips Y from the top of the view to the bottom: on a screen 720 high, 100 becomes 620. The
    // subtraction is done in double and narrowed to float afterwards, which keeps recorded touches
    // exact.
    const auto fromTop = [&](const auto& p) {
        return Vec2{static_cast<float>(p.x), static_cast<float>(engine.ScreenHeight() - p.y)};
    };
    switch (a.kind) {
        case ScriptAction::Kind::Press:
            input.Press(fromTop(a.point));
            return true;
        case ScriptAction::Kind::Move:
            input.Move(fromTop(a.point));
            return true;
        case ScriptAction::Kind::Release:
            input.Release();
            return true;
        case ScriptAction::Kind::Tap:
            // Just the down half, the same call as a press; Feed sends the release on the next
            // frame.
            input.Press(fromTop(a.point));
            return true;
        case ScriptAction::Kind::Back:
            input.Back(true);
            return true;
        case ScriptAction::Kind::Type:
            input.Type(a.name);
            return false;
        case ScriptAction::Kind::Click: {
            Scene& scene = engine.GetScene();
            // The name is looked up when the click comes due, not when the script is parsed, so
            // the object has to exist by that frame.
            SceneObject* target = scene.Find(a.name);
            const std::string where =
                "script line " + std::to_string(a.line) + ": click " + EscapeForLog(a.name);
            if (!target) {
                engine.GetLog().Error(where + ": no active object of that name");
                return false;
            }
            Vec2 at;
            // An object with a RectTransform is aimed at by the centre of its screen rectangle,
            // any other by its position seen through the main camera. Both go to Press without the
            // flip that script coordinates need.
            if (const auto* rect = target->GetComponent<RectTransform>()) {
                const auto r = rect->ScreenRect();
                at = {r.x + r.w / 2, r.y + r.h / 2};
            } else if (const Camera* camera = Camera::Main(scene)) {
                at = camera->WorldToScreen(target->Position()).XY();
            } else {
                engine.GetLog().Error(where + ": no main camera to aim through");
                return false;
            }
            // A player's finger there would reach what lies on top: the touch goes there too,
            // and the script's author is told.
            if (const Button* own = target->GetComponent<Button>()) {
                if (const Button* there = engine.Ui().ButtonAt(at); there != own) {
                    const SceneObject* top = engine.Ui().HitAt(at);
                    engine.GetLog().Warning(
                        where + (top ? ": covered by " + EscapeForLog(top->Path()) +
                                           "; the touch lands there"
                                     : std::string(": it takes no touch at its centre; the "
                                                   "touch goes to the game")));
                }
            }
            input.Press(at);
            return true;
        }
    }
    return false;
}

void InputScript::Feed(Engine& engine) {
    // The up half left by the last frame goes first, before any new action is looked at.
    if (releasePending_) {
        releasePending_ = false;
        if (pendingKind_ == ScriptAction::Kind::Back) {
            // The key is apart from the touch: a finger moving meanwhile keeps its frames.
            engine.GetInput().Back(false);
        } else {
            // Two taps both due at 1 s thus take press, release, press on three successive frames.
            engine.GetInput().Release();
            // Whatever comes next gets a frame of its own, so a second tap is a fresh touch.
            return;
        }
    }
    const double now = engine.Time().unscaledTime + kClockSlack;
    // Several actions can go out in one frame, such as a move and a release that are both due.
    while (next_ < actions_.size() && actions_[next_].time <= now) {
        // The index moves on before the delivery, so a click that finds no target is reported once
        // and not tried again.
        const ScriptAction& a = actions_[next_++];
        const bool down = Deliver(engine, a);
        const bool twoFrames = a.kind == ScriptAction::Kind::Tap ||
                               a.kind == ScriptAction::Kind::Click ||
                               a.kind == ScriptAction::Kind::Back;
        if (twoFrames && down) {
            releasePending_ = true;
            pendingKind_ = a.kind;
            // Actions that are also due wait for a later frame, since there is room for one
            // pending up half.
            return;
        }
    }
}

}  // namespace pd
