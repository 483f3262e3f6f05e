#include "platform/app/StateDump.h"

#include <charconv>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/FileIo.h"
#include "platform/core/NumberText.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

namespace {

// A float as the shortest decimal that reads back as it, so 9.07f shows as 9.07 and not as
// the double 9.069999694824219.
double Tidy(float f) {
    char buf[32];
    const auto [end, ec] = ToChars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return f;
    double d = f;
    FromChars(buf, end, d);
    return d;
}

Json Point(Vec3 p) {
    return Json::array({Tidy(p.x), Tidy(p.y), Tidy(p.z)});
}

void AddObject(const SceneObject& o, Json& out) {
    Json j = Json::object();
    j["path"] = o.Path();
    j["name"] = o.Name();
    j["tag"] = o.Tag();
    j["active"] = o.ActiveSelf();
    j["position"] = Point(o.Position());
    j["scale"] = Point(o.LocalScale());
    j["sprite"] = nullptr;
    j["color"] = nullptr;
    j["text"] = nullptr;
    Json components = Json::array();
    for (const auto& c : o.Components()) {
        c->DumpState(j);
        components.push_back({{"type", c->TypeName()}, {"enabled", c->IsEnabled()}});
    }
    j["components"] = std::move(components);
    out.push_back(std::move(j));
    for (const SceneObject* child : o.Children()) AddObject(*child, out);
}

}  // namespace

Json StateDump::Capture(Engine& engine) {
    Json dump = Json::object();
    dump["scene"] = engine.GetScene().Name();
    // Frame lengths are floats; a microsecond grid hides their rounding (2, not 2.0000002).
    dump["time"] = std::round(engine.Time().time * 1e6) / 1e6;
    // What holds the game now ("ad", "invitation"); empty while it runs.
    dump["hold"] = engine.HoldReasons();
    // The browser's match files not in yet: the loading screen waits for them.
    dump["assetsArriving"] = engine.AssetsArriving();
    Json counters = Json::object();
    for (const auto& c : engine.Counters()) counters[c.name] = c.get();
    dump["counters"] = std::move(counters);
    Json prefs = Json::object();
    for (const auto& [key, value] : engine.Prefs().Entries()) {
        if (value.IsInt()) {
            prefs[key] = value.i;
        } else {
            prefs[key] = Tidy(value.f);
        }
    }
    dump["prefs"] = std::move(prefs);
    Json objects = Json::array();
    for (const SceneObject* root : engine.GetScene().Roots()) AddObject(*root, objects);
    dump["objects"] = std::move(objects);
    return dump;
}

bool StateDump::Write(Engine& engine, const std::filesystem::path& file,
                      const std::filesystem::path& dataDir, std::string& error) {
    // A text from outside (a player name) may hold broken UTF-8, which dump() would throw on.
    const std::string text =
        Capture(engine).dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
    const std::string failure = WriteOutputFile(file, dataDir, text);
    if (!failure.empty()) {
        error = "cannot write the state dump: " + failure;
        return false;
    }
    return true;
}

}  // namespace pd
