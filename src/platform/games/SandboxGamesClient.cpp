#include "platform/games/SandboxGamesClient.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/ads/ServiceQueue.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/games/SandboxGamesOverlay.h"

namespace pd {

namespace {

constexpr size_t kRows = 8;

// Written beside the preference store; a new file renamed over the old, so a kill mid-write
// leaves the previous list.
bool WriteScores(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto temp = file.string() + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) return false;
    }
    std::filesystem::rename(temp, file, ec);
    return !ec;
}

}  // namespace

SandboxGamesClient::SandboxGamesClient(Engine& engine, ServiceQueue& queue)
    : engine_(engine), queue_(queue), overlays_(engine) {
    if (!engine.Config().dataDir.empty()) {
        file_ = ScoresFile(engine.Config().dataDir);
        LoadScores();
    }
}

SandboxGamesClient::~SandboxGamesClient() = default;

std::filesystem::path SandboxGamesClient::ScoresFile(const std::filesystem::path& dataDir) {
    return dataDir / "sandbox-leaderboard.json";
}

void SandboxGamesClient::LoadScores() {
    std::ifstream in(file_);
    if (!in) return;
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("scores") || !j["scores"].is_array()) {
        engine_.GetLog().Warning("sandbox: " + file_.string() + " is not a score list; ignored");
        return;
    }
    for (const auto& s : j["scores"]) {
        if (s.is_object() && s.value("leaderboard", nlohmann::json()).is_string() &&
            s.value("score", nlohmann::json()).is_number_integer()) {
            scores_.push_back({s["leaderboard"].get<std::string>(), s["score"].get<int64_t>()});
        }
    }
}

double SandboxGamesClient::Delay(float lo, float hi) {
    return fixedDelay_ ? *fixedDelay_ : engine_.GetRandom().Range(lo, hi);
}

void SandboxGamesClient::Answer(double delay, std::function<void()> fn) {
    std::weak_ptr<int> alive = alive_;
    queue_.PostAnswer(delay, [alive, fn = std::move(fn)] {
        if (alive.lock()) fn();
    });
}

void SandboxGamesClient::Debug(const std::string& text) {
    if (debug_) engine_.GetLog().Info("[games sandbox] " + text);
}

void SandboxGamesClient::InitializeInstance(const GamesClientConfiguration&) {
    calls_.push_back("InitializeInstance");
    initialized_ = true;
}

void SandboxGamesClient::SetDebugLogEnabled(bool enabled) {
    calls_.push_back(std::string("SetDebugLogEnabled(") + (enabled ? "true" : "false") + ")");
    debug_ = enabled;
}

void SandboxGamesClient::Activate() {
    calls_.push_back("Activate");
    active_ = initialized_;
}

void SandboxGamesClient::Authenticate(std::function<void(bool)> callback) {
    calls_.push_back("Authenticate");
    const double delay = Delay(0.5f, 1.5f);
    if (!active_) {
        Debug("sign-in refused: the client was not initialised and activated");
        Answer(delay, [callback] { callback(false); });
        return;
    }
    if (!engine_.GetDevice().NetworkReachable()) {
        Debug("sign-in failed: no network");
        Answer(delay, [callback] { callback(false); });
        return;
    }
    ShowChooser();
    const SignIn mode = engine_.GetDevice().Options().signin;
    if (mode != SignIn::Ask) {
        const bool accept = mode == SignIn::Accept;
        ++autoAnswers_;
        Answer(delay, [this, callback, accept] {
            --autoAnswers_;
            if (accept) signedIn_ = true;
            if (waitingForPlayer_.empty() && autoAnswers_ == 0) CloseChooser();
            Debug(accept ? "signed in" : "sign-in refused");
            callback(accept);
        });
        return;
    }
    waitingForPlayer_.push_back(std::move(callback));
}

