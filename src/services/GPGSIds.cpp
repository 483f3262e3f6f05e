/*
 * Reads the leaderboard id from the settings into a static string, which is left empty when the
 * entry is absent or not a string.
 */
#include "services/GPGSIds.h"

#include <nlohmann/json.hpp>

namespace pd {

std::string GPGSIds::leaderboard_high_score;

void GPGSIds::Load(const Json& settings) {
    // Cleared first, so a reload without the entry does not keep the old id.
    leaderboard_high_score.clear();
    if (!settings.contains("GPGSIds") || !settings["GPGSIds"].is_object()) return;
    const Json& ids = settings["GPGSIds"];
    if (ids.contains("leaderboard_high_score") && ids["leaderboard_high_score"].is_string()) {
        leaderboard_high_score = ids["leaderboard_high_score"].get<std::string>();
    }
}

}  // namespace pd
