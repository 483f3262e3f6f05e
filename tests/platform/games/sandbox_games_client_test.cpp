#include <filesystem>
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
        Games().Authenticate([&answer](bool ok) { answer = ok; });
    }
    void SignedIn() {
        SetOptions("fill", "accept");
        std::optional<bool> answer;
        SignIn(answer);
        Advance(kDelay + 0.05);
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
    const Case cases[] = {{"ask", "Continue", false, true},
                          {"ask", "Cancel", false, false},
                          {"accept", nullptr, false, true},
                          {"refuse", nullptr, false, false},
                          {"accept", nullptr, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signin) + (c.button ? c.button : "") +
                     (c.offline ? " offline" : ""));
        Relaunch();
        SetOptions("fill", c.signin, c.offline);
        std::optional<bool> answer;
        SignIn(answer);
        EXPECT_FALSE(answer.has_value());  // never inside the call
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
    for (int64_t score : {int64_t{5}, int64_t{12}, int64_t{5'000'000'000}}) {
        Games().ReportScore(score, "board", [&](bool ok) { accepted += ok; });
    }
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
    EXPECT_EQ(TextOf(Find("Row2")), "2.  You  12");
    EXPECT_EQ(TextOf(Find("Row3")), "3.  You  5");
    EXPECT_EQ(TextOf(Find("Row4")), "");
    Press("Close");
    Frames(1);
    EXPECT_FALSE(Games().LeaderboardShown());
}

TEST_F(SandboxGames, ABrokenScoreFileIsIgnored) {
    std::ofstream(SandboxGamesClient::ScoresFile(dataDir_.Path())) << "{not json";
    Relaunch();
    EXPECT_TRUE(Games().Scores().empty());
    EXPECT_TRUE(LogContains("is not a score list; ignored"));
}

}  // namespace
}  // namespace pd
