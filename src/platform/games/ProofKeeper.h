#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/games/Proof.h"

namespace pd {

class Log;
class ServiceQueue;

// Keeps the proof of the best round this build ended in a game over, in a file of its own
// beside the preferences ("best-proof.json", written as they are: a new file, flushed, renamed
// over the old, the folder flushed; mode 0600). A proof of another build is not kept: no
// service could replay it with this one.
class ProofKeeper {
public:
    ProofKeeper(const std::filesystem::path& dataDir, std::string build, Log& log,
                ServiceQueue& queue);

    // A round that ended in a game over; kept when it beats the best kept so far.
    void Offer(const Proof& proof);

    struct Best {
        int64_t score = 0;
        std::string text;  // the proof as sent
    };
    const std::optional<Best>& Kept() const { return best_; }
    static std::filesystem::path File(const std::filesystem::path& dataDir);

private:
    std::filesystem::path file_;
    std::string build_;
    Log& log_;
    ServiceQueue& queue_;
    std::optional<Best> best_;
};

}  // namespace pd
