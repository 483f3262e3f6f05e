// Arbitrary bytes as a scene file, with every component the game registers; a scene that
// loads is played for a few frames.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>

#include "LoaderChecks.h"

namespace {

// A libFuzzer dictionary of every component, field and method name the game registers today,
// so the fuzzer spends its time inside components rather than on "unknown component".
void WriteDictionary(const char* path) {
    pd::Runtime engine(pd::fuzz::SceneConfig(PADDLEDUNK_FUZZ_ASSETS));
    engine.GetLog().SetEcho(false);
    pd::RegisterGame(engine);
    pd::RegisterDemoComponents(engine.Registry());
    std::set<std::string> words = {"scene",    "objects",    "name",     "tag",      "active",
                                   "position", "scale",      "children", "template", "set",
                                   "type",     "components", "enabled",  "target",   "component",
                                   "method",   "arg"};
    for (const std::string& name : engine.Registry().Names()) {
        words.insert(name);
        const pd::ComponentType* type = engine.Registry().Find(name);
        for (const auto& f : type->fields) words.insert(f.name);
        for (const auto& m : type->methods) words.insert(m.name);
    }
    std::ofstream out(path);
    for (const auto& w : words) out << "\"\\\"" << w << "\\\"\"\n";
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
    pd::fuzz::PlayScene(std::string(reinterpret_cast<const char*>(data), size),
                        PADDLEDUNK_FUZZ_ASSETS);
    return 0;
}
