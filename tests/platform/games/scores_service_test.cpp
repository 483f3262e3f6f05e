/*
 * Checks which leaderboard addresses the settings accept, then, where a scores service binary is
 * built in, plays the real game against the real service. The service reports its own address, the
 * test writes that into the game's settings file, and separate game runs then share one data
 * directory. Results come back through files: logs, the saved proof, the account and a dump of the
 * screen's objects. The order matters, since the first run creates the account and score that the
 * later runs display and rename.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app/Subprocess.h"
#include "platform/core/Settings.h"
#include "platform/games/ScoresGamesClient.h"

namespace pd {
namespace {

namespace fs = std::filesystem;

TEST(ScoresAddress, OnlyHttpsOrLoopbackIsSpokenTo) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://scores.example.com", true},
        {"https://scores.example.com:8443/base", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.9.8.7", true},
        {"http://localhost:1", true},
        {"http://[::1]:9000", true},
        {"http://scores.example.com", false},
        {"http://127.0.0.1.example.com", false},
        {"http://127.0.0.1@example.com", false},
        {"http://10.0.0.1", false},
        {"ftp://127.0.0.1", false},
        {"https://", false},
        {"scores.example.com", false},
    };
    for (const auto& c : cases) {
        // An empty result from CheckUrl means accepted. Read must agree with it: a refused address
        // leaves the url empty, and the reason goes into the refusal text.
        EXPECT_EQ(ScoresSettings::CheckUrl(c.url).empty(), c.allowed) << c.url;
        std::string refusal;
        const auto read = ScoresSettings::Read(Json{{"scores", {{"url", c.url}}}}, refusal);
        EXPECT_EQ(read.url.empty(), !c.allowed) << c.url << ": " << refusal;
    }
}

#ifdef PADDLEDUNK_SCORES_BINARY

// The real service on a free loopback port, with this build of the game registered.
class LocalService {
public:
    explicit LocalService(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir);
        // Registration runs to its end first, on the same data directory the service is then
        // started with.
        const auto reg =
            test::Subprocess::Run({PADDLEDUNK_SCORES_BINARY, "--data-dir", dir.string(),
                                   "--register-build", PADDLEDUNK_BINARY},
                                  {}, dir);
        EXPECT_EQ(reg.exitCode, 0) << reg.err;
        // The pipe carries the service's standard output back, since with port 0 the system picks
        // the port and only the service can tell which.
        int fds[2];
        // An early return leaves the url empty and no process to stop; the test asserts on the url
        // before going on.
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            const int log =
                open((dir / "service.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(log, 2);
            close(fds[0]);
            execl(PADDLEDUNK_SCORES_BINARY, PADDLEDUNK_SCORES_BINARY, "--data-dir", dir.c_str(),
                  "--port", "0", "--replay-memory-mb", "0", static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied
            // from the test process, which must not run or flush twice.
            _exit(127);
        }
        // The parent has to drop its write end, or the read below would never see end of file if
        // the service died before printing a line.
        close(fds[1]);
        std::string line;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        if (line.rfind("listening on ", 0) == 0) url_ = "http://" + line.substr(13);
    }
    ~LocalService() {
        // The guard is essential: kill with -1 would signal every process the user may signal.
        // Waiting afterwards ensures the service has gone before TearDown removes its directory.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Url() const { return url_; }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    std::string url_;
};

class ScoresService : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = fs::temp_directory_path() / ("pd_scores_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "game");
    }
    void TearDown() override {
        // A failed test keeps its directory, so the logs and dumps can be read.
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // Successive calls use the same data directory, so account, preferences and settings carry
    // over from one run to the next. The dummy SDL drivers remove the need for a display or sound
    // device.
    test::Subprocess Game(std::vector<std::string> extra) {
        std::vector<std::string> args = {PADDLEDUNK_BINARY, "--headless", "--data-dir",
                                         (dir_ / "game").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return test::Subprocess::Run(args,
                                     {{"PADDLEDUNK_ASSETS", PADDLEDUNK_TEST_ASSETS},
                                      {"SDL_VIDEODRIVER", "dummy"},
                                      {"SDL_AUDIODRIVER", "dummy"}},
                                     dir_);
    }
    // A file that can't be opened reads as an empty string.
    std::string Read(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

// A player who once joined the leaderboard: the game signs in as it starts, makes its account
// on the service, plays rounds to their game overs (the built-in player), sends the best proven
// one, and its leaderboard screen then shows the player's rank.
TEST_F(ScoresService, TheGameSignsInSubmitsAProvenRoundAndSeesItsRank) {
    LocalService service(dir_ / "service");
    ASSERT_FALSE(service.Url().empty()) << Read(dir_ / "service" / "service.log");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the game starts.
    std::ofstream(dir_ / "game" / "settings.json")
        << nlohmann::json{{"scores", {{"url", service.Url()}}}}.dump();
    std::ofstream(dir_ / "game" / "prefs.json")
        << R"({"format": 1, "values": {"LoggedInToLeaderBoard": {"i": 1}, "Agreed": {"i": 1},
              "ConsentSet": {"i": 1}}})";

    const auto play = Game({"--autoplay", "--scene", "GamePlay", "--seconds", "240", "--log",
                            (dir_ / "play.log").string()});
    ASSERT_EQ(play.exitCode, 0) << play.err;
    const std::string log = Read(dir_ / "play.log");
    EXPECT_NE(log.find("[scores] signed in as Player "), std::string::npos) << log;
    // The score isn't known in advance, so the saved proof supplies the number that the log and
    // the board are checked against.
    const auto best = nlohmann::json::parse(Read(dir_ / "game" / "best-proof.json"));
    const int64_t score = best["score"];
    EXPECT_NE(log.find("[scores] the round of " + std::to_string(score) + " is on the board"),
              std::string::npos)
        << log;
    // The controller's own lines, as with any games service: the saved best, accepted.
    EXPECT_NE(log.find("Result = "), std::string::npos);

    // The token is the player's alone, in a file of its own; the preferences hold no text.
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "game" / "scores-account.json").c_str(), &st), 0);
    // The mask leaves the permission bits; 0600 is read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto account = nlohmann::json::parse(Read(dir_ / "game" / "scores-account.json"));
    const std::string token = account["token"];
    EXPECT_EQ(Read(dir_ / "game" / "prefs.json").find(token), std::string::npos);
    EXPECT_EQ(log.find(token), std::string::npos) << "no token in the log";
    EXPECT_EQ(Read(dir_ / "service" / "service.log").find(token), std::string::npos);

    // The next start reuses the account; the menu's leaderboard button shows the board.
    std::ofstream(dir_ / "open.txt") << "6 click ShowLeaderBoardPopUpButton\n"
                                        "7 click ShowLeaderBoard\n";
    // Collects the texts under the leaderboard screen by object name; objects whose text isn't a
    // string are skipped.
    const auto board = [&](std::map<std::string, std::string>& texts) {
        const auto dump = nlohmann::json::parse(Read(dir_ / "dump.json"));
        for (const auto& o : dump["objects"]) {
            const std::string path = o["path"];
            if (path.rfind("ScoresLeaderboard/", 0) == 0 && o["text"].is_string()) {
                texts[o["name"].get<std::string>()] = o["text"].get<std::string>();
            }
        }
    };
    const auto look =
        Game({"--seconds", "10", "--script", (dir_ / "open.txt").string(), "--dump-state",
              (dir_ / "dump.json").string(), "--log", (dir_ / "look.log").string()});
    ASSERT_EQ(look.exitCode, 0) << look.err;
    std::map<std::string, std::string> texts;
    board(texts);
    const std::string name = account["name"];
    // A missing object yields an empty string here, so it shows up as a failed comparison.
    EXPECT_EQ(texts["Name"], name) << Read(dir_ / "look.log");
    EXPECT_EQ(texts["Row1"], "1.  " + name + "  " + std::to_string(score) + "  (you)");
    EXPECT_EQ(texts["You"], "You: #1 of 1 with " + std::to_string(score));

    // Renamed from the board: a name the service refuses says why, a good one shows at once.
    std::ofstream(dir_ / "open.txt", std::ios::app) << "8 click Rename\n"
                                                       "8.5 type !!\n"
                                                       "8.6 enter\n"
                                                       "9 click Rename\n"
                                                       "9.5 type Ada Lovelace\n"
                                                       "9.6 enter\n";
    std::map<std::string, std::string> refused, renamed;
    // Stops at 8.9, after the refused name is entered at 8.6 and before the second rename at 9, so
    // the dump catches the refusal. The script was appended to, so the clicks at 6 and 7 open the
    // board again.
    const auto once = Game({"--seconds", "8.9", "--script", (dir_ / "open.txt").string(),
                            "--dump-state", (dir_ / "dump.json").string()});
    ASSERT_EQ(once.exitCode, 0) << once.err;
    board(refused);
    EXPECT_EQ(refused["Name"], name);
    EXPECT_EQ(refused["Hint"].rfind("bad name", 0), 0u) << refused["Hint"];
    // The same script, now run past 9.6: the refusal happens again, then the good name goes in.
    const auto twice = Game({"--seconds", "11", "--script", (dir_ / "open.txt").string(),
                             "--dump-state", (dir_ / "dump.json").string()});
    ASSERT_EQ(twice.exitCode, 0) << twice.err;
    board(renamed);
    EXPECT_EQ(renamed["Name"], "Ada Lovelace");
    EXPECT_EQ(renamed["Row1"], "1.  Ada Lovelace  " + std::to_string(score) + "  (you)");
}

#endif

}  // namespace
}  // namespace pd
