#include "platform/app/App.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <unordered_set>
#include <utility>

#include "platform/app/AppLifecycle.h"
#include "platform/app/DataFolder.h"
#include "platform/app/FramePacer.h"
#include "platform/app/FrameTiming.h"
#include "platform/app/InputRecorder.h"
#include "platform/app/InputScript.h"
#include "platform/app/OptionChecks.h"
#include "platform/app/PlatformComponents.h"
#include "platform/app/ProofRecorder.h"
#include "platform/app/ProofReplay.h"
#include "platform/app/QuitSignals.h"
#include "platform/app/Runtime.h"
#include "platform/app/SceneChangeTiming.h"
#include "platform/app/StateDump.h"
#include "platform/app/WebPage.h"
#include "platform/app/Window.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/DataDirLock.h"
#include "platform/core/FileIo.h"
#include "platform/core/SceneLoader.h"
#include "platform/device/Device.h"
#include "platform/games/GamesSystem.h"
#include "platform/input/Input.h"
#include "platform/input/SdlInput.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/Screenshot.h"
#include "platform/render/SdlRenderer.h"

namespace pd {

namespace {

constexpr double kHeadlessDefaultSeconds = 10.0;
// The exit codes (README lists them). Before a run begins: a bad command line or no data folder,
// another copy on the data folder. After it: values not on disk beat an output not written,
// which beats an orderly end asked by a signal.
constexpr int kExitFailed = 1;
constexpr int kExitBadStart = 2;
constexpr int kExitDataFolderInUse = 3;
constexpr int kExitNotSaved = 4;
constexpr float kFrame = 1.f / 60.f;

uint64_t FreshSeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) | device();
}
// With --frame-timing, a frame whose own work takes longer is logged with its split: past
// this, a busy machine's late wake makes it miss its slot.
constexpr double kLongWork = 0.010;
// Frame lengths are floats; a stop time a hair past the clock has still been reached.
constexpr double kClockSlack = 1e-6;
constexpr uint64_t kFramesBeforeSound = 60;

// The frame at --at S: the first one whose end is at or past S on the run's clock.
class ScreenshotAt {
public:
    ScreenshotAt(std::string path, double at) : path_(std::move(path)), at_(at) {}
    bool Wanted() const { return !path_.empty(); }
    bool Due(Engine& engine) const {
        return Wanted() && !taken_ && engine.Time().unscaledTime + kClockSlack >= at_;
    }
    // After the frame has been drawn.
    void Take(SDL_Renderer* renderer, Log& log) {
        taken_ = true;
        std::string error;
        if (SaveScreenshot(renderer, path_, error)) {
            ok_ = true;
            log.Info("app: screenshot " + path_);
        } else {
            log.Error("app: screenshot failed: " + error);
        }
    }
    // A run that never got to --at, or failed to write, did not do what it was asked.
    bool Failed(Log& log) const {
        if (!Wanted()) return false;
        if (!taken_) log.Error("app: the run ended before --at, no screenshot was taken");
        return !ok_;
    }

private:
    std::string path_;
    double at_ = 0;
    bool taken_ = false;
    bool ok_ = false;
};

// Milliseconds since this process began, from the kernel's record of its start.
double MillisecondsSinceProcessStart() {
#ifdef __EMSCRIPTEN__
    return emscripten_get_now();
#else
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // Field 22 (start time in clock ticks after boot) counts from the ')' that ends the name.
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    unsigned long long start = 0;
    int field = 2;
    for (const char* c = p + 1; *c && field < 22; ++c) {
        if (*c == ' ') {
            ++field;
            if (field == 22) start = std::strtoull(c + 1, nullptr, 10);
        }
    }
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 -
            static_cast<double>(start) / ticks) *
           1000.0;
#endif
}

