// Bad and hostile files: each must end in a clear message, lose nothing the player saved, and
// neither crash nor hang the game.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/prefs/PrefFormat.h"
#include "platform/prefs/PrefStore.h"
#include "platform/render/SdlRenderer.h"
#include "support/EngineFixture.h"

// Feeds broken or extreme input to the game in two ways. The fixture tests boot an engine inside
// the test process and look straight at its preferences, log and scene. The later tests start the
// real binary through RunGame() and judge it by its exit code, its error output and the files it
// leaves. Tables drive several of the tests, with SCOPED_TRACE naming the row in a failure.
// Messages are matched as literal text, so rewording one in the game means changing it here too.
// Cases that write files get a TempDir of their own, so none sees what another left.
extern char** environ;

namespace pd {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Binary mode keeps the bytes exact for the comparisons below. A file that cannot be opened reads
// as an empty string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the bytes are written out before an engine or a child process opens the file. It does not create
// folders.
void Spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Both parts go in unescaped, so `value` must already be JSON text: Stars with {"i": 12} gives
// {"format": 1, "values": {"Stars": {"i": 12}}}.
std::string Field(const std::string& key, const std::string& value) {
    return "{\"format\": 1, \"values\": {\"" + key + "\": " + value + "}}";
}

// ---- Preference files -------------------------------------------------------------------

struct PrefCase {
    const char* name;
    std::string bytes;
    // Chooses which half of the test applies: the file is left as it is, or it is moved aside and
    // the game starts with no values.
    bool readable;
    const char* message;  // part of the warning for an unreadable file
};

// The number rows sit just past a limit or right on it. 4294967296 is 2^32, which would turn into
// 0 if it were merely cut to 32 bits; -2147483649 is one below the smallest int; 1e39 is above the
// largest float, about 3.4e38. The long key has 100 * 1024 = 102400 bytes, the count its message
// must quote. Negative stars and the largest int are odd but valid, so they belong to the readable
// rows.
std::vector<PrefCase> PrefCases() {
    // 45 bytes long, so the truncated row keeps the first 22 and ends right after the key
    // "values", before its colon.
    const std::string good = Field("Stars", "{\"i\": 12}");
    std::string garbage;
    // The same bytes on every run: 0x00, 0xEF, 0xDE and so on. As 7919 is odd, the 512 steps go
    // through all 256 byte values twice.
    for (int i = 0; i < 512; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    return {
        {"truncated", good.substr(0, good.size() / 2), false, "not valid JSON"},
        {"empty", "", false, "the file is empty"},
        {"binary garbage", garbage, false, "not valid JSON"},
        {"text where a number belongs", Field("Stars", "{\"i\": \"12\"}"), false,
         "is not {\"i\": <32-bit integer>}"},
        {"fraction as an int", Field("Stars", "{\"i\": 1.5}"), false, "32-bit integer"},
        {"values not an object", "{\"format\": 1, \"values\": [1, 2]}", false,
         "no \"values\" object"},
        {"key of 100 KB", Field(std::string(100 * 1024, 'k'), "{\"i\": 1}"), false,
         "(102400 bytes) is empty or longer than 256 bytes"},
        {"int beyond 32 bits", Field("Stars", "{\"i\": 4294967296}"), false, "32-bit integer"},
        {"int below 32 bits", Field("Stars", "{\"i\": -2147483649}"), false, "32-bit integer"},
        {"float beyond float", Field("CameraSize", "{\"f\": 1e39}"), false, "finite float"},
        {"negative stars", Field("Stars", "{\"i\": -5}"), true, ""},
        {"largest int", Field("Stars", "{\"i\": 2147483647}"), true, ""},
    };
}

class BadPrefs : public test::EngineFixture {};

TEST_F(BadPrefs, UnreadableFilesAreKeptAsideAndReadableOnesAreNeverReplaced) {
    for (const PrefCase& c : PrefCases()) {
        SCOPED_TRACE(c.name);
        TempDir data;
        const fs::path file = data.Path() / "prefs.json";
        const fs::path aside = data.Path() / "prefs.json.bad-1";
        Spit(file, c.bytes);
        // The file and the folder setting must both be in place before Boot(), because the checks
        // are about what a start makes of them.
        config_.dataDir = data.Path();
        Boot();
        Frames(3);
        if (c.readable) {
            // The decoder serves as the reference for what the store should have loaded. A failed
            // ASSERT here leaves the whole test, remaining rows included.
            const auto decoded = DecodePrefs(c.bytes);
            ASSERT_EQ(decoded.status, PrefDecodeResult::Status::Ok);
            EXPECT_EQ(Prefs().Entries(), decoded.entries);
            EXPECT_EQ(Slurp(file), c.bytes) << "a readable file was rewritten on start";
            EXPECT_FALSE(fs::exists(aside));
            // The unreadable rows run earlier in this same test, so this also relies on their log
            // lines being gone after a new Boot().
            EXPECT_FALSE(LogContains("unreadable"));
            EXPECT_TRUE(Prefs().CanSave());
        } else {
            EXPECT_TRUE(Prefs().Entries().empty());
            EXPECT_TRUE(LogContains(file.string() + " is unreadable ("));
            EXPECT_TRUE(LogContains(c.message)) << "no clear reason";
            EXPECT_TRUE(LogContains("kept it as " + aside.string()));
            EXPECT_EQ(Slurp(aside), c.bytes) << "the player's bytes were not kept";
        }
        // A save afterwards adds to what was read and leaves a kept file alone.
        const PrefEntries before = Prefs().Entries();
        // No row uses this key, so setting it cannot overwrite an entry that is checked below.
        Prefs().SetInt("Dunks", 3);
        Prefs().Flush();
        // Ends the engine before the file is read, so anything written during shutdown is covered
        // too, and before the temporary folder goes away.
        engine_.reset();
        const auto saved = DecodePrefs(Slurp(file));
        ASSERT_EQ(saved.status, PrefDecodeResult::Status::Ok);
        // Looks for each key together with its value instead of comparing whole lists, since the
        // saved file may hold more, such as the new key.
        for (const auto& entry : before) {
            EXPECT_NE(std::find(saved.entries.begin(), saved.entries.end(), entry),
                      saved.entries.end())
                << entry.first << " was lost";
        }
        if (!c.readable) {
            EXPECT_EQ(Slurp(aside), c.bytes);
        }
    }
}

// ---- Scene files ------------------------------------------------------------------------

struct SceneCase {
    const char* name;
    std::string json;
    std::string message;  // the whole error names the file, the object path and the field
};

// `objects` is raw JSON placed between the brackets: one object, or several separated by commas.
std::string SceneWith(const std::string& objects) {
    return R"({"scene": "Bad", "objects": [)" + objects + "]}";
}

class BadScene : public test::EngineFixture {};

TEST_F(BadScene, IsRefusedWithFileObjectAndFieldAndTheCurrentSceneStays) {
    // A child is named by its path, hence A/B, and entries of onClick count from 0. The nesting
    // row opens 200 brackets, which passes the limit of 128 whatever the levels around them add.
    const std::vector<SceneCase> cases = {
        {"bad JSON", R"({"scene": "Bad", "objects": [{"name": "A",)", "bad.json: not valid JSON"},
        {"not an object", "[1, 2, 3]",
         "bad.json: (root): a scene file is an object with \"scene\" and \"objects\""},
        {"unknown component", SceneWith(R"({"name": "A", "components": {"Sprit": {}}})"),
         "bad.json: A: unknown component \"Sprit\""},
        {"unknown field",
         SceneWith(R"({"name": "A", "components": {"Sprite": {"colour": "#fff"}}})"),
         "bad.json: A: Sprite.colour: unknown field"},
        {"wrong type", SceneWith(R"({"name": "A", "children": [
                    {"name": "B", "components": {"Sprite": {"order": "front"}}}]})"),
         "bad.json: A/B: Sprite.order: expected a whole number"},
        {"number out of range",
         SceneWith(R"({"name": "A", "components": {"Sprite": {"order": 99999999999}}})"),
         "bad.json: A: Sprite.order: number out of range"},
        {"scale out of range", SceneWith(R"({"name": "A", "scale": 1e39})"),
         "bad.json: A: scale: number out of range"},
        {"nesting too deep",
         SceneWith(R"({"name": "A", "components": {"Sprite": {"order": )" + std::string(200, '[') +
                   std::string(200, ']') + "}}}"),
         "bad.json: nests deeper than 128 levels"},
        {"reference to no object",
         SceneWith(R"({"name": "A", "components": {"AudioSource": {}, "Button": {"onClick": [
                    {"target": "Nowhere", "component": "AudioSource", "method": "Play"}]}}})"),
         "bad.json: A: Button.onClick: entry 0: no object at \"Nowhere\""},
        {"missing template", SceneWith(R"({"template": "NoSuchTemplate", "name": "T"})"),
         "bad.json: T: unknown template \"NoSuchTemplate\""},
    };
    // Loaded once, before the loop, so the same scene has to outlive every refused file in turn.
    LoadSceneJson(R"({"scene": "Before", "objects": [{"name": "Keeper"}]})");
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves only this row's lines, so the last one can be taken as its error.
        GetLog().Clear();
        EXPECT_FALSE(GetScene().LoadSceneFromJson(c.json, "bad.json"));
        // Frames run before the checks, so a scene change put off to a later frame would be
        // noticed as well.
        Frames(2);
        // Must be an ASSERT: calling back() on an empty list is undefined.
        ASSERT_FALSE(GetLog().Lines().empty());
        EXPECT_EQ(GetLog().Lines().back().level, Log::Level::Error);
        // Compares only the beginning, so the error may go on with further detail. A shorter text
        // simply compares unequal.
        EXPECT_EQ(GetLog().Lines().back().text.substr(0, c.message.size()), c.message)
            << GetLog().Lines().back().text;
        EXPECT_EQ(GetScene().Name(), "Before");
        EXPECT_NE(Find("Keeper"), nullptr);
    }
}

