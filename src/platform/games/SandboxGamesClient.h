#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/OverlaySpawner.h"
#include "platform/games/GamesClient.h"

namespace pd {

class Engine;
class ServiceQueue;

// The games service of this desktop build. Sign-in shows an account chooser (continue or
// cancel; --signin accept|refuse answers it without a person) and answers 0.5-1.5 s later;
// a score is accepted 0.2-0.8 s after it was sent and kept in the data folder (saved as the
// preferences are; a file that cannot be used is kept aside, never overwritten); the leaderboard
// screen lists the scores this device submitted. --offline fails as with no network.
class SandboxGamesClient : public GamesClient {
public:
    SandboxGamesClient(Engine& engine, ServiceQueue& queue);
    ~SandboxGamesClient() override;

    void InitializeInstance(const GamesClientConfiguration& config) override;
    void SetDebugLogEnabled(bool enabled) override;
    void Activate() override;
    void Authenticate(std::function<void(bool)> callback) override;
    void ReportScore(int64_t score, const std::string& leaderboardId,
                     std::function<void(bool)> callback) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;

    // Every answer after exactly this delay instead of a drawn one (tests); nullopt draws again.
    void SetFixedDelay(std::optional<double> seconds);
    // The account chooser's buttons; false when no sign-in is waiting for the player.
    bool ChooseAccount(bool accept);
    bool ChooserShown() const;
    // The close button of the leaderboard screen; false when it is not shown.
    bool CloseLeaderboard();
    bool LeaderboardShown() const;
    bool SignedIn() const { return signedIn_; }

    struct Score {
        std::string leaderboardId;
        int64_t score = 0;
    };
    // "InitializeInstance", "Activate", "Authenticate", "ReportScore(id, 12)", ...
    const std::vector<std::string>& Calls() const { return calls_; }
    // What this device has submitted, in order, this run and earlier ones.
    const std::vector<Score>& Scores() const { return scores_; }
    static std::filesystem::path ScoresFile(const std::filesystem::path& dataDir);

    // The text of that file. Decoding keeps the good entries in order, each once, and says why
    // the rest could not be used ("" when every entry was good).
    struct ScoreFileRead {
        std::vector<Score> scores;
        std::string problem;
    };
    static ScoreFileRead DecodeScores(std::string_view bytes);
    static std::string EncodeScores(const std::vector<Score>& scores);

private:
    double Delay(float lo, float hi);
    void Answer(double delay, std::function<void()> fn);
    void ShowChooser();
    void CloseChooser();
    void LoadScores();
    void Debug(const std::string& text);

    Engine& engine_;
    ServiceQueue& queue_;
    OverlaySpawner overlays_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // answers check it is still here
    std::optional<double> fixedDelay_;
    bool initialized_ = false;
    bool active_ = false;
    bool debug_ = false;
    bool signedIn_ = false;
    std::vector<std::function<void(bool)>> waitingForPlayer_;
    int autoAnswers_ = 0;  // sign-ins being answered by --signin accept|refuse
    ObjectId chooser_;
    ObjectId leaderboard_;
    std::vector<std::string> calls_;
    std::vector<Score> scores_;
    std::filesystem::path file_;
    bool saveBlocked_ = false;  // the file on disk could not be read and must not be replaced
};

}  // namespace pd
