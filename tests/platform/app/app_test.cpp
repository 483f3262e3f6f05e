/*
 * Tests the application from outside and from inside. The Binary tests launch the built game as a
 * child process and judge it by its exit code, error text, log, state dump, screenshot or recorded
 * input, with files kept in a scratch directory. The other fixtures boot an engine in the test's
 * own process to check opening links, device facts and the reaction to system lifecycle events.
 * Tests that need a window skip themselves when the tools for a virtual display are not installed.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "Subprocess.h"
#include "platform/app/AppLifecycle.h"
#include "platform/app/InputScript.h"
#include "platform/audio/AudioSystem.h"
#include "platform/device/Device.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefStore.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

using test::Subprocess;
using test::TempDir;

// The game binary with no display, no sound and the baked assets.
class Binary : public ::testing::Test {
protected:
    // Both parameters are taken by value because they are extended here. The emplace only fills a
    // gap: a PADDLEDUNK_ASSETS entry passed by the caller stays as it is.
    Subprocess Run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
        args.insert(args.begin(), PADDLEDUNK_BINARY);
        env.emplace("PADDLEDUNK_ASSETS", PADDLEDUNK_TEST_ASSETS);
        return Subprocess::Run(args, env, scratch_.Path());
    }
    // The unnamed stream closes at the end of its statement, so the text is in the file before a
    // child process is given the path.
    std::string Write(const std::string& name, const std::string& text) {
        const auto p = scratch_.Path() / name;
        std::ofstream(p) << text;
        return p.string();
    }
    std::string Data() const { return (scratch_.Path() / "data").string(); }
    // A run in a window under xvfb: its display, and no sound device.
    static std::map<std::string, std::string> WindowedEnv() {
        return {{"PADDLEDUNK_ASSETS", PADDLEDUNK_TEST_ASSETS},
                {"SDL_VIDEODRIVER", ""},
                {"SDL_AUDIODRIVER", "dummy"},
                // The system's GL driver and D-Bus keep a little memory past SDL_Quit, in
                // libraries unloaded by then: not ours.
                {"ASAN_OPTIONS", "detect_leaks=0"}};
    }
    TempDir scratch_;
};

TEST_F(Binary, BadOptionExitsWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},           {"--ads", "sometimes"},
        {"--signin", "maybe"}, {"--seconds", "-1"},
        {"--seconds", "abc"},  {"--at", "1"},  // --at needs --screenshot
        {"--seed", "x"},       {"stray"},
    };
    // Running headless keeps a case from opening a window should its option be accepted after all.
    for (const auto& args : cases) {
        auto full = args;
        full.insert(full.begin(), "--headless");
        const auto r = Run(full);
        EXPECT_EQ(r.exitCode, 2) << args[0];
        EXPECT_NE(r.err.find("paddledunk: "), std::string::npos) << args[0] << ": " << r.err;
    }
}

TEST_F(Binary, HelpDescribesEveryOption) {
    const auto r = Run({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option :
         {"--headless", "--data-dir", "--scene", "--seconds", "--seed", "--script", "--log",
          "--dump-state", "--screenshot", "--at", "--offline", "--ads", "--signin", "--autoplay",
          "--record", "--log-saves"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
}

TEST_F(Binary, BadScriptLineExitsWithTwoAndSaysWhere) {
    // The comment line counts too: the misspelt action stands on the third line, hence the ":3:"
    // expected below.
    const auto script = Write("play.txt", "# menu\n1 tap 540 1600\n2 tapp 1 1\n");
    const auto r = Run({"--headless", "--data-dir", Data(), "--script", script});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(script + ":3: unknown action \"tapp\""), std::string::npos) << r.err;
    // A script that cannot be found ends with the same code as one that cannot be read through.
    const auto missing = Run({"--headless", "--script", script + ".none"});
    EXPECT_EQ(missing.exitCode, 2);
}

// The display, driver and runtime directory variables are emptied so that the run cannot lean on
// the desktop session the tests were started from.
TEST_F(Binary, HeadlessNeedsNoDisplayAtAll) {
    const auto log = (scratch_.Path() / "run.log").string();
    const auto r = Run({"--headless", "--seconds", "2", "--data-dir", Data(), "--log", log},
                       {{"DISPLAY", ""},
                        {"WAYLAND_DISPLAY", ""},
                        {"SDL_VIDEODRIVER", ""},
                        {"SDL_AUDIODRIVER", ""},
                        {"XDG_RUNTIME_DIR", ""}});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(log));
}

// The built-in player over ten minutes: it scores, collects stars, loses rounds and starts
// the next one by tapping, all of it in the log.
TEST_F(Binary, TenMinutesOfAutoplayScoreCollectAndRestart) {
    const auto log = (scratch_.Path() / "run.log").string();
    const auto r = Run({"--headless", "--autoplay", "--scene", "GamePlay", "--seconds", "600",
                        "--seed", "1", "--data-dir", Data(), "--log", log});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("autoplay: dunk, score "), std::string::npos);
    EXPECT_NE(text.find("autoplay: star collected, "), std::string::npos);
    // The search for the press starts at the first "Game Over", so taps from the opening round do
    // not count as a restart.
    const size_t over = text.find("Game Over");
    ASSERT_NE(over, std::string::npos);
    EXPECT_NE(text.find("MultiplePress", over), std::string::npos);
}

// A well-formed option naming a scene that does not exist gives 1, unlike the 2 of a malformed
// command line.
TEST_F(Binary, UnknownSceneFails) {
    const auto r = Run({"--headless", "--seconds", "1", "--data-dir", Data(), "--scene", "Nope"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Nope"), std::string::npos) << r.err;
}

TEST_F(Binary, DumpStateListsObjectsTextsAndPrefs) {
    {
        // The store lives in its own block, so it has flushed and is gone before the child process
        // opens the same data directory.
        Log log;
        PrefStore prefs(log);
        ASSERT_TRUE(prefs.Open(Data()));
        prefs.SetInt("Stars", 7);
        prefs.SetFloat("CameraSize", 9.07f);
        prefs.Flush();
    }
    const auto dump = (scratch_.Path() / "dump.json").string();
    // The click at 2.4 s falls just inside the 2.5 s run, so the dump taken at the end shows its
    // effect.
    const auto script = Write("reset.txt", "2.4 click ResetButton\n");
    const auto r = Run({"--headless", "--scene", "Demo", "--seconds", "2.5", "--data-dir", Data(),
                        "--script", script, "--dump-state", dump});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(Subprocess::Slurp(dump));
    EXPECT_EQ(j["scene"], "Demo");
    EXPECT_DOUBLE_EQ(j["time"].get<double>(), 2.5);
    EXPECT_TRUE(j["counters"].is_object());
    EXPECT_EQ(j["prefs"]["Stars"], 7);
    // The stored float is really about 9.0699997, which would fail against the double 9.07. The
    // dump therefore has to write the short decimal form of a float.
    EXPECT_DOUBLE_EQ(j["prefs"]["CameraSize"].get<double>(), 9.07);
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : j["objects"]) byPath[o["path"]] = o;
    ASSERT_TRUE(byPath.count("Canvas/ResetButton/Label"));  // children, depth first
    EXPECT_EQ(byPath["Canvas/ResetButton/Label"]["text"], "Reset");
    EXPECT_EQ(byPath["Canvas/Score"]["text"], "Hoops: 0");  // the scripted click reset it
    const auto& paddle = byPath["Paddle"];
    EXPECT_EQ(paddle["sprite"], "Gameplay/Bars/1");
    // The dump has to write the key with a null value: paddle is a const json, and reading an
    // absent key through one is undefined.
    EXPECT_EQ(paddle["text"], nullptr);
    EXPECT_EQ(paddle["position"][1], -6.0);
    std::vector<std::string> types;
    for (const auto& c : paddle["components"]) types.push_back(c["type"]);
    // Comparing whole lists fixes the order and the number of the components as well as their
    // names.
    EXPECT_EQ(types, (std::vector<std::string>{"Sprite", "Body", "BoxCollider", "AudioSource",
                                               "DemoPaddle"}));
    EXPECT_EQ(byPath["Main Camera"]["tag"], "MainCamera");
    EXPECT_EQ(byPath["Walls/Floor"]["scale"], nlohmann::json::parse("[10.2, 0.3, 1.0]"));
}

// Looks for an executable file of this name in each directory of PATH. With "/usr/bin:/bin" the
// first pass ends at the colon at 8, the second runs from 9 to the end at 13, and start then
// becomes 14, past the size, which ends the loop.
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (size_t start = 0; start <= rest.size();) {
        // The last entry has no colon after it; min turns the npos of that search into the end of
        // the string.
        const size_t colon = std::min(rest.find(':', start), rest.size());
        if (access((rest.substr(start, colon - start) + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        start = colon + 1;
    }
    return false;
}

TEST_F(Binary, WindowedScreenshotUnderXvfbShowsTheScene) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
    const auto png = (scratch_.Path() / "window.png").string();
    const auto r = Subprocess::Run({"xvfb-run", "-a", PADDLEDUNK_BINARY, "--seconds", "3",
                                    "--screenshot", png, "--at", "2", "--data-dir", Data()},
                                   WindowedEnv(), scratch_.Path());
    // The steps below need the picture, so a failed run stops the test here.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // The conversion gives every pixel 32 bits, whatever format the PNG was loaded in, so the loop
    // below can read them as uint32_t.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(shot, nullptr);
    EXPECT_NEAR(shot->w * 16.0 / 9.0, shot->h, 2.0);  // the 9:16 game view, bars left out
    // The background art, the paddle and the texts give many colours; a blank frame one.
    std::set<uint32_t> colours;
    const auto* pixels = static_cast<const uint32_t*>(shot->pixels);
    // Every seventh pixel of every seventh row is enough to count colours. The pitch is in bytes
    // and may include padding, so it is divided by 4 to step over rows of pixels.
    for (int y = 0; y < shot->h; y += 7) {
        for (int x = 0; x < shot->w; x += 7) colours.insert(pixels[y * shot->pitch / 4 + x]);
    }
    SDL_FreeSurface(shot);
    EXPECT_GT(colours.size(), 200u);
}

// A player's launches differ; a headless run, or any run given --seed, repeats exactly.
TEST_F(Binary, OnlyAWindowedRunWithoutASeedDrawsAFreshOne) {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
    auto seedOf = [&](bool windowed, std::vector<std::string> extra) {
        const auto log = (scratch_.Path() / "seed.log").string();
        std::vector<std::string> args = {
            PADDLEDUNK_BINARY, "--seconds", "0.3", "--data-dir", Data(), "--log", log};
        if (windowed) args.insert(args.begin(), {"xvfb-run", "-a"});
        if (!windowed) args.push_back("--headless");
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = Subprocess::Run(args, WindowedEnv(), scratch_.Path());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (const auto at = line.find("app: seed "); at != std::string::npos) {
                return line.substr(at + 10);
            }
        }
        return std::string("<none>");
    };
    const std::string first = seedOf(true, {});
    EXPECT_NE(first, "<none>");
    EXPECT_NE(first, seedOf(true, {}));
    EXPECT_EQ(seedOf(true, {"--seed", "42"}), "42");
    // Headless without --seed has a fixed seed of 1, which is what makes such runs repeat.
    EXPECT_EQ(seedOf(false, {}), "1");
}

// Also where the view is letterboxed inside the window: bars at the sides (a window wider than
// the game), or above and below (a stored fit from a wider screen). The drag is given in the
// view's own points, moved by the bars.
TEST_F(Binary, MouseDragInAWindowSteersTheDemoPaddle) {
    if (!OnPath("xvfb-run") || !OnPath("xdotool")) GTEST_SKIP() << "no xvfb-run or xdotool";
    struct Case {
        const char* name;
        std::string windowSize;
        float storedSize;  // a "CameraSize" from an earlier run; 0: none
        int barX, barY;
    };
    // The view keeps 9:16, so a 540 wide view is 960 high. In the 800 wide window 260 points are
    // left over, 130 on each side; in the 1170 high one 210 are left, 105 above and below.
    for (const Case& c :
         {Case{"plain", "540x960", 0.f, 0, 0}, Case{"side bars", "800x960", 0.f, 130, 0},
          Case{"stored fit", "540x1170", 9.07f, 0, 105}}) {
        SCOPED_TRACE(c.name);
        // Each case has a data directory of its own, so the stored camera size of one cannot
        // change the view of another.
        const auto data = scratch_.Path() / (std::string("data-") + c.name);
        std::filesystem::create_directories(data);
        if (c.storedSize > 0) {
            std::ofstream(data / "prefs.json")
                << R"({"format": 1, "values": {"CameraSize": {"f": )" << c.storedSize << "}}}";
        }
        const auto dump = (scratch_.Path() / "drag.json").string();
        const auto rec = (scratch_.Path() / "drag.txt").string();
        // Press low in the window, off the buttons, and drag a quarter of the way across: the
        // paddle follows to there. The mouse reaches the game as finger events.
        const std::string size = " --window-size " + c.windowSize;
        const std::string x0 = std::to_string(c.barX), y = std::to_string(700 + c.barY);
        // The arguments after the script become $0 to $3: the game, its data directory, the dump
        // and the recording. The game runs in the background while xdotool waits for its window
        // and moves the mouse. The closing wait keeps the shell, and the virtual display with it,
        // alive until the game has ended and written its files.
        const std::string session =
            std::string("\"$0\" --scene Demo --seconds 8 --data-dir \"$1\"") + size +
            " --dump-state \"$2\" --record \"$3\" & "
            "w=$(xdotool search --sync --name 'Paddle Dunk' | head -n 1); "
            "sleep 1; xdotool mousemove --window $w $((" +
            x0 + "+240)) " + y +
            " mousedown 1; "
            "for x in 200 160 140 135; do sleep 0.1; "
            "xdotool mousemove --window $w $((" +
            x0 + "+x)) " + y +
            "; done; "
            "sleep 0.5; xdotool mouseup 1; wait";
        const auto r = Subprocess::Run({"xvfb-run", "-a", "-s", "-screen 0 1080x1920x24", "sh",
                                        "-c", session, PADDLEDUNK_BINARY, data.string(), dump, rec},
                                       WindowedEnv(), scratch_.Path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto j = nlohmann::json::parse(Subprocess::Slurp(dump));
        // Zero is the middle of the court, so a dump without a paddle fails the check below too.
        double paddleX = 0;
        for (const auto& o : j["objects"]) {
            if (o["path"] == "Paddle") paddleX = o["position"][0].get<double>();
        }
        // A quarter of the way across the 10.2-wide court.
        EXPECT_NEAR(paddleX, -2.55, 0.05);
        // The session as a script: one press, the drag, one release.
        std::string error;
        const auto recorded = InputScript::Load(rec, error);
        ASSERT_TRUE(recorded) << error;
        std::string kinds;
        for (const auto& a : recorded->Actions()) {
            kinds += a.kind == ScriptAction::Kind::Press     ? 'p'
                     : a.kind == ScriptAction::Kind::Move    ? 'm'
                     : a.kind == ScriptAction::Kind::Release ? 'r'
                                                             : '?';
        }
        // From index 1 on, the first letter that is not 'm' must be the last one. "pmmmr" passes
        // with 4 == 5 - 1; a second press, as in "pmpmr", is found at 2 and fails, and so does any
        // other kind of action.
        EXPECT_TRUE(kinds.size() >= 3 && kinds.front() == 'p' && kinds.back() == 'r' &&
                    kinds.find_first_not_of('m', 1) == kinds.size() - 1)
            << kinds;
    }
}

// A fake xdg-open, first on PATH, that writes the link it was given to a file.
class OpenUrl : public test::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The configuration has to be changed before Boot, which starts the engine with it.
        config_.headless = false;  // a windowed device really opens links
        Boot();
        const auto fake = bin_.Path() / "xdg-open";
        // Using printf '%s' adds no newline and interprets nothing in the link, so the file can be
        // compared with the link exactly.
        std::ofstream(fake) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened_.string() << "'\n";
        std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        // The fake's directory goes in front so that it is found before a real opener; the old
        // entries stay for other programs.
        setenv("PATH", (bin_.Path().string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole test process, so the old PATH has to come back
        // before another test runs.
        setenv("PATH", oldPath_.c_str(), 1);
        EngineFixture::TearDown();
    }
    // The opener is a separate process and may still be running when OpenUrl returns. This polls
    // for its file for about two seconds, then waits 20 ms more, because the shell creates the
    // file before printf has filled it.
    std::string WaitForOpened() {
        for (int i = 0; i < 200 && !std::filesystem::exists(opened_); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Subprocess::Slurp(opened_);
    }
    TempDir bin_;
    // Built from bin_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::filesystem::path opened_ = bin_.Path() / "opened.txt";
    std::string oldPath_;
};

TEST_F(OpenUrl, RefusesAnythingButWebAndStoreLinks) {
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "JavaScript://x",
                            "ftp://example.com", "intent://x", "https", "https:example.com", "",
                            "https://example.com/a b", "https://x\n--help"}) {
        // Clearing the log for each link makes every refusal leave its own message.
        GetLog().Clear();
        EXPECT_FALSE(GetEngine().GetDevice().OpenUrl(url)) << url;
        EXPECT_TRUE(LogContains("device: refused to open")) << url;
    }
    EXPECT_TRUE(GetEngine().GetDevice().OpenedUrls().empty());
    // An opener started by mistake would need a moment to write its file; checking at once could
    // miss it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(std::filesystem::exists(opened_));
    for (const char* url : {"http://example.com", "HTTPS://example.com", "market://details?id="}) {
        // Only the rule is asked here, so nothing is launched; the scheme counts in capitals as
        // well.
        EXPECT_TRUE(Device::IsAllowedUrl(url)) << url;
    }
}

TEST_F(OpenUrl, OpensHttpsThroughTheSystemOpener) {
    const std::string url = "https://example.com/privacy?lang=en&x=$(id)";
    EXPECT_TRUE(GetEngine().GetDevice().OpenUrl(url));
    EXPECT_EQ(WaitForOpened(), url);  // one argument, word for word: no shell in between
}

using DeviceFacts = test::EngineFixture;

TEST_F(DeviceFacts, OfflineIsNeverReachableAndVibrationsAreCounted) {
    // Set before Boot, so the device is offline from its start, whatever network the machine has.
    config_.offline = true;
    Boot();
    EXPECT_FALSE(GetEngine().GetDevice().NetworkReachable());
    GetEngine().GetDevice().Vibrate();
    GetEngine().GetDevice().Vibrate();
    EXPECT_EQ(GetEngine().GetDevice().Vibrations(), 2);
    EXPECT_EQ(LogCount("device: vibrate (no haptic device)"), 2);
    EXPECT_EQ(GetEngine().GetDevice().PlatformName(), "Linux");
    EXPECT_EQ(GetEngine().GetDevice().Options().ads, AdFill::Fill);  // defaults outside the app
}

class Lifecycle : public test::EngineFixture {
protected:
    void SetUp() override {
        // SDL's event queue has to be up before a test pushes to it. The subsystem is started
        // before the engine and given back after the engine's own teardown.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        EngineFixture::SetUp();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    // SDL calls its event watchers during the push itself. The test reads the result right after
    // each call and never polls the queue, so the reaction has to happen there.
    static void Push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
};

TEST_F(Lifecycle, BackgroundSavesAndPausesForegroundResumes) {
    AppLifecycle life(GetEngine());
    Prefs().SetInt("Stars", 4);  // not yet handed to the writer: no frame has ended
    // A finger is held down on the way into the background; the check below expects it to be let
    // go, not still held on return.
    GetEngine().GetInput().Press({10, 10});
    Push(SDL_APP_WILLENTERBACKGROUND);
    EXPECT_TRUE(life.InBackground());
    // The write must be finished by the time the push returns, not merely queued.
    EXPECT_GE(Prefs().WritesCompleted(), 1u);
    EXPECT_EQ(Prefs().LastWritten().size(), 1u);
    EXPECT_TRUE(GetEngine().Audio().Paused());
    EXPECT_FALSE(GetEngine().GetInput().TouchHeld());
    Push(SDL_APP_DIDENTERFOREGROUND);
    EXPECT_FALSE(life.InBackground());
    EXPECT_FALSE(GetEngine().Audio().Paused());
    Prefs().SetInt("Stars", 5);
    // Termination has to save as well: the value 5 was set after the return to the foreground, and
    // no frame has ended since.
    Push(SDL_APP_TERMINATING);
    EXPECT_EQ(Prefs().LastWritten().front().second.i, 5);
    // Pushed events stay in SDL's queue after the watchers have seen them; they are removed so
    // that a later test does not receive them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace
}  // namespace pd