// A missing resource is the scene's defect, not the player's: it is reported once and play
// goes on with a placeholder or silence.
TEST_F(BadScene, MissingSpriteAndClipAreLoggedOnceAndPlayGoesOn) {
    LoadSceneJson(SceneWith(R"(
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
         "components": {"Camera": {"orthographicSize": 5}}},
        {"name": "Ghost", "components": {
           "Sprite": {"sprite": "No/Such/Sprite"},
           "AudioSource": {"clip": "NoSuchClip", "playOnAwake": true}}})"));
    // Drawing goes to a surface in memory, so the test needs no window.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, 108, 192, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(soft, nullptr);
    {
        // The inner block ends this object's life before the SDL_Renderer it was given is
        // destroyed. The surface goes last, as the software renderer draws into it.
        SdlRenderer renderer(soft, GetEngine().AssetDir());
        for (int i = 0; i < 30; ++i) {
            Frames(1);
            renderer.Render(GetEngine());
            // Asks for the clip again at frames 0, 10 and 20, on top of playOnAwake, so a report
            // for each attempt would push the count above one.
            if (i % 10 == 0) Get("Ghost").GetComponent<AudioSource>()->Play();
        }
    }
    SDL_DestroyRenderer(soft);
    SDL_FreeSurface(surface);
    int sprites = 0, clips = 0;
    for (const auto& l : GetLog().Lines()) {
        // Each comparison adds 0 or 1. The sprite line must match in full, the clip line only at
        // its start, since rfind with position 0 tests nothing but the prefix.
        sprites += l.text == "missing sprite \"No/Such/Sprite\"";
        clips += l.text.rfind("audio: no clip \"NoSuchClip\"", 0) == 0;
    }
    EXPECT_EQ(sprites, 1);
    EXPECT_EQ(clips, 1);
    EXPECT_EQ(GetEngine().Time().frameCount, 30u);
}

