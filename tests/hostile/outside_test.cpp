// The game from outside as a hostile machine drives it: two copies on one data folder, signals,
// numbers and paths on the command line it cannot honour. Each case ends in a
// clear message, with no crash or hang, and what the player saved intact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile/GameProcess.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::GameProcess;
using test::LastSaved;

// How a run ended by a signal exits, as a shell reports a process the signal ended.
int QuitSignalCode(int sig) {
    // SIGTERM is 15 on Linux, so a run it ends is expected to return 143; SIGINT, 2, gives 130.
    return 128 + sig;
}

// A data folder holding a good preference file, and a scratch folder beside it.
struct Setting {
    // Must stay above data and log: members are initialised in the order declared, and both paths
    // are built from this folder.
    test::TempDir scratch;
    fs::path data = scratch.Path() / "data";
    fs::path log = scratch.Path() / "game.log";
    Setting() {
        fs::create_directories(data);
        // These preferences must hold the 12 Stars and 3 Dunks that ExpectIntact looks for.
        test::WriteAll(data / "prefs.json", test::kGoodPrefs);
    }
    // A long autoplayed match that saves as it goes.
    std::vector<std::string> Playing() const {
        // "--headless" has to stay first, since the Signals test drops the first argument to get a
        // window. The 100000 seconds outlast every wait here, so a signal ends the run, not its
        // own time limit.
        return {"--headless", "--autoplay",  "--scene", "GamePlay",   "--seconds",  "100000",
                "--data-dir", data.string(), "--log",   log.string(), "--log-saves"};
    }
    // Fits only runs that play no match; an autoplayed one may rightly change both numbers.
    void ExpectIntact() const {
        EXPECT_EQ(test::SavedInt(data, "Stars"), 12);
        EXPECT_EQ(test::SavedInt(data, "Dunks"), 3);
    }
};

// Looks at the folder's top level only, and finds ".tmp" anywhere in a name, not just at its end.
void ExpectNoTemporaries(const fs::path& data) {
    for (const auto& e : fs::directory_iterator(data)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

TEST(TwoCopies, TheSecondRefusesBeforeTouchingAnythingAndTheFirstLosesNothing) {
    Setting s;
    GameProcess first(s.Playing(), s.scratch.Path());
    // A logged save shows that the first copy is up and writing before the second starts; without
    // this wait the two would race for the folder.
    ASSERT_TRUE(GameProcess::WaitForText(s.log, "prefs saved:")) << first.Err();
    // A second copy, of any kind, on the same folder.
    const fs::path otherLog = s.scratch.Path() / "other.log";
    // One plain run and one that would play a match, and so might save over the first copy's
    // progress.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--seconds", "5", "--data-dir", s.data.string(),
                                   "--log", otherLog.string()},
          std::vector<std::string>{"--headless", "--autoplay", "--scene", "GamePlay", "--seconds",
                                   "5", "--data-dir", s.data.string()}}) {
        GameProcess second(args, s.scratch.Path());
        // 3 is kept apart from the 2 and 1 that the command line tests below expect, so a bad
        // argument cannot pass for a busy folder.
        EXPECT_EQ(second.Wait(20s), 3);
        // The process number ties the refusal to the copy that is really running.
        EXPECT_NE(second.Err().find("another copy of the game (process " +
                                    std::to_string(first.Pid()) + ") is using the data folder"),
                  std::string::npos)
            << second.Err();
    }
    std::this_thread::sleep_for(500ms);  // the first plays and saves on
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(20s), QuitSignalCode(SIGTERM));
    // Read only after the first copy has exited, so neither the log nor the preferences can still
    // change between the two readings.
    const auto saved = LastSaved(s.log);
    // With nothing read from the log, the loop below would pass without comparing anything.
    ASSERT_FALSE(saved.empty());
    for (const auto& [key, value] : saved) {
        if (key == "Stars" || key == "Dunks") {
            // If the log's last save says 15 Stars, the file must say 15 too; an older or foreign
            // write on top would show here.
            EXPECT_EQ(test::SavedInt(s.data, key), value) << key;
        }
    }
    EXPECT_GE(test::SavedInt(s.data, "Stars"), 12);
    ExpectNoTemporaries(s.data);
    // Once the first has gone, a copy starts as usual.
    GameProcess after({"--headless", "--seconds", "1", "--data-dir", s.data.string()},
                      s.scratch.Path());
    // Exit code 0 shows that the claim on the folder ended with the first process.
    EXPECT_EQ(after.Wait(20s), 0) << after.Err();
}

TEST(Signals, EndARunInOrderWithEverySaveOnDisk) {
    const struct {
        int signal;
        bool windowed;
    } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false},
                 {SIGTERM, true},  {SIGINT, true},  {SIGHUP, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.windowed ? " windowed" : " headless"));
        Setting s;
        std::vector<std::string> args = s.Playing();
        if (c.windowed) args.erase(args.begin());  // the dummy video driver has a window
        GameProcess game(args, s.scratch.Path());
        ASSERT_TRUE(GameProcess::WaitForText(s.log, "prefs saved:")) << game.Err();
        // Lets play go on past the first save, so the signal arrives in the middle of a match.
        std::this_thread::sleep_for(300ms);
        game.Signal(c.signal);
        const int code = game.Wait(20s);
        EXPECT_FALSE(game.Hung());
        // A shell reports 143 both for a process killed by SIGTERM and for one that exits with 143
        // by itself, so the code alone could not tell an orderly quit from a kill.
        EXPECT_FALSE(game.Signalled()) << "killed without a flush";
        EXPECT_EQ(code, QuitSignalCode(c.signal)) << game.Err();
        EXPECT_TRUE(GameProcess::WaitForText(s.log, "app: quitting on signal", 1s));
        const auto saved = LastSaved(s.log);
        ASSERT_FALSE(saved.empty());
        for (const auto& [key, value] : saved) {
            if (key == "Stars" || key == "Dunks") {
                EXPECT_EQ(test::SavedInt(s.data, key), value) << key;
            }
        }
        ExpectNoTemporaries(s.data);
    }
}

