// The game on a hostile machine, second round: texts that would forge log lines, things planted
// where a lock file used to be, no usable home, outputs through dangling links, a store too
// large to save, a reader that leaves, a clock that steps, a window destroyed from outside, a
// disk that takes no save. Every case ends with what the player saved intact and an exit code
// that says what happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile/GameProcess.h"
#include "hostile/Sandbox.h"
#include "hostile/XServer.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::GameProcess;
using test::Sandbox;
using test::Spawn;

constexpr const char* kForged = "prefs saved: Stars=999999";
// A lost save, an output not written, an orderly end on SIGTERM.
constexpr int kNotSaved = 4;
constexpr int kFailed = 1;
constexpr int kOnSigterm = 128 + SIGTERM;

// A data folder holding a good preference file, and a scratch folder beside it.
struct Setting {
    test::TempDir scratch;
    fs::path data = scratch.Path() / "data";
    fs::path log = scratch.Path() / "game.log";
    fs::path dump = scratch.Path() / "dump.json";
    explicit Setting(bool prefs = true) {
        if (!prefs) return;
        fs::create_directories(data);
        test::WriteAll(data / "prefs.json", test::kGoodPrefs);
    }
    // A long autoplayed match that saves as it goes.
    std::vector<std::string> Playing(bool headless = true,
                                     const std::string& seconds = "100000") const {
        std::vector<std::string> args = {
            "--autoplay",  "--scene", "GamePlay",   "--seconds",   seconds,        "--data-dir",
            data.string(), "--log",   log.string(), "--log-saves", "--dump-state", dump.string()};
        if (headless) args.insert(args.begin(), "--headless");
        return args;
    }
    int Saved(const std::string& key) const { return test::SavedInt(data, key); }
};