// SDL's video and events. The game reads no text, yet on X11 SDL opens an input method, for
// which Xlib parses the locale's whole table of compose sequences: 10-15 ms of the start. This
// call alone gets an empty table; the variable is gone again before anything could start a
// program (a browser for a link) that would inherit it. One the user set is left as it is.
int InitVideo() {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    const bool emptyCompose =
        !std::getenv("XCOMPOSEFILE") && setenv("XCOMPOSEFILE", "/dev/null", 0) == 0;
    const int result = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (emptyCompose) unsetenv("XCOMPOSEFILE");
    return result;
#else
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
#endif
}

class AppRun {
public:
    AppRun(const GameInfo& game, AppOptions options, std::optional<InputScript> script)
        : game_(game),
          options_(std::move(options)),
          script_(std::move(script)),
          shot_(options_.screenshot, options_.screenshotAt) {}

    int Run() {
        const bool windowed = !options_.headless;
        // Before SDL starts: SDL leaves alone the signals that already have a handler.
        QuitSignals signals;
        if (windowed) {
            SdlInput::ConfigureHints();
            if (InitVideo() != 0) {
                std::cerr << game_.program << ": cannot start SDL: " << SDL_GetError() << "\n";
                return 1;
            }
        }
        const int code = RunEngine(windowed);
        // SDL's teardown of a window or display that went away from outside would talk to a
        // server that no longer knows them, through Xlib's exiting handlers again; the process
        // ends now and the system closes what is left.
        if (windowed && !windowLost_) SDL_Quit();
        return code;
    }

private:
    // `error` set when there is no folder for the player's data.
    EngineConfig MakeConfig(bool windowed, std::string& error) const {
        EngineConfig config;
        config.assetDir = FindAssetDir();
        // A player's every launch would otherwise fire the same balls in the same order.
        config.seed = options_.seed ? *options_.seed : windowed ? FreshSeed() : 1;
        config.headless = !windowed;
        config.audioDevice = windowed;
        config.audioDeviceLater = true;  // after the first frame is shown (Step)
        config.offline = options_.offline;
        config.scene = options_.scene;
        config.buildId = game_.buildId;
        config.scoresUrl = options_.scoresUrl;
        // --data-dir arrives absolute (ParseCommandLine).
        config.dataDir = !options_.dataDir.empty() ? std::filesystem::path(options_.dataDir)
                                                   : DefaultDataFolder(game_.dataFolder, error);
        return config;
    }

    // Before anything is written: the outputs asked for, and the data folder to ourselves.
    // Returns the exit code when the run must not go on.
    std::optional<int> ClaimDataFolder(const EngineConfig& config, const std::string& noFolder) {
        if (config.dataDir.empty()) {
            // Saving nothing without a word would lose every star of the session.
            std::cerr << game_.program << ": " << noFolder << "; give one with --data-dir\n";
            return kExitBadStart;
        }
        // The folder made and locked first: only a folder that exists can be told apart from
        // the folders the outputs land in. Making it writes nothing of the player's.
        DataDirLock::Result result = DataDirLock::Result::Failed;
        std::string error;
        lock_ = DataDirLock::Acquire(config.dataDir, result, error);
        if (result == DataDirLock::Result::HeldByAnother) {
            std::cerr << game_.program << ": " << error << "; this copy does not start\n";
            return kExitDataFolderInUse;
        }
        // A folder that cannot be made or locked cannot hold a save either: the store says so,
        // the game plays on, and the run's exit code tells.
        if (result == DataDirLock::Result::Failed) lockError_ = error;
        const std::pair<const char*, const std::string*> outputs[] = {
            {"--log", &options_.logFile},
            {"--dump-state", &options_.dumpState},
            {"--screenshot", &options_.screenshot},
            {"--record", &options_.record}};
        for (const auto& [option, path] : outputs) {
            const std::string refusal = CheckOutputPath(option, *path, config.dataDir);
            if (!refusal.empty()) {
                std::cerr << game_.program << ": " << refusal << "\n";
                return kExitBadStart;
            }
        }
        return std::nullopt;
    }