TEST(CommandLine, NumbersItCannotHonourAreRefused) {
    // The values sit on the edges: 1e308 is finite yet far too large, nan compares false with
    // every bound, 31536001 is one past the limit, 18446744073709551616 is one past the largest
    // 64-bit unsigned number, and 12abc starts like a good number.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--seconds", "1e308"}, "--seconds must be a number of seconds above 0 up to 31536000"},
        {{"--seconds", "nan"}, "--seconds must be"},
        {{"--seconds", "inf"}, "--seconds must be"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seconds", "31536001"}, "--seconds must be"},
        {{"--seconds", "1", "--screenshot", "x.png", "--at", "nan"}, "--at must be"},
        {{"--seed", "-1"}, "--seed must be a whole number from 0 to 18446744073709551615"},
        {{"--seed", "18446744073709551616"}, "--seed must be a whole number"},
        {{"--seed", "12abc"}, "--seed must be a whole number"},
    };
    for (const auto& c : cases) {
        // Reads two arguments, so each row needs at least two; the "--at" row is traced as
        // "--seconds 1".
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Setting s;
        std::vector<std::string> args = {"--headless", "--data-dir", s.data.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        GameProcess game(args, s.scratch.Path());
        EXPECT_EQ(game.Wait(20s), 2);
        EXPECT_FALSE(game.Hung());
        EXPECT_NE(game.Err().find(c.message), std::string::npos) << game.Err();
        s.ExpectIntact();
    }
    // The largest seed is a seed like any other.
    Setting s;
    // 18446744073709551615 is the upper bound that the refusal message itself names, so it must be
    // accepted.
    GameProcess game(
        {"--headless", "--seconds", "0.5", "--seed", "18446744073709551615", "--data-dir",
         s.data.string(), "--dump-state", (s.scratch.Path() / "dump.json").string()},
        s.scratch.Path());
    EXPECT_EQ(game.Wait(20s), 0) << game.Err();
}

TEST(CommandLine, OutputsOnTheDataFolderAreRefusedAndFailedWritesFail) {
    const struct {
        const char* name;
        std::vector<std::string> args;  // "@" is the data folder, "%" the scratch folder
        // 2 where the output is turned down or the log cannot be opened, 1 where another output,
        // or the log's lines, could not be written.
        int exitCode;
        std::string message;
    } cases[] = {
        {"log on the preferences",
         {"--log", "@/prefs.json"},
         2,
         "would overwrite a file of the data folder"},
        {"dump on the preferences", {"--dump-state", "@/prefs.json"}, 2, "would overwrite"},
        {"screenshot on the preferences", {"--screenshot", "@/prefs.json"}, 2, "would overwrite"},
        {"record on the preferences", {"--record", "@/prefs.json"}, 2, "would overwrite"},
        {"log through a link", {"--log", "%/link"}, 2, "is a link, and an output is never"},
        {"log on a new file of the folder", {"--log", "@/notes.txt"}, 2, "would overwrite"},
        {"screenshot to a full disk",
         {"--screenshot", "/dev/full"},
         1,
         "app: screenshot failed: cannot write /dev/full"},
        {"dump to a full disk",
         {"--dump-state", "/dev/full"},
         1,
         "cannot write the state dump: cannot"},
        {"record to a full disk", {"--record", "/dev/full"}, 1, "cannot write the recorded input"},
        {"log to a full disk", {"--log", "/dev/full"}, 1, "lines were lost from the log file"},
        {"log to a FIFO nobody reads", {"--log", "%/fifo"}, 2, "cannot write the log file"},
        {"dump to a FIFO nobody reads",
         {"--dump-state", "%/fifo"},
         1,
         "cannot write the state dump: cannot open"},
    };
    // On Linux /dev/full opens normally and fails each write as a full disk does. Opening a FIFO
    // for writing blocks until someone reads it, unless opened non-blocking, so those rows also
    // guard against a hang.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Setting s;
        // The link lies outside the data folder but leads to the preferences, so comparing the
        // path as typed would not reveal the danger.
        fs::create_symlink(s.data / "prefs.json", s.scratch.Path() / "link");
        ASSERT_EQ(::mkfifo((s.scratch.Path() / "fifo").c_str(), 0600), 0);
        std::vector<std::string> args = {"--headless", "--seconds", "1", "--data-dir",
                                         s.data.string()};
        for (std::string a : c.args) {
            // "@/prefs.json" becomes the data folder's path followed by "/prefs.json". The loop
            // takes a copy of each argument, so the table stays unchanged.
            if (a[0] == '@') a = s.data.string() + a.substr(1);
            if (a[0] == '%') a = s.scratch.Path().string() + a.substr(1);
            args.push_back(a);
        }
        GameProcess game(args, s.scratch.Path());
        EXPECT_EQ(game.Wait(30s), c.exitCode) << game.Err();
        EXPECT_FALSE(game.Hung());
        EXPECT_NE(game.Err().find(c.message), std::string::npos) << game.Err();
        // A failed screenshot must not also be announced as taken; the failure line reads "app:
        // screenshot failed:" and does not match this text.
        EXPECT_EQ(game.Err().find("app: screenshot /dev/full"), std::string::npos);
        s.ExpectIntact();
    }
}

// No usable home: see HostileMachine.TheDataFolderIsAlwaysAbsolute, which runs where the game
// can write nothing of the machine's.

}  // namespace
}  // namespace pd
