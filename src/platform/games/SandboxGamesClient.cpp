/*
 * Acts as a games service without a server: sign-in, score reports and a leaderboard screen,
 * answered after a random or fixed delay. Authenticate succeeds only after InitializeInstance and
 * then Activate; ReportScore and ShowLeaderboardUI need a successful sign-in first. Answers travel
 * through the shared queue and check a weak reference to alive_, so they are dropped once the
 * client is gone. Scores live in scores_ and, when a data folder is configured, in a file that is
 * read at construction and written again as new scores come in.
 */
#include "platform/games/SandboxGamesClient.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "platform/ads/ServiceQueue.h"
#include "platform/core/Engine.h"
#include "platform/core/FileIo.h"
#include "platform/core/SceneObject.h"
#include "platform/device/Device.h"
#include "platform/games/SandboxGamesOverlay.h"

namespace pd {

namespace {

// The leaderboard overlay's texts are addressed by name, Row1 to Row8.
constexpr size_t kRows = 8;
// Far beyond any list a device submits.
constexpr size_t kMaxScoreFileBytes = 1 << 20;

// Board and score both count, so two different scores on one board are separate entries.
bool Same(const SandboxGamesClient::Score& a, const SandboxGamesClient::Score& b) {
    return a.leaderboardId == b.leaderboardId && a.score == b.score;
}

}  // namespace

std::string SandboxGamesClient::EncodeScores(const std::vector<Score>& scores) {
    nlohmann::json j = {{"format", 1}, {"scores", nlohmann::json::array()}};
    for (const auto& s : scores) {
        j["scores"].push_back({{"leaderboard", s.leaderboardId}, {"score", s.score}});
    }
    // The replace handler swaps invalid UTF-8 in a leaderboard id for a substitute character; the
    // default handler would throw.
    return j.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A result can carry both scores and a problem: bad entries are counted and skipped while the good
// ones are kept. Only text that is not a score list at all gives a problem and no scores.
SandboxGamesClient::ScoreFileRead SandboxGamesClient::DecodeScores(std::string_view bytes) {
    ScoreFileRead out;
    const auto j = nlohmann::json::parse(bytes, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("scores") || !j["scores"].is_array()) {
        out.problem = "it is not a score list";
        return out;
    }
    // Older builds added the same best score again at every start; a set keeps a long list of
    // them from costing the square of its length.
    std::set<std::pair<std::string, int64_t>> seen;
    size_t bad = 0;
    for (const auto& s : j["scores"]) {
        // The key is checked before it is looked up, because operator[] on a const JSON object
        // must not be given a missing key.
        const nlohmann::json* id =
            s.is_object() && s.contains("leaderboard") ? &s["leaderboard"] : nullptr;
        const nlohmann::json* score = s.is_object() && s.contains("score") ? &s["score"] : nullptr;
        // A score past the signed range would come back negative.
        if (!id || !id->is_string() || !score || !score->is_number_integer() ||
            (score->is_number_unsigned() &&
             score->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))) {
            ++bad;
            continue;
        }
        Score kept{id->get<std::string>(), score->get<int64_t>()};
        if (seen.emplace(kept.leaderboardId, kept.score).second) {
            out.scores.push_back(std::move(kept));
        }
    }
    if (bad > 0) {
        out.problem = std::to_string(bad) + " of its entries are not {\"leaderboard\": <text>, " +
                      "\"score\": <integer>}";
    }
    return out;
}

SandboxGamesClient::SandboxGamesClient(Engine& engine, ServiceQueue& queue)
    : engine_(engine), queue_(queue), overlays_(engine) {
    // Without a data folder file_ stays empty, which ReportScore takes to mean that there is
    // nothing to write and the score counts as kept.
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
    Log& log = engine_.GetLog();
    const std::string where = "sandbox: " + EscapeForLog(file_.string());
    // Temporaries of a killed run; ".new" is where older builds wrote theirs.
    RemoveStaleTemporaries(file_);
    ::unlink((file_.string() + ".new").c_str());
    const FileRead read = ReadRegularFile(file_, kMaxScoreFileBytes);
    if (read.status == FileRead::Status::Missing) return;
    if (read.status == FileRead::Status::Error) {
        log.Warning(where + " exists but cannot be read (" + read.error +
                    "); left it as it is, scores will not be saved this session");
        // With the content unknown, a later save would overwrite scores that may still be good, so
        // the flag keeps ReportScore from writing.
        saveBlocked_ = true;
        return;
    }
    std::string reason;
    if (read.status != FileRead::Status::Ok) {
        reason = read.error;
    } else {
        ScoreFileRead decoded = DecodeScores(read.bytes);
        // The good entries are taken even when there is a problem; the steps below then deal with
        // the file itself.
        scores_ = std::move(decoded.scores);
        if (decoded.problem.empty()) return;
        reason = std::move(decoded.problem);
    }
    // The next save would replace the file: what we could not use is kept aside first.
    std::string error;
    const std::filesystem::path aside = KeepFileAside(file_, error);
    if (aside.empty()) {
        log.Warning(where + ": " + reason + ", and it could not be kept aside (" +
                    EscapeForLog(error) + "); scores will not be saved this session");
        saveBlocked_ = true;
        return;
    }
    log.Warning(where + ": " + reason + "; kept it as " + EscapeForLog(aside.string()) + ", " +
                (scores_.empty() ? std::string("starting with no scores")
                                 : "keeping the " + std::to_string(scores_.size()) + " good ones"));
    // The good entries are written now because ReportScore would not do it for them: a repeat of a
    // score already in scores_ returns before any write.
    if (!scores_.empty()) {
        const std::string failure = WriteFileDurably(file_, EncodeScores(scores_));
        if (!failure.empty()) log.Warning(where + ": " + EscapeForLog(failure));
    }
}

double SandboxGamesClient::Delay(float lo, float hi) {
    return fixedDelay_ ? *fixedDelay_ : engine_.GetRandom().Range(lo, hi);
}

// Queues fn to run after the delay. Callers may capture this in fn, since it runs only if alive_
// still exists; the queue holds a weak reference, which does not prolong that life.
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
    // Activating before InitializeInstance leaves the client inactive; Activate has to be called
    // again afterwards.
    active_ = initialized_;
}

