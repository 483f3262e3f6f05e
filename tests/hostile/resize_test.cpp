// A storm of window resizes under a virtual X server: the game keeps running and logging, its
// memory does not climb, and a screenshot after the storm shows the whole view.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hostile/GameProcess.h"
#include "hostile/XServer.h"
#include "platform/core/Random.h"
#include "support/EngineFixture.h"

namespace pd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::GameProcess;
using test::InPath;
using test::Output;
using test::Running;
using test::VirtualDisplay;

// kB of a /proc/<pid>/status field ("VmHWM", "VmRSS"), or -1 once the process is gone.
long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return -1;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr const char* kLsan = "detect_leaks=0";

struct WindowedRun {
    long peakKb = -1;   // the highest resident size seen
    long afterKb = -1;  // resident size two seconds after the last resize
    bool keptLogging = false;
    int exitCode = -1;
    fs::path shot;
};

// Plays for 20 s in a window, resizing it to each of `sizes` after the first second; the
// screenshot is taken at 18 s, after the last resize.
WindowedRun Play(const std::string& display, const std::vector<std::pair<int, int>>& sizes,
                 const fs::path& scratch, const std::string& tag) {
    WindowedRun r;
    const fs::path data = scratch / ("data-" + tag), log = scratch / ("log-" + tag + ".txt");
    r.shot = scratch / ("shot-" + tag + ".png");
    GameProcess game({"--autoplay", "--scene", "GamePlay", "--data-dir", data.string(), "--seconds",
                      "20", "--screenshot", r.shot.string(), "--at", "18", "--log", log.string()},
                     scratch,
                     // The system's D-Bus library, which SDL's X11 video loads, leaks a buffer
                     // at exit; that is not the game's to fix.
                     {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}, {"LSAN_OPTIONS", kLsan}});
    std::string window;
    // Up to 30 s: the whole test suite may be starting beside it.
    for (int i = 0; i < 1500 && window.empty() && Running(game.Pid()); ++i) {
        std::this_thread::sleep_for(20ms);
        window =
            Output("DISPLAY=" + display + " xdotool search --name '^Paddle Dunk$' 2>/dev/null");
        window = window.substr(0, window.find('\n'));
    }
    if (window.empty()) {
        ADD_FAILURE() << "no game window appeared on " << display << "; the game said:\n"
                      << game.Err();
        return r;
    }
    std::this_thread::sleep_for(1s);
    const auto resize = [&](int w, int h) {
        Output("DISPLAY=" + display + " xdotool windowsize " + window + " " + std::to_string(w) +
               " " + std::to_string(h));
        std::this_thread::sleep_for(100ms);
        r.peakKb = std::max(r.peakKb, StatusKb(game.Pid(), "VmHWM"));
    };
    for (const auto& [w, h] : sizes) resize(w, h);
    const auto logged = fs::file_size(log);
    std::this_thread::sleep_for(2s);
    r.afterKb = StatusKb(game.Pid(), "VmRSS");
    while (::kill(game.Pid(), 0) == 0 && StatusKb(game.Pid(), "VmHWM") > 0) {
        r.peakKb = std::max(r.peakKb, StatusKb(game.Pid(), "VmHWM"));
        std::this_thread::sleep_for(50ms);
    }
    r.exitCode = game.Wait();
    // The screenshot's line comes at 18 s, well after the last resize.
    r.keptLogging = test::ReadAll(log).find("app: screenshot", logged) != std::string::npos;
    EXPECT_FALSE(game.Hung());
    return r;
}

// The share of a's pixels that b, scaled to a's size, has nearly alike.
double Alike(SDL_Surface* a, SDL_Surface* b) {
    long same = 0;
    for (int y = 0; y < a->h; ++y) {
        const auto* pa = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const auto* pb = static_cast<const Uint8*>(b->pixels) + (y * b->h / a->h) * b->pitch;
        for (int x = 0; x < a->w; ++x) {
            const Uint8* ca = pa + x * 4;
            const Uint8* cb = pb + (x * b->w / a->w) * 4;
            int diff = 0;
            for (int c = 0; c < 3; ++c) diff = std::max(diff, std::abs(ca[c] - cb[c]));
            same += diff < 48;
        }
    }
    return static_cast<double>(same) / (static_cast<double>(a->w) * a->h);
}

SDL_Surface* LoadArgb(const fs::path& png) {
    SDL_Surface* loaded = IMG_Load(png.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    return argb;
}

TEST(WindowResize, AStormLeavesTheGameRunningWithFlatMemoryAndTheWholeView) {
    const auto xvfb = InPath("Xvfb");
    if (!xvfb || !InPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    VirtualDisplay display(*xvfb);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    test::TempDir scratch;

    Random random(16);
    std::vector<std::pair<int, int>> storm;
    for (int i = 0; i < 50; ++i) {
        storm.emplace_back(random.Range(1, 2001), random.Range(1, 3001));
    }
    storm.emplace_back(1, 1);
    storm.emplace_back(2000, 3000);
    // Last, a window of another shape: the view is letterboxed and scaled in it.
    storm.emplace_back(1200, 1000);
    const WindowedRun still = Play(display.Name(), {}, scratch.Path(), "still");
    const WindowedRun largest =
        Play(display.Name(), {{2000, 3000}, {1200, 1000}}, scratch.Path(), "largest");
    const WindowedRun stormy = Play(display.Name(), storm, scratch.Path(), "storm");
    std::cout << "peak resident kB: no resize " << still.peakKb << ", to 2000x3000 and 1200x1000 "
              << largest.peakKb << ", 53 resizes " << stormy.peakKb
              << "; two seconds after: " << still.afterKb << " and " << stormy.afterKb << "\n";

    for (const WindowedRun* r : {&still, &largest, &stormy}) EXPECT_EQ(r->exitCode, 0);
    EXPECT_TRUE(stormy.keptLogging);
    // A window of 2000x3000 needs its own frame buffer (24 MB at 32 bits a pixel): the storm
    // may cost that window, and nothing beyond it, and gives it all back.
    // (The address sanitizer keeps freed memory in quarantine, so only the plain build can say.)
    if (!kSanitized) {
        EXPECT_LT(stormy.peakKb, largest.peakKb + 20 * 1024);
        EXPECT_LT(stormy.afterKb, still.afterKb + 20 * 1024);
    }

    SDL_Surface* before = LoadArgb(still.shot);
    SDL_Surface* after = LoadArgb(stormy.shot);
    ASSERT_TRUE(before && after);
    // The view fitted to 1200x1000: 9:16 and the window's full height (give or take SDL's
    // rounding of the scale).
    EXPECT_NEAR(after->h, 1000, 2);
    EXPECT_NEAR(after->w, 1000 * 9 / 16, 2);
    // The same scene scaled: a view drawn at 2x shows a quarter and matches little, a crop
    // at the wrong place half.
    const double alike = Alike(before, after);
    std::cout << "pixels alike after the storm: " << alike << "\n";
    EXPECT_GT(alike, 0.6);
    SDL_FreeSurface(before);
    SDL_FreeSurface(after);
}

}  // namespace
}  // namespace pd