    int RunEngine(bool windowed) {
        std::unique_ptr<Window> window;
        std::string error;
        std::string noFolder;
        const EngineConfig config = MakeConfig(windowed, noFolder);
        if (auto code = ClaimDataFolder(config, noFolder)) return *code;
        // On the heap: in a browser the run goes on after this call has unwound (RunWindowed).
        auto ownedEngine = std::make_unique<Runtime>(config);
        Runtime& engine = *ownedEngine;
        if (!options_.logFile.empty() &&
            !engine.GetLog().OpenFile(options_.logFile, config.dataDir, error)) {
            std::cerr << game_.program << ": cannot write the log file "
                      << EscapeForLog(options_.logFile) << " (" << EscapeForLog(error) << ")\n";
            return kExitBadStart;
        }
        engine.GetLog().Info("app: data folder " + EscapeForLog(config.dataDir.string()));
        // --seed with it plays the same balls again.
        engine.GetLog().Info("app: seed " + std::to_string(config.seed));
        if (!lockError_.empty()) engine.GetLog().Warning("app: " + lockError_);
        if (windowed) {
            window = Window::Open(game_.title, engine.GetLog(), error, options_.windowWidth,
                                  options_.windowHeight);
            if (!window) {
                engine.GetLog().Error("app: " + error);
                return kExitFailed;
            }
            engine.SetScreenSize(window->View().w, window->View().h);
        }
        engine.GetDevice().SetOptions(options_.services);
        // Nothing in a run reads its own log back; keeping every line would grow for hours.
        engine.GetLog().SetKeep(false);
        // Any run may go to the platform's demo scene with --scene Demo.
        RegisterDemoComponents(engine.Registry());
        if (game_.setUp) game_.setUp(engine);
        engine.Prefs().SetLogSaves(options_.logSaves);
        engine.Audio().SetLogEvents(options_.logSounds);
        engine.Init();
        // Every run boots as usual (persistent services, screen fit); the boot scene then goes
        // to --scene when one is given. A scene asked for is checked now, so a typo fails fast.
        if (!options_.scene.empty()) {
            std::string sceneError;
            if (!SceneLoader(engine).LoadSceneFile(options_.scene, sceneError)) {
                engine.GetLog().Error(sceneError);
                return 1;
            }
        }
        const std::string first = engine.Settings().value("firstScene", game_.firstScene);
        if (!engine.GetScene().LoadScene(first)) return 1;
        engine.GetScene().EndOfFrame();
        if (!options_.record.empty()) {
            recorder_.Note("seed " + std::to_string(engine.Config().seed));
            engine.SetRecorder(&recorder_);
        }
        if (script_) engine.SetScript(&*script_);
        // Every round that ends in a game over leaves its proof with the games service's keeper.
        // A member, as the browser's frames run after this call has unwound.
        if (!game_.proofs.scene.empty()) {
            proofs_.emplace(game_.proofs, game_.buildId);
            proofs_->SetListener(
                [&engine, dir = options_.proofsDir, n = 0](const Proof& p) mutable {
                    engine.Games().Proofs().Offer(p);
                    if (dir.empty()) return;
                    const std::string file = dir + "/proof-" + std::to_string(++n) + ".json";
                    const std::string failure = WriteWholeFile(file, EncodeProof(p));
                    if (!failure.empty()) engine.GetLog().Error("app: " + EscapeForLog(failure));
                });
            engine.SetProofRecorder(&*proofs_);
        }

        if (windowed) {
            RunWindowed(engine, *window);
        } else {
            RunHeadless(engine);
        }
        int code = 0;
        if (const int signal = QuitSignals::Received()) {
            engine.GetLog().Info("app: quitting on signal " + std::to_string(signal) + " (" +
                                 strsignal(signal) + ")");
            code = QuitSignals::ExitCode(signal);
        }
        // Orderly: the last preference write is on disk before anything else goes down.
        engine.Prefs().Flush();
        bool outputFailed = false;
        if (!options_.dumpState.empty() &&
            !StateDump::Write(engine, options_.dumpState, config.dataDir, error)) {
            engine.GetLog().Error("app: " + error);
            outputFailed = true;
        }
        if (shot_.Failed(engine.GetLog())) outputFailed = true;
        engine.SetRecorder(nullptr);
        engine.SetProofRecorder(nullptr);
        engine.SetScript(nullptr);
        if (!options_.record.empty() && !recorder_.Write(options_.record, config.dataDir, error)) {
            engine.GetLog().Error("app: " + error);
            outputFailed = true;
        }
        if (engine.GetLog().FileFailed()) {
            std::cerr << game_.program << ": lines were lost from the log file "
                      << EscapeForLog(options_.logFile) << "\n";
            outputFailed = true;
        }
        if (outputFailed) code = kExitFailed;
        if (engine.Prefs().EndsUnsaved()) {
            engine.GetLog().Error("app: this session's values could not be saved to " +
                                  EscapeForLog(engine.Prefs().FilePath().string()) +
                                  "; they are lost");
            code = kExitNotSaved;
        }
        engine.SetRenderer(nullptr);
        renderer_.reset();
        offscreen_.reset();
        return code;
    }

