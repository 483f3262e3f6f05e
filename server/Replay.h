#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace scores {

struct ChildLimits {
    double wallSeconds = 30;     // killed, with everything it started, past this
    uint64_t memoryBytes = 0;    // address-space limit; 0 leaves it unlimited
    size_t outputBytes = 65536;  // stdout kept; the rest is read and dropped
};

struct ChildResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;  // -1 when it ended on a signal
    int signal = 0;
    std::string out;
};

// Runs argv[0] with argv (no shell, no PATH search) in `cwd`, with a small environment of its
// own, its own process group and resource limits; stdin and stderr are /dev/null.
ChildResult RunChild(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                     const std::vector<std::string>& env, const ChildLimits& limits);

struct ReplayLimits {
    double maxGameSeconds = 3600;
    ChildLimits child;
};

struct ReplayVerdict {
    bool ok = false;
    bool serverFault = false;  // the replay could not be run at all: not the proof's fault
    std::string reason;
    int64_t score = 0;
    double gameSeconds = 0;
};

// Replays a proof with the build's game, headless, in a fresh folder under workDir, and says
// whether the replay reproduced the claimed score within the bounds.
ReplayVerdict VerifyProof(const std::filesystem::path& game, const std::string& proofText,
                          int64_t claimedScore, const ReplayLimits& limits,
                          const std::filesystem::path& workDir);

}  // namespace scores
