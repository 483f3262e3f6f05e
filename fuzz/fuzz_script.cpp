// Feeds arbitrary bytes to the input-script reader and checks what it promises the runner:
// either a list of actions in time order, or one error that points at a line.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/app/InputScript.h"

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "fuzz_script: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto script = pd::InputScript::Parse(text, "fuzz.txt", error);
    if (!script) {
        if (error.rfind("fuzz.txt:", 0) != 0) Broken("an error must name the file and line");
        return 0;
    }
    double previous = 0;
    int previousLine = 0;
    for (const auto& a : script->Actions()) {
        if (!std::isfinite(a.time) || a.time < previous) Broken("times must never go down");
        if (a.line <= previousLine) Broken("actions must keep their line order");
        if (a.kind == pd::ScriptAction::Kind::Click && a.name.empty()) Broken("a nameless click");
        previous = a.time;
        previousLine = a.line;
    }
    return 0;
}