    // Headless, a frame is drawn only when the screenshot is due.
    class ShotPresenter : public Presenter {
    public:
        ShotPresenter(AppRun& run, Engine& engine) : run_(run), engine_(engine) {}
        void Present() override {
            if (!run_.shot_.Due(engine_) || !run_.renderer_) return;
            SDL_SetRenderDrawColor(run_.offscreen_.get(), 0, 0, 0, 255);
            SDL_RenderClear(run_.offscreen_.get());
            run_.renderer_->Render(engine_);
            run_.shot_.Take(run_.offscreen_.get(), engine_.GetLog());
        }
        // Headless, nobody touches what the picture shows: a screenshot leaves the run as it is.
        bool ShowsAPlayer() const override { return false; }

    private:
        AppRun& run_;
        Engine& engine_;
    };

    class WindowPresenter : public Presenter {
    public:
        WindowPresenter(AppRun& run, Engine& engine, Window& window)
            : run_(run), engine_(engine), window_(window) {}
        void Present() override {
            const Uint64 start = SDL_GetPerformanceCounter();
            window_.BeginFrame();
            run_.renderer_->Render(engine_);
            // A held frame shows the last scene's picture: not the one a screenshot wants.
            const bool held = run_.renderer_->Held();
            if (!held && run_.shot_.Due(engine_)) {
                run_.shot_.Take(window_.Renderer(), engine_.GetLog());
            }
            const Uint64 drawn = SDL_GetPerformanceCounter();
            // Held, the window keeps the last frame it was given; the frame still takes its slot.
            if (!held) window_.Present();
            window_.EndFrame();
            const Uint64 shown = SDL_GetPerformanceCounter();
            const auto frequency = static_cast<double>(SDL_GetPerformanceFrequency());
            drawSeconds_ = static_cast<double>(drawn - start) / frequency;
            showSeconds_ = static_cast<double>(shown - drawn) / frequency;
            held_ = held;
            timesTaken_ = false;
            presented_ = true;
            const std::string& scene = engine_.GetScene().Name();
            if (!held && (!firstShown_ || !shownScenes_.contains(scene))) {
                const double ms = MillisecondsSinceProcessStart();
                char line[160];
                if (!firstShown_) {
                    firstShown_ = true;
                    std::snprintf(line, sizeof line,
                                  "app: first frame presented %.1f ms after start", ms);
                    engine_.GetLog().Info(line);
                }
                // Per scene too: a start may show a splash before the menu.
                shownScenes_.insert(scene);
                std::snprintf(line, sizeof line,
                              "app: first frame of %s presented %.1f ms after start", scene.c_str(),
                              ms);
                engine_.GetLog().Info(line);
            }
        }
        bool ShowsEarlierFrame() const override { return held_; }
        // Whether a frame was shown since the last call.
        bool TakePresented() { return std::exchange(presented_, false); }
        // What the last frame shown spent, once; zero when no frame was shown since.
        SceneChangeTiming::Shown TakeTimes() {
            if (std::exchange(timesTaken_, true)) return {};
            return {drawSeconds_, showSeconds_, held_};
        }