void SandboxGamesClient::Authenticate(std::function<void(bool)> callback) {
    calls_.push_back("Authenticate");
    // Drawn before the checks, so a refusal also arrives later through the queue and never inside
    // this call.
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
        // Counts the automatic answers still under way, so that the chooser stays up until the
        // last. With two sign-ins pending the count is 2; the first answer lowers it to 1 and
        // leaves the chooser, the second reaches 0 and closes it, provided no request is waiting
        // for the player.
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
    // In Ask mode nothing is queued yet; the callback waits here until ChooseAccount is called.
    waitingForPlayer_.push_back(std::move(callback));
}

// One choice answers every sign-in waiting for the player. Returns false when none is waiting.
bool SandboxGamesClient::ChooseAccount(bool accept) {
    if (waitingForPlayer_.empty()) return false;
    // The list is emptied before the answers are queued, so a second choice made during the delay
    // cannot answer the same callbacks twice.
    auto waiting = std::move(waitingForPlayer_);
    waitingForPlayer_.clear();
    // If automatic answers are still pending, the last of them closes the chooser instead.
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
    // Sign-ins that overlap share one chooser.
    if (overlays_.Get(chooser_)) return;
    SceneObject* o = overlays_.Spawn("SandboxAccountChooser");
    if (!o) return;
    chooser_ = o->Id();
    if (auto* ov = o->GetComponent<SandboxGamesOverlay>()) {
        // The overlay keeps these handlers, so they too check that the client still exists before
        // using it.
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
    const Score sent{leaderboardId, score};
    if (std::any_of(scores_.begin(), scores_.end(),
                    [&](const Score& s) { return Same(s, sent); })) {
        // Already on the list: nothing new to keep.
        Answer(delay, [callback] { callback(true); });
        return;
    }
    // Added before the file is written, so the leaderboard screen can show the score at once,
    // whatever becomes of the save.
    scores_.push_back(sent);
    // The job takes copies of the path, the blocked flag and the encoded list, so the worker does
    // not read members that the main thread may be changing.
    std::weak_ptr<int> alive = alive_;
    // The file is written on the worker; the answer says whether the service kept the score.
    queue_.Post(
        delay,
        [file = file_, blocked = saveBlocked_, text = EncodeScores(scores_), alive, callback,
         &log = engine_.GetLog()]() -> ServiceQueue::Answer {
            // With no file the score counts as kept; with saving blocked it does not, and nothing
            // is written; otherwise the result of the write decides.
            bool kept = file.empty();
            if (!kept && !blocked) {
                const std::string failure = WriteFileDurably(file, text);
                kept = failure.empty();
                if (!kept) log.Warning("sandbox: cannot save the scores: " + EscapeForLog(failure));
            }
            // Only this answer needs the client check, as the write above works on the job's own
            // copies.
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
    // A screen already open is replaced, so its rows are filled from the current scores.
    overlays_.Remove(leaderboard_);
    SceneObject* o = overlays_.Spawn("SandboxLeaderboard");
    if (!o) return;
    leaderboard_ = o->Id();
    std::vector<int64_t> mine;
    for (const auto& s : scores_) {
        if (s.leaderboardId == leaderboardId) mine.push_back(s.score);
    }
    // Best score first. The sort also has to come before unique, which drops only neighbouring
    // equals.
    std::sort(mine.begin(), mine.end(), std::greater<>());
    mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
    OverlaySpawner::SetText(o, "Title", "High scores");
    // Every row is set, unused ones to blank. Scores 40 and 70 give "1.  You  70" and "2.  You
    // 40" and leave rows 3 to 8 empty; a ninth score is not shown.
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

// Returns false when no leaderboard is open, so a repeated close does no harm.
bool SandboxGamesClient::CloseLeaderboard() {
    if (!overlays_.Get(leaderboard_)) return false;
    overlays_.Remove(leaderboard_);
    leaderboard_ = {};
    return true;
}

bool SandboxGamesClient::LeaderboardShown() const {
    return overlays_.Get(leaderboard_) != nullptr;
}

// An empty value brings back the random delays; a set one replaces the range in every later call
// to Delay, while answers already queued keep theirs.
void SandboxGamesClient::SetFixedDelay(std::optional<double> seconds) {
    fixedDelay_ = seconds;
}

}  // namespace pd
