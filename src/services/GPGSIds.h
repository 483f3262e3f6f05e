#pragma once
#include <string>

#include "platform/core/JsonFwd.h"

namespace pd {

// The games service's identifiers of this game. They belong to the build, so they come from
// settings.json ("GPGSIds": {"leaderboard_high_score": ...}), not from code.
class GPGSIds {
public:
    static std::string leaderboard_high_score;
    static void Load(const Json& settings);
};

}  // namespace pd