        bool Shown() const { return firstShown_; }
        // The last frame presented: how long it took to draw, and to show.
        double DrawSeconds() const { return drawSeconds_; }
        double ShowSeconds() const { return showSeconds_; }

    private:
        AppRun& run_;
        Engine& engine_;
        Window& window_;
        bool firstShown_ = false;
        bool presented_ = false;
        double drawSeconds_ = 0;
        double showSeconds_ = 0;
        bool held_ = false;
        bool timesTaken_ = true;
        std::unordered_set<std::string> shownScenes_;
    };

    void RunHeadless(Runtime& engine) {
        SDL_Surface* surface = nullptr;
        std::optional<ShotPresenter> presenter;
        if (shot_.Wanted()) {
            // Only a run that was asked for a picture draws at all.
            surface = SDL_CreateRGBSurfaceWithFormat(0, engine.ScreenWidth(), engine.ScreenHeight(),
                                                     32, SDL_PIXELFORMAT_ARGB8888);
            SDL_Renderer* soft = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
            if (soft) {
                offscreen_.reset(soft);
                SDL_SetRenderDrawBlendMode(soft, SDL_BLENDMODE_BLEND);
                renderer_ = std::make_unique<SdlRenderer>(soft, engine.AssetDir());
                engine.SetRenderer(renderer_.get());
            } else {
                engine.GetLog().Error(std::string("app: no offscreen renderer: ") + SDL_GetError());
            }
            engine.SetPresenter(&presenter.emplace(*this, engine));
        }
        engine.RunHeadless(options_.seconds.value_or(kHeadlessDefaultSeconds));
        engine.SetPresenter(nullptr);
        engine.SetRenderer(nullptr);
        renderer_.reset();
        offscreen_.reset();
        if (surface) SDL_FreeSurface(surface);
    }

    // What a windowed run keeps from one frame to the next.
    struct Windowed {
        Runtime& engine;
        Window& window;
        AppLifecycle life;
        SdlInput input;
        WindowPresenter presenter;
        double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        Uint64 frameStart = 0;
        Uint64 lastPolling = 0;  // when the last frame began, its events polled first
        bool firstFrame = true;
        FrameTiming timing;
        SceneChangeTiming changes;
        Windowed(AppRun& run, Runtime& e, Window& w)
            : engine(e), window(w), life(e), input(e.GetInput()), presenter(run, e, w) {}
    };

    int RunWindowed(Runtime& engine, Window& window) {
        windowed_ = std::make_unique<Windowed>(*this, engine, window);
        // The boot may have given the game's screen another shape than the window's first fit.
        window.SetGameScreen(engine.ScreenWidth(), engine.ScreenHeight());
        windowed_->input.SetView(window.View());
        renderer_ = std::make_unique<SdlRenderer>(window.Renderer(), engine.AssetDir());
        // A player would rather see the last frame a moment longer than a frame dropped.
        renderer_->SetHoldNewScenes(true);
        engine.SetRenderer(renderer_.get());
        engine.SetPresenter(&windowed_->presenter);
        engine.GetDevice().SetScreenNeverSleeps(true);
        // The frames wait on a clock: at the ordinary priority a busy system wakes them late by
        // several milliseconds, more than any spin before the slot covers. Where the system does
        // not allow it, the frames run as they are.
        if (SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0) {
            engine.GetLog().Info("app: frames run at high priority");
        } else {
            engine.GetLog().Info(std::string("app: frames run at the ordinary priority: ") +
                                 SDL_GetError());
        }
#ifdef __EMSCRIPTEN__
        // The browser calls each frame from its own loop (requestAnimationFrame) and this call
        // never returns: it unwinds the stack to hand control back, so everything the frames
        // use lives on the heap (the engine, the window, this run), and the page ends with it.
        page_ = std::make_unique<WebPage>(engine);
        emscripten_set_main_loop_arg(
            [](void* self) {
                auto* run = static_cast<AppRun*>(self);
                if (run->Step()) return;
                emscripten_cancel_main_loop();
                run->page_->Leave();
            },
            this, 0, 1);
#else
        FramePacer pacer(kFrame);
        while (Step()) {
            const FramePacer::Wait wait =
                pacer.WaitForNextSlot(windowed_->presenter.TakePresented());
            if (options_.frameTiming) windowed_->timing.Began(wait.late, wait.waited);
        }
        if (options_.frameTiming) engine.GetLog().Info(windowed_->timing.Summary());
#endif
        engine.GetDevice().SetScreenNeverSleeps(false);
        engine.SetPresenter(nullptr);
        engine.SetRenderer(nullptr);
        renderer_.reset();
        windowed_.reset();
        return 0;
    }

