/*
 * Drives the sandbox games client through sign-in, score reports, the leaderboard and the score
 * file. Answers come through callbacks after a delay, so a test makes a request, advances the
 * clock just past kDelay and then looks at the result. Reports are accepted only once signed in,
 * and Relaunch makes the client read its file again, which is how the tests show that scores
 * persist and that damaged files are handled.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "services/ServicesFixture.h"

namespace pd {
namespace {

class SandboxGames : public test::ServicesFixture {
protected:
    // Initialise, activate and ask for a sign-in, as the leaderboard does.
    void SignIn(std::optional<bool>& answer) {
        Games().InitializeInstance({});
        Games().Activate();
        // The callback keeps a reference to `answer` and runs after this returns, so the caller's
        // variable must outlive the wait.
        Games().Authenticate([&answer](bool ok) { answer = ok; });
    }
    void SignedIn() {
        SetOptions("fill", "accept");
        std::optional<bool> answer;
        SignIn(answer);
        Advance(kDelay + 0.05);
        // An empty optional does not equal true, so an answer that never came fails here as well
        // as a refusal.
        ASSERT_EQ(answer, true);
    }
};

TEST_F(SandboxGames, SignInAnswersAsThePlayerOrTheOptionSays) {
    PD_NEEDS_NETWORK();
    struct Case {
        const char* signin;
        const char* button;  // pressed on the chooser, or none
        bool offline;
        bool signedIn;
    };
    // The last case shows that being offline wins over "accept": the sign-in fails and no chooser
    // appears.
    const Case cases[] = {{"ask", "Continue", false, true},
                          {"ask", "Cancel", false, false},
                          {"accept", nullptr, false, true},
                          {"refuse", nullptr, false, false},
                          {"accept", nullptr, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signin) + (c.button ? c.button : "") +
                     (c.offline ? " offline" : ""));
        // Starts each case signed out, so a success in one cannot carry over to the next.
        Relaunch();
        SetOptions("fill", c.signin, c.offline);
        std::optional<bool> answer;
        SignIn(answer);
        EXPECT_FALSE(answer.has_value());  // never inside the call
        // Online, the chooser shows even when the option settles the answer by itself.
        EXPECT_EQ(Games().ChooserShown(), !c.offline);
        if (c.button) {
            Advance(3);
            EXPECT_FALSE(answer.has_value());  // the chooser waits for the player
            Press(c.button);
        }
        Advance(kDelay + 0.05);
        EXPECT_EQ(answer, c.signedIn);
        EXPECT_EQ(Games().SignedIn(), c.signedIn);
        EXPECT_FALSE(Games().ChooserShown());
    }
}

TEST_F(SandboxGames, WithoutActivationNoSignInSucceeds) {
    SetOptions("fill", "accept");
    std::optional<bool> answer;
    // Goes straight to Authenticate without the two calls SignIn makes first; the "accept" option
    // alone does not bring success.
    Games().Authenticate([&answer](bool ok) { answer = ok; });
    Advance(kDelay + 0.05);
    EXPECT_EQ(answer, false);
}

TEST_F(SandboxGames, ScoresAreRefusedWhileSignedOut) {
    std::optional<bool> accepted;
    Games().ReportScore(5, "board", [&](bool ok) { accepted = ok; });
    Advance(kDelay + 0.05);
    EXPECT_EQ(accepted, false);
    EXPECT_TRUE(Games().Scores().empty());
    Games().ShowLeaderboardUI("board");
    EXPECT_FALSE(Games().LeaderboardShown());
}

TEST_F(SandboxGames, SubmittedScoresAreKeptInTheDataFolderAndListedBestFirst) {
    PD_NEEDS_NETWORK();
    SignedIn();
    int accepted = 0;
    // The last score does not fit in 32 bits, so it would come back changed if any step narrowed
    // it.
    for (int64_t score : {int64_t{5}, int64_t{12}, int64_t{5'000'000'000}}) {
        Games().ReportScore(score, "board", [&](bool ok) { accepted += ok; });
    }
    // Counts towards the four stored scores checked after the relaunch, but must not appear in the
    // list for "board", whose fourth row stays empty.
    Games().ReportScore(99, "other board", [](bool) {});
    Advance(kDelay + 0.05);
    EXPECT_EQ(accepted, 3);
    EXPECT_TRUE(std::filesystem::exists(SandboxGamesClient::ScoresFile(dataDir_.Path())));

    Relaunch();
    ASSERT_EQ(Games().Scores().size(), 4u);
    SignedIn();
    Games().ShowLeaderboardUI("board");
    ASSERT_TRUE(Games().LeaderboardShown());
    EXPECT_EQ(TextOf(Find("Row1")), "1.  You  5000000000");
    // 12 stands above 5 because scores are ordered as numbers; ordered as text, "5" would come
    // first.
    EXPECT_EQ(TextOf(Find("Row2")), "2.  You  12");
    EXPECT_EQ(TextOf(Find("Row3")), "3.  You  5");
    EXPECT_EQ(TextOf(Find("Row4")), "");
    Press("Close");
    Frames(1);
    EXPECT_FALSE(Games().LeaderboardShown());
}

// What cannot be used is kept aside before anything could overwrite it; the good entries stay,
// each once.
TEST_F(SandboxGames, ABadScoreFileIsKeptAsideAndItsGoodEntriesKept) {
    namespace fs = std::filesystem;
    const std::string good = "{\"leaderboard\": \"board\", \"score\": 7}";
    // `make` puts something at the score file's path before the relaunch. A null message means the
    // file is accepted as it is, with nothing kept aside.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        size_t scores;
        const char* message;
    };
    const Case cases[] = {
        {"not json", [](const fs::path& f) { std::ofstream(f) << "{not json"; }, 0,
         "it is not a score list; kept it as"},
        {"one bad entry",
         [&](const fs::path& f) {
             std::ofstream(f) << "{\"scores\": [" << good << ", {\"score\": \"x\"}]}";
         },
         1, "1 of its entries are not"},
        {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, 0,
         "it is a folder, not a regular file; kept it as"},
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, 0,
         "it is a FIFO, not a regular file; kept it as"},
        {"larger than a megabyte",
         [](const fs::path& f) { std::ofstream(f) << std::string((1 << 20) + 1, ' '); }, 0,
         "it is larger than 1048576 bytes"},
        {"duplicates of older builds",
         [&](const fs::path& f) {
             // Three equal entries load as one score, and the repeats do not count as damage.
             std::ofstream(f) << "{\"scores\": [" << good << ", " << good << ", " << good << "]}";
         },
         1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = SandboxGamesClient::ScoresFile(dataDir_.Path());
        // Clears the previous case's ".bad-1", which would otherwise satisfy or spoil the checks
        // below.
        fs::remove_all(dataDir_.Path());
        fs::create_directories(dataDir_.Path());
        c.make(file);
        Relaunch();
        EXPECT_EQ(Games().Scores().size(), c.scores);
        if (c.message) {
            EXPECT_TRUE(LogContains(c.message));
            EXPECT_TRUE(fs::exists(file.string() + ".bad-1"));
        } else {
            EXPECT_FALSE(fs::exists(file.string() + ".bad-1"));
        }
    }
}

TEST_F(SandboxGames, WhatStandsAtATemporaryNameIsRemovedNeverFollowed) {
    namespace fs = std::filesystem;
    const fs::path file = SandboxGamesClient::ScoresFile(dataDir_.Path());
    std::ofstream(dataDir_.Path() / "victim") << "not the game's";
    // Both links point at the victim, so writing through either name would change its text.
    fs::create_symlink(dataDir_.Path() / "victim", file.string() + ".new");
    fs::create_symlink(dataDir_.Path() / "victim", file.string() + ".tmp-AAAAAA");
    ASSERT_EQ(::mkfifo((file.string() + ".tmp-BBBBBB").c_str(), 0600), 0);
    Relaunch();
    for (const char* name : {".new", ".tmp-AAAAAA", ".tmp-BBBBBB"}) {
        // symlink_status looks at the link itself; following it would report a link with a missing
        // target as gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file.string() + name))) << name;
    }
    std::string victim;
    std::getline(std::ifstream(dataDir_.Path() / "victim"), victim);
    // The links went but their target kept its text, so removal acted on the names alone.
    EXPECT_EQ(victim, "not the game's");
}

// The score file as text: the good entries in order and once each, a score past the signed
// range refused rather than read back negative, and the count of what was dropped.
TEST(SandboxScoreFile, DecodingKeepsGoodEntriesOnceEach) {
    using Client = SandboxGamesClient;
    // Of seven entries, three stay: a/3, b/3 and a/-1. The second a/3 is dropped without being
    // counted, while 2^63, one past the largest int64_t, the bare 7 and the entry without a
    // leaderboard make the three reported.
    const Client::ScoreFileRead r = Client::DecodeScores(
        R"({"scores": [{"leaderboard": "a", "score": 3}, {"leaderboard": "b", "score": 3},
                       {"leaderboard": "a", "score": 3}, {"leaderboard": "a", "score": -1},
                       {"leaderboard": "a", "score": 9223372036854775808}, 7, {"score": 1}]})");
    ASSERT_EQ(r.scores.size(), 3u);
    EXPECT_EQ(r.scores[0].leaderboardId, "a");
    EXPECT_EQ(r.scores[1].leaderboardId, "b");
    EXPECT_EQ(r.scores[2].score, -1);
    EXPECT_EQ(r.problem.rfind("3 of its entries are not", 0), 0u) << r.problem;

    const Client::ScoreFileRead back = Client::DecodeScores(Client::EncodeScores(r.scores));
    // Encoded scores decode again with no complaint and none lost.
    EXPECT_EQ(back.problem, "");
    EXPECT_EQ(back.scores.size(), 3u);
    EXPECT_EQ(Client::DecodeScores("[1]").problem, "it is not a score list");
}

}  // namespace
}  // namespace pd