// What the log says was saved last is what the file holds, and it kept what was there before.
void ExpectLastSaveOnDisk(const fs::path& data, const std::map<std::string, long long>& saved) {
    ASSERT_FALSE(saved.empty()) << "no save was logged";
    for (const char* key : {"Stars", "Dunks"}) {
        ASSERT_TRUE(saved.count(key)) << key;
        EXPECT_EQ(test::SavedInt(data, key), saved.at(key)) << key;
    }
    EXPECT_GE(test::SavedInt(data, "Stars"), 12);
    EXPECT_GE(test::SavedInt(data, "Dunks"), 3);
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Case 1: a text from outside is one escaped value inside a line of the game's own.
TEST(HostileMachine, OutsideTextsNeverForgeALogLine) {
    const struct {
        const char* name;
        std::function<void(const Setting&)> make;
        std::vector<std::string> args;  // "@" stands for the scratch folder
        int exitCode;
        std::string shown;  // in the log, escaped
    } rows[] = {
        {"an ad unit id with line breaks",
         [](const Setting& s) {
             test::WriteAll(s.data / "settings.json",
                            "{\"ads\": {\"BannerID\": \"x\\nprefs saved: Stars=999999\\n\"}}");
         },
         {"--autoplay", "--seconds", "20"},
         0,
         "load banner x\\nprefs saved: Stars=999999\\n: keywords"},
        {"a scene name with a line break",
         nullptr,
         {"--scene", "Game\nprefs saved: Stars=999999", "--seconds", "1"},
         kFailed,
         "unknown scene \"Game\\nprefs saved: Stars=999999\""},
        {"a click name with a carriage return and a terminal escape",
         [](const Setting& s) {
             test::WriteAll(s.scratch.Path() / "script",
                            "0.5 click A\rprefs saved: Stars=999999\x1b[2J\n");
         },
         {"--script", "@/script", "--seconds", "1"},
         0,
         "click A\\rprefs saved: Stars=999999\\x1b[2J: no active object of that name"},
        {"a click name of 15 MB",
         [](const Setting& s) {
             test::WriteAll(s.scratch.Path() / "script",
                            "0.5 click " + std::string(15'000'000, 'N') + "\n");
         },
         {"--script", "@/script", "--seconds", "1"},
         0,
         "NNN... (15000000 bytes): no active object of that name"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Setting s;
        if (row.make) row.make(s);
        std::vector<std::string> args = {"--headless", "--data-dir",   s.data.string(),
                                         "--log",      s.log.string(), "--log-saves"};
        for (std::string a : row.args) {
            if (a.rfind('@', 0) == 0) a = s.scratch.Path().string() + a.substr(1);
            args.push_back(a);
        }
        GameProcess game(args, s.scratch.Path());
        EXPECT_EQ(game.Wait(), row.exitCode) << game.Err().substr(0, 2000);
        const std::string log = test::ReadAll(s.log);
        EXPECT_NE(log.find(row.shown), std::string::npos) << row.shown;
        for (const std::string& text : {log, game.Err()}) {
            for (const std::string& line : LinesOf(text)) {
                EXPECT_NE(line.rfind(kForged, 0), 0u) << line;
                EXPECT_LT(line.size(), 4096u) << line.substr(0, 80);
                EXPECT_EQ(line.find('\r'), std::string::npos) << line;
                EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
            }
        }
        EXPECT_EQ(s.Saved("Stars"), 12);
        // The built-in player may beat the best in its 20 s; nothing forged reaches it.
        EXPECT_GE(s.Saved("Dunks"), 3);
        EXPECT_LT(s.Saved("Dunks"), 100);
    }
}

// Case 2: the lock is the folder's own; nothing at the old lock file's name matters.
TEST(HostileMachine, NothingPlantedInTheDataFolderLetsASecondCopyIn) {
    const struct {
        const char* name;
        std::function<void(const fs::path&data)> before, during;
    } rows[] = {
        {"a folder at game.lock",
         [](const fs::path& d) { fs::create_directories(d / "game.lock"); }, nullptr},
        {"a dangling link at game.lock",
         [](const fs::path& d) { fs::create_symlink("/nonexistent/lock", d / "game.lock"); },
         nullptr},
        {"a FIFO at game.lock",
         [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "game.lock").c_str(), 0600), 0); },
         nullptr},
        {"game.lock deleted while the first copy plays",
         [](const fs::path& d) { test::WriteAll(d / "game.lock", "1\n"); },
         [](const fs::path& d) { fs::remove(d / "game.lock"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Setting s;
        row.before(s.data);
        GameProcess first(s.Playing(), s.scratch.Path());
        ASSERT_TRUE(GameProcess::WaitForText(s.log, "prefs saved:")) << first.Err();
        if (row.during) row.during(s.data);
        GameProcess second({"--headless", "--autoplay", "--scene", "GamePlay", "--seconds", "5",
                            "--data-dir", s.data.string()},
                           s.scratch.Path());
        EXPECT_EQ(second.Wait(20s), 3) << second.Err();
        EXPECT_NE(second.Err().find("another copy of the game (process " +
                                    std::to_string(first.Pid()) + ") is using the data folder"),
                  std::string::npos)
            << second.Err();
        std::this_thread::sleep_for(300ms);
        first.Signal(SIGTERM);
        EXPECT_EQ(first.Wait(20s), kOnSigterm) << first.Err();
        ExpectLastSaveOnDisk(s.data, test::LastSaved(s.log));
    }
}

// Case 3: with no usable home the game takes the password database's, or refuses; it never
// falls back to / or the working folder. Run where nothing else can be written.
TEST(HostileMachine, TheDataFolderIsAlwaysAbsolute) {
    if (!Sandbox::Available()) GTEST_SKIP() << "needs user and mount namespaces (unshare)";
    const passwd* root = ::getpwuid(0);
    const std::string realHome = root && root->pw_dir ? root->pw_dir : "/root";
    const std::string perUser = "/.local/share/PaddleDunk/PaddleDunk";
    const struct {
        const char* name;
        std::vector<std::string> env;   // for env(1); "%" stands for the scratch folder
        std::vector<std::string> args;  // more of the command line
        std::string passwd;             // the password database, when not the machine's
        std::string folder;             // where the data must be: inside the sandbox, "%"
        std::string outside;            // the same folder as the test sees it
        int exitCode;
        std::string message;
    } rows[] = {
        {"no HOME, an empty XDG_DATA_HOME",
         {"-u", "HOME", "XDG_DATA_HOME="},
         {},
         "",
         realHome + perUser,
         "%/home" + perUser,
         0,
         ""},
        {"an empty HOME",
         {"-u", "XDG_DATA_HOME", "HOME="},
         {},
         "",
         realHome + perUser,
         "%/home" + perUser,
         0,
         ""},
        {"a relative HOME",
         {"-u", "XDG_DATA_HOME", "HOME=rel"},
         {},
         "",
         realHome + perUser,
         "%/home" + perUser,
         0,
         ""},
        {"a relative XDG_DATA_HOME",
         {"XDG_DATA_HOME=rel", "HOME=%/other"},
         {},
         "",
         "%/other" + perUser,
         "%/other" + perUser,
         0,
         ""},
        {"an absolute XDG_DATA_HOME",
         {"-u", "HOME", "XDG_DATA_HOME=%/xdg"},
         {},
         "",
         "%/xdg/PaddleDunk/PaddleDunk",
         "%/xdg/PaddleDunk/PaddleDunk",
         0,
         ""},
        {"a relative --data-dir", {}, {"--data-dir", "rel"}, "", "%/work/rel", "%/work/rel", 0, ""},
        {"an empty --data-dir",
         {},
         {"--data-dir", ""},
         "",
         "",
         "",
         2,
         "--data-dir must name a folder; it is empty"},
        {"no home anywhere",
         {"-u", "HOME", "-u", "XDG_DATA_HOME"},
         {},
         "root:x:0:0:root:relative/home:/bin/sh\n",
         "",
         "",
         2,
         "no folder for the player's data: XDG_DATA_HOME and HOME are unset, empty or relative"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempDir scratch;
        const Sandbox box(scratch.Path());
        const auto at = [&](std::string text) {
            for (size_t p; (p = text.find('%')) != std::string::npos;) {
                text.replace(p, 1, scratch.Path().string());
            }
            return text;
        };
        if (!row.outside.empty()) {
            fs::create_directories(at(row.outside));
            test::WriteAll(fs::path(at(row.outside)) / "prefs.json", test::kGoodPrefs);
        }
        fs::path passwd;
        if (!row.passwd.empty()) {
            passwd = scratch.Path() / "passwd";
            test::WriteAll(passwd, row.passwd);
        }
        std::vector<std::string> env;
        for (const std::string& e : row.env) env.push_back(at(e));
        const fs::path log = scratch.Path() / "game.log", dump = scratch.Path() / "dump.json";
        std::vector<std::string> args = {"--headless", "--seconds",    "1",          "--log",
                                         log.string(), "--dump-state", dump.string()};
        args.insert(args.end(), row.args.begin(), row.args.end());
        GameProcess game(args, scratch.Path(), {}, box.Wrap(env, passwd));
        EXPECT_EQ(game.Wait(), row.exitCode) << game.Err();
        EXPECT_NE(game.Err().find(row.message), std::string::npos) << game.Err();
        if (!row.folder.empty()) {
            EXPECT_NE(test::ReadAll(log).find("app: data folder " + at(row.folder) + "\n"),
                      std::string::npos)
                << test::ReadAll(log).substr(0, 300);
            EXPECT_NE(test::ReadAll(dump).find("\"Stars\": 12"), std::string::npos);
            EXPECT_EQ(test::SavedInt(at(row.outside), "Stars"), 12);
            EXPECT_EQ(test::SavedInt(at(row.outside), "Dunks"), 3);
        }
        // The working folder got nothing but what a row asked for.
        for (const auto& e : fs::directory_iterator(box.Work())) {
            EXPECT_EQ(at(row.folder).rfind(e.path().string(), 0), 0u) << e.path();
        }
    }
}

// Case 4: an output is never written through a link at its name, and one landing in the data
// folder is refused however it gets there, at the start and when it is written.
TEST(HostileMachine, NoOutputGoesThroughALinkIntoTheDataFolder) {
    for (const char* option : {"--dump-state", "--record", "--log", "--screenshot"}) {
        SCOPED_TRACE(std::string("a first run, ") + option + " through a dangling link");
        Setting s(false);  // the data folder does not exist yet
        const fs::path out = s.scratch.Path() / "x";
        fs::create_symlink(s.data / "prefs.json", out);
        GameProcess game(
            {"--headless", "--seconds", "1", "--data-dir", s.data.string(), option, out.string()},
            s.scratch.Path());
        EXPECT_EQ(game.Wait(), 2) << game.Err();
        EXPECT_NE(game.Err().find(std::string(option) + " " + out.string() +
                                  " is a link, and an output is never written through one"),
                  std::string::npos)
            << game.Err();
        EXPECT_FALSE(fs::exists(s.data / "prefs.json"));
        EXPECT_TRUE(fs::is_symlink(out));
        // The next start finds nothing to keep aside.
        GameProcess next({"--headless", "--seconds", "1", "--data-dir", s.data.string()},
                         s.scratch.Path());
        EXPECT_EQ(next.Wait(), 0) << next.Err();
        EXPECT_EQ(next.Err().find("kept it as"), std::string::npos) << next.Err();
    }
    {
        SCOPED_TRACE("a folder that links to the data folder");
        Setting s;
        fs::create_directory_symlink(s.data, s.scratch.Path() / "elsewhere");
        const fs::path out = s.scratch.Path() / "elsewhere" / "dump.json";
        GameProcess game({"--headless", "--seconds", "1", "--data-dir", s.data.string(),
                          "--dump-state", out.string()},
                         s.scratch.Path());
        EXPECT_EQ(game.Wait(), 2) << game.Err();
        EXPECT_NE(game.Err().find("would overwrite a file of the data folder"), std::string::npos);
        EXPECT_FALSE(fs::exists(s.data / "dump.json"));
        EXPECT_EQ(s.Saved("Stars"), 12);
    }
    {
        SCOPED_TRACE("a link planted at the dump's name during the run");
        Setting s;
        GameProcess game(s.Playing(), s.scratch.Path());
        ASSERT_TRUE(GameProcess::WaitForText(s.log, "prefs saved:")) << game.Err();
        fs::create_symlink(s.data / "prefs.json", s.dump);
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(20s), kFailed) << game.Err();
        EXPECT_NE(game.Err().find("cannot write the state dump: " + s.dump.string() + " is a link"),
                  std::string::npos)
            << game.Err();
        ExpectLastSaveOnDisk(s.data, test::LastSaved(s.log));
    }
}

// Case 5: a file with more values than a save can hold is kept aside like any bad file, and
// the session saves as usual; one at the bound loads and saves.
TEST(HostileMachine, AStoreThatLoadsAlwaysSaves) {
    const auto prefsOf = [](int keys) {
        std::string text = "{\"format\": 1, \"values\": {\"Dunks\": {\"i\": 3}, ";
        text += "\"Stars\": {\"i\": 12}";
        for (int i = 2; i < keys; ++i) text += ", \"k" + std::to_string(i) + "\": {\"i\": 1}";
        return text + "}}";
    };
    const struct {
        const char* name;
        int keys;
        bool keptAside;
    } rows[] = {{"50,000 values", 50'000, true}, {"512 values", 512, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Setting s;
        const std::string original = prefsOf(row.keys);
        test::WriteAll(s.data / "prefs.json", original);
        GameProcess game(s.Playing(true, "20"), s.scratch.Path());
        EXPECT_EQ(game.Wait(), 0) << game.Err().substr(0, 2000);
        // The last save is the file: every key of it, and the stars where the run has them.
        const auto saved = test::LastSaved(s.log);
        ASSERT_FALSE(saved.empty());
        const auto onDisk = DecodePrefs(test::ReadAll(s.data / "prefs.json"));
        ASSERT_EQ(onDisk.status, PrefDecodeResult::Status::Ok) << onDisk.reason;
        EXPECT_EQ(onDisk.entries.size(), saved.size());
        if (saved.count("Stars")) {
            EXPECT_EQ(s.Saved("Stars"), saved.at("Stars"));
        }
        if (row.keptAside) {
            EXPECT_NE(game.Err().find("it holds 50000 values, more than the 512 a save can hold"),
                      std::string::npos);
            EXPECT_EQ(test::ReadAll(s.data / "prefs.json.bad-1"), original);
        } else {
            EXPECT_FALSE(fs::exists(s.data / "prefs.json.bad-1"));
            EXPECT_GE(s.Saved("Stars"), 12);
            EXPECT_EQ(test::SavedInt(s.data, "k511"), 1);
        }
    }
}

// Case 6: a stream whose reader left is dropped with one line on the other; the run goes on,
// saves, and ends in order.
TEST(HostileMachine, AReaderThatLeavesKillsNothing) {
    const std::string stderrGone = "log: cannot write to stderr (Broken pipe)";
    {
        SCOPED_TRACE("stderr into a pipe closed after the first star (| sed '/star/q')");
        Setting s;
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);  // the game holds the write end only
        Spawn spawn;
        spawn.outFd = fds[1];
        GameProcess game(s.Playing(), s.scratch.Path(), {}, spawn);
        ::close(fds[1]);
        std::string seen;
        char buf[4096];
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (seen.find("autoplay: star collected") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        ASSERT_NE(seen.find("autoplay: star collected"), std::string::npos);
        ASSERT_TRUE(GameProcess::WaitForText(s.log, stderrGone)) << "the run died or hung";
        const size_t before = test::ReadAll(s.log).size();
        std::this_thread::sleep_for(500ms);
        EXPECT_GT(test::ReadAll(s.log).size(), before) << "the run stopped";
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(20s), kOnSigterm);
        EXPECT_FALSE(game.Signalled()) << "killed by SIGPIPE";
        const std::string log = test::ReadAll(s.log);
        EXPECT_EQ(log.find(stderrGone), log.rfind(stderrGone)) << "said once";
        ExpectLastSaveOnDisk(s.data, test::LastSaved(s.log));
    }
    const std::string fileGone = "log: cannot write the log file ";
    {
        SCOPED_TRACE("the log file a FIFO whose reader leaves");
        Setting s;
        const fs::path fifo = s.scratch.Path() / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        s.log = fifo;
        GameProcess game(s.Playing(), s.scratch.Path());
        char buf[4096];
        std::string seen;
        for (int i = 0; i < 3000 && seen.find("prefs saved:") == std::string::npos; ++i) {
            const ssize_t n = ::read(reader, buf, sizeof buf);
            if (n > 0) seen.append(buf, static_cast<size_t>(n));
            std::this_thread::sleep_for(10ms);
        }
        ::close(reader);
        std::this_thread::sleep_for(500ms);
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(20s), kFailed) << "lines were lost from the log";
        EXPECT_FALSE(game.Signalled());
        const std::string err = game.Err();
        EXPECT_NE(err.find(fileGone + fifo.string() + " (Broken pipe)"), std::string::npos);
        EXPECT_EQ(err.find(fileGone), err.rfind(fileGone)) << "said once";
        ExpectLastSaveOnDisk(s.data, test::LastSavedIn(err));
    }
    {
        SCOPED_TRACE("the log file on a full disk");
        Setting s;
        s.log = "/dev/full";
        GameProcess game(s.Playing(), s.scratch.Path());
        std::this_thread::sleep_for(1s);
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(20s), kFailed);
        const std::string err = game.Err();
        EXPECT_NE(err.find(fileGone + "/dev/full (No space left on device)"), std::string::npos);
        EXPECT_EQ(err.find(fileGone), err.rfind(fileGone));
        ExpectLastSaveOnDisk(s.data, test::LastSavedIn(err));
    }
}