    // One frame of a windowed run; false once the run is over.
    bool Step() {
        Windowed& w = *windowed_;
        Runtime& engine = w.engine;
        if (engine.QuitRequested()) return false;
        if (QuitSignals::Received()) engine.Quit();
        const Uint64 polling = SDL_GetPerformanceCounter();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
                engine.Quit();
            } else if (e.type == SDL_WINDOWEVENT &&
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The game's view keeps its size; the window letterboxes it.
                if (w.window.UpdateView()) w.input.SetView(w.window.View());
            } else {
                w.input.Handle(e);
            }
        }
        if (const Window::Loss loss = w.window.Lost(); loss != Window::Loss::Intact) {
            windowLost_ = true;
            engine.GetLog().Warning(loss == Window::Loss::Destroyed
                                        ? "app: the window was destroyed from outside; ending the "
                                          "run in order"
                                        : "app: the connection to the display was lost; ending "
                                          "the run in order");
            engine.Quit();
        }
        if (engine.QuitRequested()) return false;
        if (w.window.SetGameScreen(engine.ScreenWidth(), engine.ScreenHeight())) {
            w.input.SetView(w.window.View());
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        w.frameStart = now;
        // The first frame follows the scene load, whose time is no time of play; a clock that
        // went back gives a frame of its ordinary length.
        const double dt =
            w.firstFrame || now < w.last ? kFrame : static_cast<double>(now - w.last) / w.frequency;
        w.firstFrame = false;
        w.last = now;
        const FrameWorkCounts before = options_.frameTiming ? Counts(engine) : FrameWorkCounts{};
        engine.Frame(static_cast<float>(dt));
#ifdef __EMSCRIPTEN__
        page_->AfterFrame(w.presenter.Shown());
#endif
        // Nothing is heard before the first frame is seen; a window that never shows one still
        // gets its sound after a second.
        if (engine.Audio().DevicePending() &&
            (w.presenter.Shown() || engine.Time().frameCount >= kFramesBeforeSound)) {
            engine.Audio().OpenDevice();
        }
        if (options_.frameTiming) {
            const double events = static_cast<double>(now - polling) / w.frequency;
            const double work =
                static_cast<double>(SDL_GetPerformanceCounter() - now) / w.frequency + events;
            if (work > kLongWork && w.presenter.Shown()) {
                const FrameBreakdown b{events, engine.LastSplit(), w.presenter.DrawSeconds(),
                                       w.presenter.ShowSeconds()};
                engine.GetLog().Info(LongFrameLine(w.timing.Frames() + 1,
                                                   engine.Time().unscaledTime, work, b, before,
                                                   Counts(engine)));
            }
            // A frame's length counts from the start of one frame's polling to the next's, which
            // is where the wait for the slot ends.
            const double gap = w.lastPolling == 0
                                   ? dt
                                   : static_cast<double>(polling - w.lastPolling) / w.frequency;
            w.lastPolling = polling;
            w.timing.AfterFrame(engine, gap, work, w.presenter.Shown());
            w.changes.AfterFrame(engine, work, engine.LastSplit(), w.presenter.TakeTimes());
            if (w.timing.Frames() % 3600 == 0) engine.GetLog().Info(w.timing.Summary());
        }
        return !(options_.seconds && engine.Time().unscaledTime + kClockSlack >= *options_.seconds);
    }

    FrameWorkCounts Counts(Runtime& engine) const {
        FrameWorkCounts c;
        if (renderer_) {
            c.textRenders = renderer_->TextRenders();
            c.textureLoads = renderer_->TextureLoads();
            c.texturesMade = renderer_->TexturesMade();
        }
        c.clipDecodes = engine.Audio().Decodes();
        c.objects = engine.GetScene().ObjectCount();
        return c;
    }

    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };

    const GameInfo& game_;
    AppOptions options_;
    std::optional<InputScript> script_;
    InputRecorder recorder_;
    std::optional<ProofRecorder> proofs_;
    ScreenshotAt shot_;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> offscreen_;
    std::unique_ptr<DataDirLock> lock_;  // held to the end of the run, after the last save
    std::string lockError_;
    std::unique_ptr<Windowed> windowed_;
    std::unique_ptr<WebPage> page_;  // in a browser
    bool windowLost_ = false;        // the window or the display went away from outside
};

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, const GameInfo& game, AppOptions& o) {
    CLI::App cli{game.help};
    cli.add_flag("--headless", o.headless,
                 "Run without a window or sound device, 1/60 s frames as fast as possible");
    auto* dataDir = cli.add_option("--data-dir", o.dataDir,
                                   "Folder of the player's data (default: the per-user folder)");
    cli.add_option("--scene", o.scene, "Scene to go to after booting");
    cli.add_option("--seconds", o.seconds,
                   "Stop after this many seconds of the session (headless default: 10; at most "
                   "a year); game time stands still while the game is held, session time not");
    std::string seed;
    cli.add_option("--seed", seed,
                   "Seed of the random source (0 to 18446744073709551615; default: 1 headless, "
                   "a fresh one each windowed run)");
    cli.add_option("--script", o.script,
                   "File of timed input, one action a line: '1.5 tap X Y', '2 press X Y', "
                   "'2.4 move X Y', '3 release', '4 click NAME', '5 back', '6 type TEXT', "
                   "'7 enter' (session seconds; X Y: pixels of the game view from its top-left "
                   "corner)");
    cli.add_option("--log", o.logFile, "Also write every log line to this file");
    cli.add_option("--dump-state", o.dumpState,
                   "Write the final state (scene, counters, prefs, objects) as JSON to this file");
    auto* shot = cli.add_option("--screenshot", o.screenshot,
                                "Write a PNG of the frame at --at seconds of the session");
    cli.add_option("--at", o.screenshotAt,
                   "Session time of the screenshot (default 0: first frame)")
        ->needs(shot);
    cli.add_flag("--offline", o.offline, "Behave as with no network");
    cli.add_option_function<std::string>(
           "--ads", [&o](const std::string& w) { o.services.ads = *ParseAdFill(w); },
           "Sandbox ads: fill or nofill")
        ->check(CLI::IsMember({"fill", "nofill"}));
    cli.add_option_function<std::string>(
           "--signin", [&o](const std::string& w) { o.services.signin = *ParseSignIn(w); },
           "Sandbox sign-in: ask, accept or refuse")
        ->check(CLI::IsMember({"ask", "accept", "refuse"}));
    cli.add_option("--scores", o.scoresUrl,
                   "Address of the scores service (https://..., or http:// to this machine), "
                   "over settings.json's");
    for (const GameInfo::Flag& flag : game.flags) cli.add_flag(flag.name, *flag.value, flag.help);
    cli.add_option("--record", o.record, "Write this session's input as a script to this file");
    cli.add_flag("--frame-timing", o.frameTiming,
                 "Windowed: log frame gaps, frames where a moving body was drawn in place, "
                 "the longest frame at each scene change, and where the time of each frame "
                 "whose work passes 10 ms went");
    std::string windowSize;
    cli.add_option("--window-size", windowSize,
                   "Windowed: the window's size in pixels, WIDTHxHEIGHT (default: a phone "
                   "shape that fits the desktop)");
    cli.add_flag("--log-sounds", o.logSounds,
                 "Log each sound as it starts or stops (for tests that cannot listen)");
    cli.add_flag("--build-id", o.buildId,
                 "Print the build id (a hash of what decides the simulation) and stop");
    cli.add_option("--verify-proof", o.verifyProof,
                   "Replay this proof of a round headless and print one JSON line: "
                   "{\"ok\",\"score\",\"reason\",\"gameSeconds\"}; exit 0 when it holds, "
                   "1 when it is refused, 2 when it cannot be replayed");
    cli.add_option("--proofs-dir", o.proofsDir,
                   "Also write the proof of every round that ends in a game over to this folder, "
                   "as proof-1.json, proof-2.json, ...");
    cli.add_option("--max-game-seconds", o.maxGameSeconds,
                   "With --verify-proof: refuse proofs of more game time than this (default "
                   "3600)");
    cli.add_flag("--log-saves", o.logSaves,
                 "Log each preference save once it is on disk (for crash tests)");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << game.program << ": " << e.what() << "\n(run with --help for the options)\n";
        return 2;
    }
    // CLI11's own number checks let nan and 1e308 through; the run's clock cannot take them.
    std::string error;
    if (o.seconds) error = CheckSeconds("--seconds", *o.seconds, false);
    if (error.empty()) error = CheckSeconds("--at", o.screenshotAt, true);
    if (error.empty() && !windowSize.empty()) {
        error = ParseWindowSize(windowSize, o.windowWidth, o.windowHeight);
    }
    if (error.empty()) error = CheckSeconds("--max-game-seconds", o.maxGameSeconds, false);
    if (error.empty() && !seed.empty()) {
        if (const auto parsed = ParseSeed(seed, error)) o.seed = *parsed;
    }
    if (error.empty() && dataDir->count() > 0) {
        std::filesystem::path absolute;
        error = AbsoluteDataDir(o.dataDir, absolute);
        o.dataDir = absolute.string();
    }
    if (!error.empty()) {
        std::cerr << game.program << ": " << error << "\n(run with --help for the options)\n";
        return 2;
    }
    return std::nullopt;
}