// ---- The game binary --------------------------------------------------------------------

// Runs the game to its end, or kills it after `limit`: a hang must fail, not stall the suite.
struct GameRun {
    // Stays -1 if the process could not be started. Otherwise it is the exit code, or 128 plus the
    // signal number: 139 for a segmentation fault on Linux.
    int exitCode = -1;
    bool hung = false;
    std::string err;
};

// `args` is taken by value because the program path is put in front and argv points into its
// strings. `scratch` must exist already, as stderr.txt is created in it.
GameRun RunGame(std::vector<std::string> args, const fs::path& scratch,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
    args.insert(args.begin(), PADDLEDUNK_BINARY);
    std::vector<std::string> env = {std::string("PADDLEDUNK_ASSETS=") + PADDLEDUNK_TEST_ASSETS,
                                    "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        // rfind(prefix, 0) returns 0 on a match and npos otherwise, so a variable is copied only
        // if it matches none of the three. An inherited SDL_VIDEODRIVER is dropped and cannot
        // compete with the value set above.
        if (kv.rfind("PADDLEDUNK_ASSETS=", 0) && kv.rfind("SDL_VIDEODRIVER=", 0) &&
            kv.rfind("SDL_AUDIODRIVER=", 0)) {
            env.push_back(kv);
        }
    }
    // These hold pointers into the strings of `args` and `env`, so both must be complete by now
    // and stay unchanged until the spawn.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    // posix_spawn finds the end of each array by its null pointer.
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    const fs::path errFile = scratch / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // A file rather than a pipe: nobody reads while the loop below waits, and a full pipe would
    // block the game and look like a hang.
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    GameRun r;
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno; `pid` is meaningful only when it
    // returns 0.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return r;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG the result is 0 as long as the child runs. Once it has ended, the call collects
    // it and fills `status`.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks, but only until the kill takes effect. It collects the child and
            // sets `status`, so a hung run reports 128 + 9 = 137.
            waitpid(pid, &status, 0);
            r.hung = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = Slurp(errFile);
    return r;
}

