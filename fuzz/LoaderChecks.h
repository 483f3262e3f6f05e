#pragma once
// What each fuzz driver does with one input, shared with the test that replays the saved
// findings (tests/reliability), so a fixed finding stays fixed in ordinary builds too.
// Each check returns "" when the loader kept its promises, otherwise what it broke.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "game/GameRegistry.h"
#include "platform/app/InputScript.h"
#include "platform/app/PlatformComponents.h"
#include "platform/app/Runtime.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/games/SandboxGamesClient.h"
#include "platform/input/Input.h"
#include "platform/prefs/PrefFormat.h"
#include "platform/prefs/PrefStore.h"

namespace pd::fuzz {

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Spit(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whatever is read back must be written as the same values, or a save would change them.
inline std::string CheckPrefsText(std::string_view text) {
    const PrefDecodeResult r = DecodePrefs(text);
    if (r.status != PrefDecodeResult::Status::Ok) {
        return r.reason.empty() ? "a refused file must say why" : "";
    }
    const std::string again = EncodePrefs(r.entries);
    // The store will not save that much (it keeps the file it read); CheckPrefsFile sees to it.
    if (again.size() > kMaxPrefFileBytes) return "";
    const PrefDecodeResult back = DecodePrefs(again);
    if (back.status != PrefDecodeResult::Status::Ok) return "our own encoding is refused";
    if (back.entries != r.entries) return "values change on a save and reload";
    return "";
}

// The bytes as <dir>/prefs.json, opened by the store, then one value saved: a readable file
// keeps every value, a newer one is never touched, an unreadable one is kept aside intact.
inline std::string CheckPrefsFile(std::string_view bytes, const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.json";
    const fs::path aside = dir / "prefs.json.bad-1";
    Spit(file, bytes);
    const PrefDecodeResult decoded = DecodePrefs(bytes);
    using Status = PrefDecodeResult::Status;

    Log log;
    log.SetEcho(false);
    {
        PrefStore store(log);
        const bool loaded = store.Open(dir);
        switch (decoded.status) {
            case Status::Ok:
                if (!loaded || store.Entries() != decoded.entries) {
                    return "a readable file was not loaded";
                }
                break;
            case Status::Newer:
                if (loaded || Slurp(file) != bytes) return "a newer file was touched";
                break;
            case Status::Bad:
                if (loaded || fs::exists(file)) return "an unreadable file was not moved aside";
                if (Slurp(aside) != bytes) return "the kept file differs";
                break;
        }
        store.SetInt("fuzz.touched", 1);
        store.Flush();
    }
    const std::string after = Slurp(file);
    switch (decoded.status) {
        case Status::Ok: {
            const PrefDecodeResult r = DecodePrefs(after);
            if (r.status != Status::Ok) return "the save is unreadable";
            for (const auto& entry : decoded.entries) {
                if (entry.first == "fuzz.touched") continue;
                // Both lists are sorted by key.
                const auto it = std::lower_bound(
                    r.entries.begin(), r.entries.end(), entry,
                    [](const auto& a, const auto& b) { return a.first < b.first; });
                if (it == r.entries.end() || *it != entry) return "a saved value was lost";
            }
            break;
        }
        case Status::Newer:
            if (after != bytes) return "a newer file was overwritten";
            break;
        case Status::Bad:
            if (Slurp(aside) != bytes) return "the kept file changed";
            break;
    }
    return "";
}

inline EngineConfig SceneConfig(const std::filesystem::path& assetDir) {
    EngineConfig config;
    config.assetDir = assetDir;
    config.headless = true;
    config.offline = true;
    return config;
}

// A scene that passes the check is made and played with a touch on the screen, then for a
// few seconds in long frames (the engine's longest) so that delayed calls and routines (a
// launch after 0.5 s, stars after 4 s) run too: the components meet the odd values a check
// lets through. Returns whether the scene loaded; a fault shows as a crash or a sanitizer
// report.
inline bool PlayScene(const std::string& text, const std::filesystem::path& assetDir) {
    constexpr int kShortFrames = 6;
    constexpr int kLongFrames = 20;
    // A fresh engine each time: class-wide state from one input must not explain the next
    // one's crash, or a finding would not reproduce on its own.
    Runtime engine(SceneConfig(assetDir));
    // PADDLEDUNK_FUZZ_ECHO=1 shows the game's log, to see why an input does what it does.
    engine.GetLog().SetEcho(std::getenv("PADDLEDUNK_FUZZ_ECHO") != nullptr);
    RegisterGame(engine);
    RegisterDemoComponents(engine.Registry());  // the corpus holds the demo scene
    engine.ResetCounters();
    engine.Init();
    if (!engine.GetScene().LoadSceneFromJson(text, "fuzz.json")) return false;
    engine.GetScene().EndOfFrame();
    const Vec2 centre{static_cast<float>(engine.ScreenWidth()) / 2.f,
                      static_cast<float>(engine.ScreenHeight()) / 2.f};
    for (int i = 0; i < kShortFrames; ++i) {
        if (i == 2) engine.GetInput().Press(centre);
        if (i == 4) engine.GetInput().Release();
        engine.Frame(1.f / 60.f);
    }
    for (int i = 0; i < kLongFrames && !engine.QuitRequested(); ++i) engine.Frame(0.25f);
    return true;
}

// What the reader keeps is only what the game may use: known sections, an openable link, a
// scene name that is a text.
inline std::string CheckSettingsText(std::string_view text) {
    Log log;
    log.SetEcho(false);
    const Json s = ReadSettings(std::string(text), "settings.json", log);
    if (!s.is_object()) return "settings are not an object";
    for (const auto& [key, value] : s.items()) {
        if (key != "firstScene" && key != "physics" && key != "GPGSIds" && key != "ads" &&
            key != "links" && key != "scores") {
            return "an unknown section was kept";
        }
    }
    if (s.contains("firstScene") && !s["firstScene"].is_string()) return "firstScene not a text";
    if (s.contains("links")) {
        if (!s["links"].is_object()) return "links kept although not an object";
        for (const auto& [name, url] : s["links"].items()) {
            if (!url.is_string() || !IsAllowedLink(url.get<std::string>())) {
                return "a link that may not be opened was kept";
            }
        }
    }
    return "";
}

// The bytes as the data folder's settings.json over the game's own, then the game started as
// the app starts it: its first scene, played for a few frames.
inline void PlaySettings(std::string_view bytes, const std::filesystem::path& dir,
                         const std::filesystem::path& assetDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    Spit(dir / "settings.json", bytes);
    EngineConfig config = SceneConfig(assetDir);
    config.dataDir = dir;
    Runtime engine(config);
    engine.GetLog().SetEcho(std::getenv("PADDLEDUNK_FUZZ_ECHO") != nullptr);
    RegisterGame(engine);
    engine.ResetCounters();
    engine.Init();
    if (!engine.GetScene().LoadScene(engine.Settings().value("firstScene", std::string("Boot")))) {
        return;
    }
    engine.GetScene().EndOfFrame();
    for (int i = 0; i < 6; ++i) engine.Frame(1.f / 60.f);
    for (int i = 0; i < 4 && !engine.QuitRequested(); ++i) engine.Frame(0.25f);
}

// Either actions in time and line order, or one error that points at a line.
inline std::string CheckScript(std::string_view text) {
    std::string error;
    const auto script = InputScript::Parse(text, "fuzz.txt", error);
    if (!script) {
        return error.rfind("fuzz.txt:", 0) == 0 ? "" : "an error must name the file and line";
    }
    double previous = 0;
    int previousLine = 0;
    for (const auto& a : script->Actions()) {
        if (!std::isfinite(a.time) || a.time < previous) return "times must never go down";
        if (a.line <= previousLine) return "actions must keep their line order";
        if (a.kind == ScriptAction::Kind::Click && a.name.empty()) return "a nameless click";
        previous = a.time;
        previousLine = a.line;
    }
    return "";
}

// The sandbox leaderboard file: what is kept holds each score once, and saving it gives a file
// that reads back as the very same list with nothing to complain about.
inline std::string CheckScoresText(std::string_view text) {
    using Client = SandboxGamesClient;
    const Client::ScoreFileRead r = Client::DecodeScores(text);
    std::set<std::pair<std::string, int64_t>> seen;
    for (const auto& score : r.scores) {
        if (!seen.emplace(score.leaderboardId, score.score).second) return "a score was kept twice";
    }
    const Client::ScoreFileRead back = Client::DecodeScores(Client::EncodeScores(r.scores));
    if (!back.problem.empty()) return "our own save is refused: " + back.problem;
    if (back.scores.size() != r.scores.size()) return "a save changes the number of scores";
    for (size_t i = 0; i < r.scores.size(); ++i) {
        if (back.scores[i].leaderboardId != r.scores[i].leaderboardId ||
            back.scores[i].score != r.scores[i].score) {
            return "a save changes a score";
        }
    }
    return "";
}

}  // namespace pd::fuzz
