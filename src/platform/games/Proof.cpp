/*
 * Writes a Proof as compact JSON text and reads such text back. EncodeProof builds the text by
 * hand, packing runs of equal frames into counts and storing each touch's frame as the distance
 * from the touch before. DecodeProof undoes both while it checks types and ranges, and stops at
 * the first bad field with a reason. The small helpers carry the rules the fields share: floats
 * come back exactly, integers stay in range, and ids keep to a narrow alphabet.
 */
#include "platform/games/Proof.h"

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/core/NumberText.h"

namespace pd {

namespace {

constexpr size_t kMaxTextField = 128;
constexpr int kMaxScreen = 16384;
constexpr float kMaxFrame = 0.25f;  // the clock takes no longer frame
constexpr float kMaxCoordinate = 1e6f;

// The shortest text of a float that a reader of doubles takes back to the same float; in the
// rare case where going through a double rounds the other way, the double's own text.
void AppendFloat(std::string& out, float v) {
    char buf[48];
    auto r = ToChars(buf, buf + sizeof buf, v);
    double back = 0;
    FromChars(buf, r.ptr, back);
    if (static_cast<float>(back) != v) r = ToChars(buf, buf + sizeof buf, static_cast<double>(v));
    out.append(buf, r.ptr);
}

void AppendDouble(std::string& out, double v) {
    char buf[48];
    const auto r = ToChars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

bool Finite(float v) {
    return std::isfinite(v);
}

// A float read from a JSON number, exactly as written by AppendFloat.
bool ReadFloat(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    // The check comes after the narrowing because a number such as 1e300 is finite as a double but
    // not as a float.
    out = static_cast<float>(j.get<double>());
    return Finite(out);
}

// Accepts a JSON integer from lo to hi, both included, and leaves out untouched otherwise. A
// number written with a fraction, such as 5.0, is refused. The std::cmp functions compare by value
// across signed and unsigned types, so -1 is never taken for a huge unsigned number.
template <class T>
bool ReadInt(const nlohmann::json& j, T lo, T hi, T& out) {
    if (!j.is_number_integer()) return false;
    auto within = [&](auto v) {
        if (!std::cmp_greater_equal(v, lo) || !std::cmp_less_equal(v, hi)) return false;
        out = static_cast<T>(v);
        return true;
    };
    // Read in the type the parser stored: a value above INT64_MAX would turn negative if it were
    // fetched as int64_t.
    return j.is_number_unsigned() ? within(j.get<uint64_t>()) : within(j.get<int64_t>());
}

// Plain ASCII ranges keep the answer independent of the locale. "v1.2-a" passes; a space, a slash
// or a quote does not.
bool IsId(const std::string& s) {
    if (s.empty() || s.size() > kMaxTextField) return false;
    for (char c : s) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

double Proof::GameSeconds() const {
    double sum = 0;
    for (float f : frames) sum += f;
    return sum;
}

std::string EncodeProof(const Proof& p) {
    std::string out = "{\"format\":\"paddledunk-proof\",\"version\":";
    out += std::to_string(Proof::kVersion);
    // dump() adds the quotes and escapes what JSON needs escaped.
    out += ",\"build\":" + nlohmann::json(p.build).dump();
    out += ",\"scene\":" + nlohmann::json(p.scene).dump();
    out += ",\"seed\":" + std::to_string(p.seed);
    out += ",\"screen\":[" + std::to_string(p.screenWidth) + "," + std::to_string(p.screenHeight);
    out += "],\"physics\":{\"fixedStep\":";
    AppendFloat(out, p.fixedStep);
    out += ",\"gravity\":[";
    AppendFloat(out, p.gravity.x);
    out += ",";
    AppendFloat(out, p.gravity.y);
    out += "],\"stepCarry\":";
    AppendDouble(out, p.stepCarry);
    out += "},\"conditions\":";
    // The conditions are held as JSON text. Parsing them first keeps broken text from spoiling the
    // whole document: anything but an object is written as {}, which DecodeProof accepts.
    const auto conditions = nlohmann::json::parse(p.conditions, nullptr, false);
    out += conditions.is_object() ? conditions.dump() : "{}";
    out += ",\"heldAtStart\":";
    if (p.heldAtStart) {
        out += "[";
        AppendFloat(out, p.heldAtStart->position.x);
        out += ",";
        AppendFloat(out, p.heldAtStart->position.y);
        out += p.heldAtStart->onUi ? ",1]" : ",0]";
    } else {
        out += "null";
    }
    out += ",\"score\":" + std::to_string(p.score);
    // For the reader's information: DecodeProof ignores this number, and GameSeconds() sums the
    // frames anew.
    out += ",\"gameSeconds\":";
    AppendDouble(out, p.GameSeconds());
    // A frame alone is its length, or "h" when it was held; a run of equal ones is
    // [length or "h", count].
    out += ",\n\"frames\":[";
    // Two held frames are equal whatever their lengths, because a held frame's length is not
    // written; it comes back as 0.
    auto same = [&](size_t a, size_t b) {
        return p.Held(a) == p.Held(b) && (p.Held(a) || p.frames[a] == p.frames[b]);
    };
    // Each pass writes one run and jumps past it. Lengths 0.25, 0.25, 0.125 give n = 2, then n =
    // 1, and so the text [0.25,2],0.125.
    for (size_t i = 0; i < p.frames.size();) {
        size_t n = 1;
        while (i + n < p.frames.size() && same(i, i + n)) ++n;
        if (i > 0) out += ",";
        if (n > 1) out += "[";
        if (p.Held(i)) {
            out += "\"h\"";
        } else {
            AppendFloat(out, p.frames[i]);
        }
        if (n > 1) out += "," + std::to_string(n) + "]";
        i += n;
    }
    // [frames since the last touch, kind, x, y, on the UI] for a press, without the last for a
    // move, and only the first two for a release.
    out += "],\n\"touches\":[";
    // Touches at frames 3, 3 and 10 are written as 3, 0 and 7. They must be in frame order, since
    // the unsigned difference would wrap round if a frame went backwards.
    uint32_t last = 0;
    for (size_t i = 0; i < p.touches.size(); ++i) {
        const Proof::Touch& t = p.touches[i];
        if (i > 0) out += ",";
        out +=
            "[" + std::to_string(t.frame - last) + "," + std::to_string(static_cast<int>(t.kind));
        last = t.frame;
        if (t.kind != Proof::Touch::Kind::Release) {
            out += ",";
            AppendFloat(out, t.position.x);
            out += ",";
            AppendFloat(out, t.position.y);
        }
        if (t.kind == Proof::Touch::Kind::Press) out += t.onUi ? ",1" : ",0";
        out += "]";
    }
    out += "]}\n";
    return out;
}

// The error is set only on failure, and the half-filled proof is then dropped. maxFrames limits
// the frames after runs are expanded, because a few characters of text can stand for a very long
// run.
std::optional<Proof> DecodeProof(std::string_view text, uint64_t maxFrames, std::string& error) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    auto fail = [&](std::string why) -> std::optional<Proof> {
        error = std::move(why);
        return std::nullopt;
    };
    if (j.is_discarded() || !j.is_object()) return fail("it is not JSON of a proof");
    if (j.value("format", "") != "paddledunk-proof") return fail("it is not a paddledunk proof");
    int version = 0;
    if (!j.contains("version") || !ReadInt(j["version"], 1, 1000, version) ||
        version != Proof::kVersion) {
        return fail("its version is not " + std::to_string(Proof::kVersion));
    }
    Proof p;
    if (!j.contains("build") || !j["build"].is_string() || !IsId(j["build"].get<std::string>())) {
        return fail("\"build\" is not a build id");
    }
    p.build = j["build"].get<std::string>();
    if (!j.contains("scene") || !j["scene"].is_string() || !IsId(j["scene"].get<std::string>())) {
        return fail("\"scene\" is not a scene name");
    }
    p.scene = j["scene"].get<std::string>();
    // The type is named because the two bounds and the output would otherwise have to agree on one
    // deduced type.
    if (!j.contains("seed") || !ReadInt<uint32_t>(j["seed"], 0, UINT32_MAX, p.seed)) {
        return fail("\"seed\" is not a whole number from 0 to 4294967295");
    }
    // Indexing a const JSON object with a missing key is undefined, so the key is looked for
    // first. A missing one becomes null, which fails the array test below.
    const auto& screen = j.contains("screen") ? j["screen"] : nlohmann::json();
    if (!screen.is_array() || screen.size() != 2 ||
        !ReadInt(screen[0], 1, kMaxScreen, p.screenWidth) ||
        !ReadInt(screen[1], 1, kMaxScreen, p.screenHeight)) {
        return fail("\"screen\" is not [width, height] in pixels, 1 to 16384 each");
    }
    const auto& physics = j.contains("physics") ? j["physics"] : nlohmann::json();
    if (!physics.is_object() || !physics.contains("fixedStep") ||
        !ReadFloat(physics["fixedStep"], p.fixedStep) || p.fixedStep < 0.001f ||
        p.fixedStep > 0.1f) {
        return fail("\"physics.fixedStep\" is not a step from 0.001 to 0.1 s");
    }
    const auto& gravity = physics.contains("gravity") ? physics["gravity"] : nlohmann::json();
    if (!gravity.is_array() || gravity.size() != 2 || !ReadFloat(gravity[0], p.gravity.x) ||
        !ReadFloat(gravity[1], p.gravity.y)) {
        return fail("\"physics.gravity\" is not [x, y]");
    }
    // Must follow the fixedStep check, as that step is the upper bound. The step is a float
    // widened to double: 0.02 becomes about 0.01999999955, so a carry of 0.02 is already past it.
    if (!physics.contains("stepCarry") || !physics["stepCarry"].is_number() ||
        !(physics["stepCarry"].get<double>() >= 0) ||
        !(physics["stepCarry"].get<double>() <= p.fixedStep)) {
        return fail("\"physics.stepCarry\" is not a time from 0 to one step");
    }
    p.stepCarry = physics["stepCarry"].get<double>();
    if (!j.contains("conditions") || !j["conditions"].is_object()) {
        return fail("\"conditions\" is not an object");
    }
    p.conditions = j["conditions"].dump();
    // A missing key and null mean the same: no touch was held at the start.
    if (j.contains("heldAtStart") && !j["heldAtStart"].is_null()) {
        const auto& h = j["heldAtStart"];
        Proof::Touch held;
        int onUi = 0;
        if (!h.is_array() || h.size() != 3 || !ReadFloat(h[0], held.position.x) ||
            !ReadFloat(h[1], held.position.y) || !ReadInt(h[2], 0, 1, onUi)) {
            return fail("\"heldAtStart\" is not null or [x, y, on the UI]");
        }
        held.onUi = onUi == 1;
        p.heldAtStart = held;
    }
    if (!j.contains("score") || !ReadInt<int64_t>(j["score"], 0, INT32_MAX, p.score)) {
        return fail("\"score\" is not a whole number from 0");
    }
    if (!j.contains("frames") || !j["frames"].is_array()) return fail("\"frames\" is not a list");
    bool anyHeld = false;
    // Grows in step with p.frames, one mark for each frame, but is kept only if some frame was
    // held; otherwise p.held stays empty.
    std::vector<bool> held;
    for (const auto& f : j["frames"]) {
        float dt = 0;
        uint64_t n = 1;
        const bool run = f.is_array();
        // For an empty array this is the array itself, so f[0] is not read out of range; the size
        // test below then refuses it.
        const auto& first = run && !f.empty() ? f[0] : f;
        const bool isHeld = first.is_string() && first.get<std::string>() == "h";
        if ((run && (f.size() != 2 || !ReadInt<uint64_t>(f[1], 1, maxFrames, n))) ||
            (!isHeld && !ReadFloat(first, dt))) {
            return fail("a frame is not a length, \"h\" or [either, count]");
        }
        if (dt < 0 || dt > kMaxFrame) return fail("a frame is longer than 0.25 s or negative");
        // Tested before the insert, so an oversized run allocates nothing. Subtracting cannot
        // wrap, since the frames so far never exceed maxFrames, whereas adding n could overflow.
        // With a limit of 100 and 90 frames read, a run of 11 is refused.
        if (n > maxFrames - p.frames.size()) {
            return fail("it has more than " + std::to_string(maxFrames) + " frames");
        }
        p.frames.insert(p.frames.end(), n, dt);
        held.insert(held.end(), n, isHeld);
        anyHeld = anyHeld || isHeld;
    }
    if (p.frames.empty()) return fail("it has no frames");
    if (anyHeld) p.held = std::move(held);
    if (!j.contains("touches") || !j["touches"].is_array()) {
        return fail("\"touches\" is not a list");
    }
    uint64_t frame = 0;
    for (const auto& t : j["touches"]) {
        uint64_t delta = 0;
        int kind = 0;
        if (!t.is_array() || t.size() < 2 || !ReadInt<uint64_t>(t[0], 0, maxFrames, delta) ||
            !ReadInt(t[1], 1, 3, kind)) {
            return fail("a touch is not [frames since the last, kind, ...]");
        }
        // Rebuilds the absolute frame: 3, 0 and 7 become 3, 3 and 10. The distances are never
        // negative, so the touches come out in frame order.
        frame += delta;
        if (frame >= p.frames.size()) return fail("a touch comes after the last frame");
        Proof::Touch touch;
        touch.frame = static_cast<uint32_t>(frame);
        touch.kind = static_cast<Proof::Touch::Kind>(kind);
        // The counts include the distance and the kind: 5 for a press, 4 for a move, 2 for a
        // release. The exact size must be settled before t[2] to t[4] are read, as indexing past
        // the end of a const array is undefined.
        const size_t want = kind == 1 ? 5 : kind == 2 ? 4 : 2;
        if (t.size() != want) return fail("a touch has the wrong number of fields");
        if (kind != 3) {
            if (!ReadFloat(t[2], touch.position.x) || !ReadFloat(t[3], touch.position.y) ||
                std::fabs(touch.position.x) > kMaxCoordinate ||
                std::fabs(touch.position.y) > kMaxCoordinate) {
                return fail("a touch's position is not a point on a screen");
            }
        }
        if (kind == 1) {
            int onUi = 0;
            if (!ReadInt(t[4], 0, 1, onUi)) return fail("a press's UI mark is not 0 or 1");
            touch.onUi = onUi == 1;
        }
        p.touches.push_back(touch);
    }
    return p;
}

}  // namespace pd