std::filesystem::path FindAssetDir() {
    if (const char* env = std::getenv("PADDLEDUNK_ASSETS"); env && *env) return env;
    std::filesystem::path base;
    if (char* p = SDL_GetBasePath()) {
        base = p;
        SDL_free(p);
    }
    return base / "assets";
}

int RunApp(int argc, char** argv, const GameInfo& game) {
    AppOptions options;
    if (auto code = ParseCommandLine(argc, argv, game, options)) return *code;
    if (options.buildId) {
        std::cout << game.buildId << "\n";
        return 0;
    }
    if (!options.verifyProof.empty()) {
        return VerifyProof(game, options.verifyProof, options.maxGameSeconds, options.logFile);
    }
    std::optional<InputScript> script;
    if (!options.script.empty()) {
        std::string error;
        script = InputScript::Load(options.script, error);
        if (!script) {
            std::cerr << game.program << ": " << error << "\n";
            return 2;
        }
    }
#ifdef __EMSCRIPTEN__
    // The browser's main loop outlives this call (see RunWindowed), so the run stays on the heap
    // for as long as the page.
    auto* run = new AppRun(game, std::move(options), std::move(script));
    return run->Run();
#else
    AppRun run(game, std::move(options), std::move(script));
    return run.Run();
#endif
}

}  // namespace pd
