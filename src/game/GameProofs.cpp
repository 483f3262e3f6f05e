/*
 * Builds the rules by which a match round is proven. One callback reads the round's end and score
 * from the match's static counters, one writes skins and camera size as JSON text, and one takes
 * such text back into the preferences. Those last two must agree on the keys. Taking text back
 * returns an empty string on success, otherwise the reason for refusal.
 */
#include "game/GameProofs.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "common/CameraPropertiesCheck.h"
#include "common/PrefKeys.h"
#include "match/DunksCounter.h"
#include "match/FloorBallFree.h"
#include "platform/prefs/PrefStore.h"

namespace pd {

namespace {

constexpr const char* kSkins[] = {PrefKeys::BallColor, PrefKeys::CannonColor,
                                  PrefKeys::PaddleColor};
constexpr int kMaxSkin = 1000;

}  // namespace

ProofRules MatchProofRules() {
    ProofRules rules;
    rules.scene = "GamePlay";
    rules.roundOver = [](Engine&) -> std::optional<int64_t> {
        if (FloorBallFree::Counter > 0) return std::nullopt;
        return DunksCounter::DunksCount;
    };
    rules.conditions = [](Engine& engine) {
        nlohmann::json c = nlohmann::json::object();
        for (const char* key : kSkins) c[key] = engine.Prefs().GetInt(key);
        c["cameraSize"] = CameraPropertiesCheck::cameraSize;
        return c.dump();
    };
    rules.wear = [](Engine& engine, const std::string& text) -> std::string {
        const auto c = nlohmann::json::parse(text, nullptr, false);
        if (!c.is_object()) return "its conditions are not an object";
        for (const char* key : kSkins) {
            // The order matters: a const JSON object must not be indexed by a key it lacks, and
            // the type is checked before the number is read.
            if (!c.contains(key) || !c[key].is_number_integer() || c[key].get<int64_t>() < 0 ||
                c[key].get<int64_t>() > kMaxSkin) {
                return std::string("its conditions give no skin number ") + key;
            }
        }
        // What the screen fit stores and the boot takes back as it is.
        if (!c.contains("cameraSize") || !c["cameraSize"].is_number()) {
            return "its conditions give no camera size";
        }
        const auto size = static_cast<float>(c["cameraSize"].get<double>());
        if (!std::isfinite(size) || size <= 0.f || size > 1000.f) {
            return "its camera size is not one a screen could be fitted to";
        }
        // Nothing is stored until every value has passed, so refused conditions leave the
        // preferences as they were.
        for (const char* key : kSkins) engine.Prefs().SetInt(key, c[key].get<int>());
        engine.Prefs().SetFloat(PrefKeys::CameraSize, size);
        return {};
    };
    return rules;
}

}  // namespace pd
