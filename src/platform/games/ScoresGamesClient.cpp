#include "platform/games/ScoresGamesClient.h"

#include <nlohmann/json.hpp>

#include "platform/ads/ServiceQueue.h"
#include "platform/core/Engine.h"
#include "platform/games/ProofKeeper.h"

namespace pd {

std::string ScoresSettings::CheckUrl(const std::string& url) {
    auto hostOf = [&](size_t from) {
        std::string rest = url.substr(from);
        rest = rest.substr(0, rest.find_first_of("/?#"));
        if (const auto at = rest.rfind('@'); at != std::string::npos) return std::string();
        if (!rest.empty() && rest[0] == '[') return rest.substr(0, rest.find(']') + 1);
        return rest.substr(0, rest.find(':'));
    };
    if (url.rfind("https://", 0) == 0) {
        return hostOf(8).empty() ? "the address " + url + " names no host" : "";
    }
    if (url.rfind("http://", 0) == 0) {
        const std::string host = hostOf(7);
        if (host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0) return "";
        return "plain http is refused except to this machine (127.0.0.1, [::1], localhost)";
    }
    return "the address must begin with https://";
}

ScoresSettings ScoresSettings::Read(const Json& settings, std::string& refusal) {
    ScoresSettings out;
    if (!settings.contains("scores") || !settings["scores"].is_object()) return out;
    const Json& s = settings["scores"];
    if (!s.contains("url") || !s["url"].is_string()) return out;
    std::string url = s["url"].get<std::string>();
    if (url.empty()) return out;
    while (!url.empty() && url.back() == '/') url.pop_back();
    refusal = CheckUrl(url);
    if (refusal.empty()) out.url = url;
    return out;
}

ScoresGamesClient::ScoresGamesClient(Engine& engine, ServiceQueue& queue, ProofKeeper& proofs,
                                     ScoresSettings settings)
    : engine_(engine), queue_(queue), proofs_(proofs), settings_(std::move(settings)) {}

ScoresGamesClient::~ScoresGamesClient() = default;

void ScoresGamesClient::InitializeInstance(const GamesClientConfiguration&) {}
void ScoresGamesClient::SetDebugLogEnabled(bool) {}
void ScoresGamesClient::Activate() {}
void ScoresGamesClient::Authenticate(std::function<void(bool)> callback) {
    queue_.PostAnswer(0, [callback] { callback(false); });
}
void ScoresGamesClient::ReportScore(int64_t, const std::string&,
                                    std::function<void(bool)> callback) {
    queue_.PostAnswer(0, [callback] { callback(false); });
}
void ScoresGamesClient::ShowLeaderboardUI(const std::string&) {}
void ScoresGamesClient::Tick() {}

}  // namespace pd