TEST(BadScript, ABadLineStopsTheGameWithItsLineNumber) {
    struct Case {
        const char* name;
        std::string script;
        std::string message;  // after "<file>:"
    };
    const std::vector<Case> cases = {
        {"unknown action", "0.5 tap 10 10\n1 jump\n", "2: unknown action \"jump\""},
        {"bad time", "# comment\n\nsoon tap 1 2\n", "3: bad time \"soon\""},
        {"negative time", "-1 back\n", "1: bad time \"-1\""},
        {"time going back", "2 back\n1 back\n", "2: time 1 goes back"},
        {"missing Y", "1 tap 540\n", "1: tap needs X and Y"},
        {"number out of range", "1 move 1e999 5\n", "1: bad number \"1e999\" for X"},
        {"extra word", "1 release now\n", "1: unexpected \"now\" after release"},
        {"click without a name", "1 click   \n", "1: click needs the name of an object"},
        {"binary", std::string("1 tap \x01\xff\x00 2\n", 12), "1: bad number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir scratch;
        const fs::path script = scratch.Path() / "input.txt";
        Spit(script, c.script);
        const GameRun r = RunGame({"--headless", "--seconds", "1", "--data-dir",
                                   (scratch.Path() / "data").string(), "--script", script.string()},
                                  scratch.Path());
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.exitCode, 2);
        // The script's path and the row's message together form the expected text, as in
        // "<path>:2: unknown action".
        EXPECT_NE(r.err.find(script.string() + ":" + c.message), std::string::npos) << r.err;
    }
}

// Values a file may hold that no play would reach are still the player's: a real run of the
// match neither trips over them nor resets them.
TEST(ValidExtremes, AreKeptThroughARealRunOfTheMatch) {
    // An ordinary negative number and both ends of the 32-bit range.
    for (const char* value : {"-5", "-2147483648", "2147483647"}) {
        SCOPED_TRACE(value);
        TempDir scratch;
        const fs::path data = scratch.Path() / "data";
        // Created here because the file is written before the game runs, and Spit() makes no
        // folders.
        fs::create_directories(data);
        const std::string v = std::string("{\"i\": ") + value + "}";
        Spit(data / "prefs.json", "{\"format\": 1, \"values\": {\"BallColor\": " + v +
                                      ", \"Dunks\": " + v + ", \"PaddleColor\": " + v +
                                      ", \"Stars\": " + v + "}}");
        const GameRun r = RunGame(
            {"--headless", "--seconds", "3", "--scene", "GamePlay", "--data-dir", data.string()},
            scratch.Path());
        EXPECT_FALSE(r.hung);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto saved = DecodePrefs(Slurp(data / "prefs.json"));
        ASSERT_EQ(saved.status, PrefDecodeResult::Status::Ok);
        for (const auto& [key, kept] : saved.entries) {
            // Dunks gets the same value but is left out of the comparison, so the run is free to
            // change it.
            if (key == "Stars" || key == "BallColor" || key == "PaddleColor") {
                // std::stoi accepts both ends of the range; a value beyond int would throw.
                EXPECT_EQ(kept, PrefValue::Int(std::stoi(value))) << key;
            }
        }
        EXPECT_FALSE(fs::exists(data / "prefs.json.bad-1"));
    }
}

// As root chmod does not stop a write, so the folder sits below a regular file instead.
TEST(UnwritableData, TheGameRunsOnAndSaysItCannotSave) {
    TempDir scratch;
    const fs::path blocker = scratch.Path() / "not-a-folder";
    Spit(blocker, "a file where a folder belongs");
    const fs::path data = blocker / "data";
    // Kept outside the blocked folder, so the log can be written even though the preferences
    // cannot.
    const fs::path log = scratch.Path() / "game.log";
    const GameRun r = RunGame(
        {"--headless", "--seconds", "2", "--data-dir", data.string(), "--log", log.string()},
        scratch.Path());
    EXPECT_FALSE(r.hung);
    EXPECT_EQ(r.exitCode, 4) << r.err;  // the session's values were lost: its own exit code
    const std::string text = Slurp(log);
    EXPECT_NE(text.find("cannot save preferences to " + (data / "prefs.json").string()),
              std::string::npos)
        << text;
    // The obstacle must survive: the game may not replace a file to make room for its folder.
    EXPECT_EQ(Slurp(blocker), "a file where a folder belongs");
}

}  // namespace
}  // namespace pd
