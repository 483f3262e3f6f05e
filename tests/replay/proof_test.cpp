/*
 * Plays the game binary as a child process so that it writes proofs of its rounds, then hands
 * those files back to the binary with --verify-proof and checks the exit code and the JSON it
 * prints. Two autoplayed runs are made once for the suite, before its first test, and the tests
 * share their folder; altered copies go beside the proof folders and not into them, so the
 * listings stay the same for every test. The remaining tests start no process: one walks the scene
 * files for colliders that would upset a replay, the other sends a proof through the codec in
 * memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app/Subprocess.h"
#include "platform/games/Proof.h"

namespace pd {
namespace {

using test::Subprocess;
namespace fs = std::filesystem;

// The dummy SDL drivers let the child process start on a machine with no display or sound device.
const std::map<std::string, std::string> kEnv = {{"PADDLEDUNK_ASSETS", PADDLEDUNK_TEST_ASSETS},
                                                 {"SDL_VIDEODRIVER", "dummy"},
                                                 {"SDL_AUDIODRIVER", "dummy"}};

// Autoplayed games leave proofs of their rounds; the tests here replay them as a service would.
class Proofs : public ::testing::Test {
protected:
    // Runs once for the whole suite, since ten minutes of game time are too much to repeat for
    // each test. Being static, it can reach only static members, which is why dir_ is one.
    static void SetUpTestSuite() {
        // The process id keeps test processes running side by side apart. An id can come round
        // again, so whatever an earlier process left under that name is removed first.
        dir_ = fs::temp_directory_path() / ("pd_proofs_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "whole");
        // The whole game: menus, the shop and several matches before and between the rounds.
        const auto r = Subprocess::Run(
            {PADDLEDUNK_BINARY, "--headless", "--autoplay", "--seconds", "600", "--seed", "5",
             "--data-dir", (dir_ / "d").string(), "--proofs-dir", (dir_ / "whole").string()},
            kEnv, dir_);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The match alone: the leaderboard's invitation comes up over it and holds it a while.
        fs::create_directories(dir_ / "match");
        // Its own data and proof folders keep this run from reading the first run's preferences or
        // mixing its proofs with the other ones.
        const auto m =
            Subprocess::Run({PADDLEDUNK_BINARY, "--headless", "--autoplay", "--scene", "GamePlay",
                             "--seconds", "120", "--seed", "7", "--data-dir", (dir_ / "m").string(),
                             "--proofs-dir", (dir_ / "match").string()},
                            kEnv, dir_);
        ASSERT_EQ(m.exitCode, 0) << m.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // The exit code and the parsed output of one --verify-proof run. The tests expect 0 together
    // with "ok" true, or 1 together with "ok" false and a reason.
    struct Verdict {
        int exitCode = -1;
        nlohmann::json line;
    };
    static Verdict Verify(const fs::path& file, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {PADDLEDUNK_BINARY, "--verify-proof", file.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto r = Subprocess::Run(args, kEnv, dir_);
        // Parsing with exceptions off turns output that is not JSON into a discarded value, so the
        // checks after this line still get to report the text itself.
        Verdict v{r.exitCode, nlohmann::json::parse(r.out, nullptr, false)};
        // The first newline must also be the last character, so a second line or a missing line
        // end fails here.
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        return v;
    }
    // Lists the proofs of one run, "whole" or "match". A directory is read in no fixed order, so
    // the paths are sorted to make front() and the choice between equal candidates the same on
    // every call.
    static std::vector<fs::path> WholeGameProofs(const char* which = "whole") {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir_ / which)) files.push_back(e.path());
        std::sort(files.begin(), files.end());
        return files;
    }
    static nlohmann::json Read(const fs::path& file) {
        std::ifstream in(file);
        return nlohmann::json::parse(in);
    }
    // The raw text, for searching a proof as it was written instead of by its parsed values.
    static std::string Text(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static fs::path dir_;
};

fs::path Proofs::dir_;

TEST_F(Proofs, EveryRoundOfAWholeGameReplaysToItsScore) {
    auto files = WholeGameProofs();
    ASSERT_GE(files.size(), 3u) << "too few game overs to show anything";
    const auto match = WholeGameProofs("match");
    ASSERT_FALSE(match.empty());
    // This looks for the characters themselves, so it depends on the proof being written without
    // spaces inside its arrays.
    EXPECT_NE(Text(match.front()).find("[\"h\","), std::string::npos)
        << "the invitation held the match: its frames are marked";
    // The score has to match exactly, while the game seconds may differ by a millionth.
    for (const auto& f : files) {
        const auto v = Verify(f);
        EXPECT_EQ(v.exitCode, 0) << f << ": " << v.line.dump();
        EXPECT_EQ(v.line["ok"], true);
        EXPECT_EQ(v.line["score"], Read(f)["score"]);
        EXPECT_EQ(v.line["reason"], "");
        EXPECT_NEAR(v.line["gameSeconds"].get<double>(), Read(f)["gameSeconds"].get<double>(),
                    1e-6);
    }
    // The best of them is the one kept beside the preferences, readable by the player alone.
    const fs::path kept = dir_ / "d" / "best-proof.json";
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    // The mask drops the file type bits from the mode and leaves the permissions; 0600 is read and
    // write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Starting below zero lets a round that scored 0 still count as the best.
    int64_t best = -1;
    for (const auto& f : files) best = std::max<int64_t>(best, Read(f)["score"].get<int64_t>());
    EXPECT_EQ(Read(kept)["score"], best);
    for (const auto& f : match) {
        const auto v = Verify(f);
        EXPECT_EQ(v.exitCode, 0) << f << ": " << v.line.dump();
    }
}

TEST_F(Proofs, ATamperedProofIsRefusedWithItsReason) {
    // The longest round: its later rounds depend on every touch of the earlier ones.
    fs::path longest;
    // Length is measured in touches. Only a strictly larger count replaces the choice, so the
    // first of equals stays, and a round without touches is never picked; if there is no other,
    // the assertion below stops the test.
    size_t most = 0;
    for (const auto& f : WholeGameProofs()) {
        const size_t n = Read(f)["touches"].size();
        if (n > most) most = n, longest = f;
    }
    ASSERT_FALSE(longest.empty());
    const nlohmann::json good = Read(longest);
    const int64_t score = good["score"];
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> change;
        const char* reason;  // how the reason begins
        std::vector<std::string> extra = {};
    };
    // Each change works on the parsed JSON of a good proof. The last one changes nothing: the
    // proof is refused only because the verifier is also given a bound of one game second.
    const Case cases[] = {
        {"a score raised by one", [](auto& p) { p["score"] = p["score"].template get<int>() + 1; },
         "score differs"},
        {"another build", [](auto& p) { p["build"] = "0123abcd"; }, "wrong build"},
        {"the finger somewhere else all along",
         [](auto& p) {
             // Entries with fewer than four fields are left alone, so the shift applies only where
             // there is a third field to read as a number.
             for (auto& t : p["touches"]) {
                 if (t.size() >= 4) t[2] = t[2].template get<double>() + 60.0;
             }
         },
         ""},
        {"the last frame cut off", [](auto& p) { p["frames"] = nlohmann::json::array({0.5}); },
         "bad proof"},
        {"a frame more after the game over", [](auto& p) { p["frames"].push_back(1.f / 60.f); },
         "no game over"},
        {"a heavier gravity", [](auto& p) { p["physics"]["gravity"][1] = -9.0; }, "wrong physics"},
        {"a camera no screen fits", [](auto& p) { p["conditions"]["cameraSize"] = -1; },
         "bad proof"},
        {"not a proof at all", [](auto& p) { p = nlohmann::json::array(); }, "bad proof"},
        {"longer than the bound", [](auto&) {}, "past the bounds", {"--max-game-seconds", "1"}},
    };
    // Every case starts from a fresh copy of the good proof, so one change cannot be the cause of
    // another case's refusal.
    for (const Case& c : cases) {
        nlohmann::json p = good;
        c.change(p);
        const fs::path file = dir_ / "tampered.json";
        // The temporary stream closes at the end of this statement, which puts the whole file on
        // disk before the verifier opens it.
        std::ofstream(file) << p.dump();
        const auto v = Verify(file, c.extra);
        EXPECT_EQ(v.exitCode, 1) << c.what << ": " << v.line.dump();
        EXPECT_EQ(v.line["ok"], false) << c.what;
        const std::string reason = v.line.value("reason", "");
        if (*c.reason) {
            EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.what << ": " << reason;
        } else {
            // Moved touches play a different round, and how it ends cannot be told beforehand: it
            // may finish with another score or not finish within the recorded frames. Either
            // reason is accepted.
            EXPECT_TRUE(reason.rfind("score differs", 0) == 0 ||
                        reason.rfind("no game over", 0) == 0)
                << c.what << ": " << reason << " (claimed " << score << ")";
        }
    }
}

TEST_F(Proofs, ABuildIdIsPrintedAndProofsCarryIt) {
    const auto r = Subprocess::Run({PADDLEDUNK_BINARY, "--build-id"}, kEnv, dir_);
    ASSERT_EQ(r.exitCode, 0);
    // 64 characters of id and one more after them, which the comparison below leaves out.
    ASSERT_EQ(r.out.size(), 65u) << r.out;
    EXPECT_EQ(Read(WholeGameProofs().front())["build"], r.out.substr(0, 64));
}

// The C libraries' sine and cosine differ in the last bit for about one float in a hundred
// (glibc against Emscripten's; bench/web/proof-determinism.mjs measures the rounds), and Box2D
// takes them of every body's angle. That the browser's rounds replay natively rests on this:
// every body that turns is a circle about its own centre, whose angle enters no contact. A
// turning box or polygon, or a collider on a child of a moving body, would need the same sine
// and cosine compiled into both builds first.
TEST(ProofScenes, OnlyCentredCirclesTurn) {
    std::vector<std::string> problems;
    // Held in a std::function so that the lambda can call itself for the children. The flag
    // insideMoving is true once any ancestor has a body that turns.
    std::function<void(const nlohmann::json&, const std::string&, bool)> walk =
        [&](const nlohmann::json& o, const std::string& where, bool insideMoving) {
            const std::string path = where + "/" + o.value("name", o.value("template", "?"));
            // An object without components gives a null value here, on which contains() is false,
            // so it passes through with no body and no colliders.
            const auto& parts = o.contains("components") ? o["components"] : nlohmann::json();
            bool turns = false;
            if (parts.contains("Body")) {
                const auto& body = parts["Body"];
                // Missing fields count as dynamic and free to rotate, so a body with an empty
                // description is held to the rule.
                turns = body.value("type", "dynamic") == "dynamic" &&
                        !body.value("fixedRotation", false);
            }
            for (const char* kind : {"BoxCollider", "PolygonCollider", "CircleCollider"}) {
                if (!parts.contains(kind)) continue;
                // Under a turning body even a circle is reported, because its centre is then
                // carried round by the parent's angle.
                if (insideMoving)
                    problems.push_back(path + ": a collider on a child of a body that turns");
                if (turns && std::string(kind) != "CircleCollider") {
                    problems.push_back(path + ": a " + kind + " on a body that turns");
                }
            }
            for (const auto& child : o.value("children", nlohmann::json::array())) {
                // The flag is handed down and never cleared: with a turning body at the top, a
                // collider two levels below it is still reported.
                walk(child, path, insideMoving || turns);
            }
        };
    const fs::path scenes = fs::path(PADDLEDUNK_TEST_ASSETS) / "scenes";
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(scenes)) {
        if (e.path().extension() != ".json") continue;
        ++files;
        std::ifstream in(e.path());
        const auto j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << e.path();
        // A file with an "objects" list is walked object by object; any other file is taken as a
        // single object with its children.
        if (j.contains("objects")) {
            for (const auto& o : j["objects"]) walk(o, e.path().filename().string(), false);
        } else {
            walk(j, e.path().filename().string(), false);
        }
    }
    // Without this an empty or wrong folder would pass, having no problems to report.
    EXPECT_GT(files, 5u);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

// The codec keeps every float exactly, runs of equal frames included.
TEST(ProofCodec, EncodedProofDecodesToTheSameRound) {
    Proof p;
    p.build = "b1";
    p.scene = "GamePlay";
    // The largest 32-bit unsigned value, which would come back changed if it went through a signed
    // int or a float.
    p.seed = 4294967295u;
    p.screenWidth = 720;
    p.screenHeight = 1280;
    p.fixedStep = 0.0333333f;
    p.gravity = {0, -7.5f};
    p.stepCarry = 0.01666666753590107;
    // Three equal frames make a run, followed by a zero, a value with many digits and a very small
    // one. The list held has one entry for each of these six.
    p.frames = {1.f / 60.f, 1.f / 60.f, 1.f / 60.f, 0.f, 0.0171234567f, 1e-7f};
    p.held = {false, false, false, true, false, false};
    // Two touches share frame 0, so the order within a frame has to survive as well as the frame
    // numbers.
    p.touches = {{0, Proof::Touch::Kind::Press, {540.123456f, 1600.5f}, true},
                 {0, Proof::Touch::Kind::Release, {}, false},
                 {3, Proof::Touch::Kind::Press, {1.f / 3.f, 2.f / 3.f}, false},
                 {4, Proof::Touch::Kind::Move, {1e-30f, 99999.99f}, false}};
    p.heldAtStart = Proof::Touch{0, Proof::Touch::Kind::Press, {7.25f, 9.5f}, true};
    p.score = 12;
    std::string error;
    const auto back = DecodeProof(EncodeProof(p), 100, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->seed, p.seed);
    EXPECT_EQ(back->frames, p.frames);
    EXPECT_EQ(back->held, p.held);
    ASSERT_EQ(back->touches.size(), p.touches.size());
    for (size_t i = 0; i < p.touches.size(); ++i) {
        EXPECT_EQ(back->touches[i].frame, p.touches[i].frame);
        EXPECT_EQ(back->touches[i].kind, p.touches[i].kind);
        EXPECT_EQ(back->touches[i].onUi, p.touches[i].onUi);
        // A release has no position of its own to keep, so only the other kinds are compared by
        // position.
        if (p.touches[i].kind != Proof::Touch::Kind::Release) {
            EXPECT_EQ(back->touches[i].position, p.touches[i].position);
        }
    }
    ASSERT_TRUE(back->heldAtStart);
    EXPECT_EQ(back->heldAtStart->position, p.heldAtStart->position);
    EXPECT_EQ(back->stepCarry, p.stepCarry);
    // The same proof passes with a bound of 100 frames above and is refused with 5, so the bound
    // alone makes the difference.
    EXPECT_FALSE(DecodeProof(EncodeProof(p), 5, error)) << "six frames, five allowed";
    EXPECT_NE(error.find("more than 5 frames"), std::string::npos) << error;
}

}  // namespace
}  // namespace pd
