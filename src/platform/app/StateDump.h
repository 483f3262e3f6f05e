#pragma once
#include <filesystem>
#include <string>

#include "platform/core/ComponentRegistry.h"

namespace pd {

class Engine;

// The state of a run as JSON, for tests and tools that look at the game from outside:
// {"scene", "time", "counters", "prefs", "objects": [...every object, depth first]}.
class StateDump {
public:
    static Json Capture(Engine& engine);
    // False and a reason when the file cannot be written, or would land in `dataDir` (an
    // output is judged where it lands: see OpenOutputFile).
    static bool Write(Engine& engine, const std::filesystem::path& file,
                      const std::filesystem::path& dataDir, std::string& error);
};

}  // namespace pd