bool SandboxGamesClient::ChooseAccount(bool accept) {
    if (waitingForPlayer_.empty()) return false;
    auto waiting = std::move(waitingForPlayer_);
    waitingForPlayer_.clear();
    if (autoAnswers_ == 0) CloseChooser();
    const double delay = Delay(0.5f, 1.5f);
    for (auto& callback : waiting) {
        Answer(delay, [this, callback = std::move(callback), accept] {
            if (accept) signedIn_ = true;
            Debug(accept ? "signed in" : "sign-in cancelled");
            callback(accept);
        });
    }
    return true;
}

void SandboxGamesClient::ShowChooser() {
    if (overlays_.Get(chooser_)) return;
    SceneObject* o = overlays_.Spawn("SandboxAccountChooser");
    if (!o) return;
    chooser_ = o->Id();
    if (auto* ov = o->GetComponent<SandboxGamesOverlay>()) {
        std::weak_ptr<int> alive = alive_;
        ov->onContinue = [this, alive] {
            if (alive.lock()) ChooseAccount(true);
        };
        ov->onCancel = [this, alive] {
            if (alive.lock()) ChooseAccount(false);
        };
    }
}

void SandboxGamesClient::CloseChooser() {
    overlays_.Remove(chooser_);
    chooser_ = {};
}

bool SandboxGamesClient::ChooserShown() const {
    return overlays_.Get(chooser_) != nullptr;
}

void SandboxGamesClient::ReportScore(int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool)> callback) {
    calls_.push_back("ReportScore(" + leaderboardId + ", " + std::to_string(score) + ")");
    const double delay = Delay(0.2f, 0.8f);
    if (!signedIn_ || !engine_.GetDevice().NetworkReachable()) {
        Debug("score refused: not signed in or no network");
        Answer(delay, [callback] { callback(false); });
        return;
    }
    scores_.push_back({leaderboardId, score});
    nlohmann::json j = {{"format", 1}, {"scores", nlohmann::json::array()}};
    for (const auto& s : scores_) {
        j["scores"].push_back({{"leaderboard", s.leaderboardId}, {"score", s.score}});
    }
    std::weak_ptr<int> alive = alive_;
    // The file is written on the worker; the answer says whether the service kept the score.
    queue_.Post(delay, [file = file_, text = j.dump(1), alive, callback]() -> ServiceQueue::Answer {
        const bool kept = file.empty() || WriteScores(file, text);
        return [alive, callback, kept] {
            if (alive.lock()) callback(kept);
        };
    });
}

void SandboxGamesClient::ShowLeaderboardUI(const std::string& leaderboardId) {
    calls_.push_back("ShowLeaderboardUI(" + leaderboardId + ")");
    if (!signedIn_) {
        Debug("leaderboard screen refused: not signed in");
        return;
    }
    overlays_.Remove(leaderboard_);
    SceneObject* o = overlays_.Spawn("SandboxLeaderboard");
    if (!o) return;
    leaderboard_ = o->Id();
    std::vector<int64_t> mine;
    for (const auto& s : scores_) {
        if (s.leaderboardId == leaderboardId) mine.push_back(s.score);
    }
    std::sort(mine.begin(), mine.end(), std::greater<>());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    OverlaySpawner::SetText(o, "Title", "High scores");
    for (size_t i = 0; i < kRows; ++i) {
        OverlaySpawner::SetText(o, "Row" + std::to_string(i + 1),
                                i < mine.size()
                                    ? std::to_string(i + 1) + ".  You  " + std::to_string(mine[i])
                                    : (i == 0 ? "No scores yet" : ""));
    }
    if (auto* ov = o->GetComponent<SandboxGamesOverlay>()) {
        std::weak_ptr<int> alive = alive_;
        ov->onClose = [this, alive] {
            if (alive.lock()) CloseLeaderboard();
        };
    }
}

bool SandboxGamesClient::CloseLeaderboard() {
    if (!overlays_.Get(leaderboard_)) return false;
    overlays_.Remove(leaderboard_);
    leaderboard_ = {};
    return true;
}

bool SandboxGamesClient::LeaderboardShown() const {
    return overlays_.Get(leaderboard_) != nullptr;
}

void SandboxGamesClient::SetFixedDelay(std::optional<double> seconds) {
    fixedDelay_ = seconds;
}

}  // namespace pd