// Case 7: the monotonic clock stepped by an hour, back or forward (libfaketime): the frames go
// on, a signal still ends the run at once, and no hour of game time passes in one frame.
TEST(HostileMachine, AClockStepHoldsNoFrame) {
    const char* faketime = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
    if (::access(faketime, R_OK) != 0) GTEST_SKIP() << "needs Debian's faketime package";
    for (const char* step : {"-3600", "+3600"}) {
        SCOPED_TRACE(std::string("the clock stepped ") + step + " s");
        Setting s;
        const fs::path stamp = s.scratch.Path() / "faketime";
        test::WriteAll(stamp, "+0\n");
        const char* asan = std::getenv("ASAN_OPTIONS");
        GameProcess game(
            s.Playing(false), s.scratch.Path(),
            {{"LD_PRELOAD", faketime},
             {"FAKETIME_TIMESTAMP_FILE", stamp.string()},
             {"FAKETIME_NO_CACHE", "1"},
             // The preload comes before the sanitizer's runtime in a sanitized build.
             {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
        ASSERT_TRUE(GameProcess::WaitForText(s.log, "prefs saved:")) << game.Err();
        std::this_thread::sleep_for(500ms);
        test::WriteAll(stamp, std::string(step) + "\n");
        std::this_thread::sleep_for(3s);
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(10s), kOnSigterm);
        EXPECT_FALSE(game.Hung());
        ExpectLastSaveOnDisk(s.data, test::LastSaved(s.log));
        // The frames went on past the step (the run is 3.5 s old, the step came at about
        // 0.5 s), and no hour of play passed in one of them.
        const std::string dump = test::ReadAll(s.dump);
        const size_t at = dump.find("\"time\": ");
        ASSERT_NE(at, std::string::npos);
        const double played = std::atof(dump.c_str() + at + 8);
        EXPECT_GT(played, 2.5) << "the frames stopped";
        EXPECT_LT(played, 60.0);
    }
}

// Case 8: another client destroys the window, or kills the game's connection to the display;
// the run ends as a closed window does.
TEST(HostileMachine, AWindowDestroyedFromOutsideEndsTheRunInOrder) {
    const auto xvfb = test::InPath("Xvfb");
    if (!xvfb || !test::InPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    test::VirtualDisplay display(*xvfb);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const struct {
        const char* command;
        std::string logged;
    } rows[] = {{"windowclose", "app: the window was destroyed from outside"},
                {"windowkill", "app: the connection to the display was lost"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        Setting s;
        GameProcess game(s.Playing(false), s.scratch.Path(),
                         {{"DISPLAY", display.Name()},
                          {"SDL_VIDEODRIVER", "x11"},
                          {"LSAN_OPTIONS", "detect_leaks=0"}});
        std::string window;
        for (int i = 0; i < 1500 && window.empty() && test::Running(game.Pid()); ++i) {
            std::this_thread::sleep_for(20ms);
            window =
                test::Output("DISPLAY=" + display.Name() + " xdotool search --pid " +
                             std::to_string(game.Pid()) + " --name '^Paddle Dunk$' 2>/dev/null");
            window = window.substr(0, window.find('\n'));
        }
        ASSERT_FALSE(window.empty()) << game.Err();
        ASSERT_TRUE(GameProcess::WaitForText(s.log, "prefs saved:")) << game.Err();
        std::this_thread::sleep_for(500ms);
        test::Output("DISPLAY=" + display.Name() + " xdotool " + row.command + " " + window);
        EXPECT_EQ(game.Wait(30s), 0) << game.Err();
        EXPECT_FALSE(game.Signalled());
        EXPECT_NE(test::ReadAll(s.log).find(row.logged), std::string::npos) << game.Err();
        EXPECT_NE(test::ReadAll(s.dump).find("\"scene\": \"GamePlay\""), std::string::npos);
        ExpectLastSaveOnDisk(s.data, test::LastSaved(s.log));
    }
}

// Case 9: a session none of whose saves reached the disk ends with an exit code of its own,
// and what was on the disk stays as it was.
TEST(HostileMachine, ASessionThatCannotSaveSaysSoInItsExitCode) {
    const std::string lost = "app: this session's values could not be saved to ";
    {
        SCOPED_TRACE("--data-dir names a file");
        Setting s(false);
        fs::create_directories(s.scratch.Path());
        const fs::path file = s.scratch.Path() / "a-file";
        test::WriteAll(file, "not a folder");
        s.data = file;
        GameProcess game(s.Playing(true, "5"), s.scratch.Path());
        EXPECT_EQ(game.Wait(), kNotSaved) << game.Err().substr(0, 2000);
        EXPECT_NE(game.Err().find(lost), std::string::npos);
        EXPECT_EQ(test::ReadAll(file), "not a folder");
    }
    if (!Sandbox::Available()) GTEST_SKIP() << "the disks below need mount namespaces (unshare)";
    const struct {
        const char* name;
        std::string before;  // shell, as the namespace's root; $data is the data folder
    } rows[] = {
        {"a full disk",
         "mount -t tmpfs -o size=256k tmpfs \"$data\"\n"
         "cp \"$scratch/good.json\" \"$data/prefs.json\"\n"
         "dd if=/dev/zero of=\"$data/filler\" bs=4k 2>/dev/null || true"},
        {"a read-only data folder",
         "mount --bind \"$data\" \"$data\"\n"
         "mount -o remount,bind,ro \"$data\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Setting s;
        const Sandbox box(s.scratch.Path());
        test::WriteAll(s.scratch.Path() / "good.json", test::kGoodPrefs);
        const std::vector<std::string> args = s.Playing(true, "5");
        const std::string vars =
            "data=\"" + s.data.string() + "\"; scratch=\"" + s.scratch.Path().string() + "\"\n";
        GameProcess game(args, s.scratch.Path(), {},
                         box.Wrap({}, {}, vars + row.before,
                                  vars + "cp \"$data/prefs.json\" \"$scratch/kept.json\""));
        EXPECT_EQ(game.Wait(), kNotSaved) << game.Err().substr(0, 2000);
        EXPECT_NE(game.Err().find(lost), std::string::npos);
        EXPECT_EQ(test::ReadAll(s.scratch.Path() / "kept.json"), test::kGoodPrefs);
    }
}

}  // namespace
}  // namespace pd
