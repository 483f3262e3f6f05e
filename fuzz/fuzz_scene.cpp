// Feeds arbitrary bytes to the scene reader with every component the game registers. A file
// that passes the check is made and played for a few frames with a touch on the screen, so
// the components meet the odd values a check lets through (huge, zero, negative, empty).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "game/GameRegistry.h"
#include "platform/core/Engine.h"
#include "platform/input/Input.h"

namespace {

constexpr int kFrames = 12;

pd::EngineConfig Config() {
    pd::EngineConfig config;
    config.assetDir = PADDLEDUNK_FUZZ_ASSETS;
    config.headless = true;
    config.offline = true;
    return config;
}

// A libFuzzer dictionary of every component and field name the game registers today, so the
// fuzzer spends its time inside components rather than on "unknown component".
void WriteDictionary(const char* path) {
    pd::Engine engine(Config());
    engine.GetLog().SetEcho(false);
    pd::RegisterGame(engine);
    std::set<std::string> words = {"scene",      "objects", "name",     "tag",      "active",
                                   "position",   "scale",   "children", "template", "set",
                                   "components", "type",    "enabled",  "target",   "component",
                                   "method",     "arg"};
    for (const std::string& name : engine.Registry().Names()) {
        words.insert(name);
        const pd::ComponentType* type = engine.Registry().Find(name);
        for (const auto& f : type->fields) words.insert(f.name);
        for (const auto& m : type->methods) words.insert(m.name);
    }
    std::ofstream out(path);
    for (const auto& w : words) out << '"' << '\\' << '"' << w << '\\' << '"' << '"' << '\n';
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* path = std::getenv("PADDLEDUNK_FUZZ_DICT")) {
        WriteDictionary(path);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A fresh engine each time: class-wide state from one input must not explain the next
    // one's crash, or a finding would not reproduce on its own.
    pd::Engine engine(Config());
    engine.GetLog().SetEcho(false);
    pd::RegisterGame(engine);
    engine.ResetCounters();
    engine.Init();
    if (!engine.GetScene().LoadSceneFromJson(text, "fuzz.json")) return 0;
    engine.GetScene().EndOfFrame();
    const pd::Vec2 centre{engine.ScreenWidth() / 2.f, engine.ScreenHeight() / 2.f};
    for (int i = 0; i < kFrames; ++i) {
        if (i == 2) engine.GetInput().Press(centre);
        if (i == 4) engine.GetInput().Release();
        engine.Frame(1.f / 60.f);
    }
    return 0;
}
