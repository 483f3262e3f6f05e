/*
 * Judges a recorded round by playing it again. VerifyProof makes the cheap checks first (file
 * size, decoding, build, scene, length) and stops at the first that fails. Only then does Replay
 * build an engine, bring it to the match, feed it the recorded touches and frame lengths, and
 * compare the game over its own recorder saw with the proof's claim. Each outcome travels as a
 * Verdict to Print, whose return value becomes VerifyProof's.
 */
#include "platform/app/ProofReplay.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/app/App.h"
#include "platform/app/ProofRecorder.h"
#include "platform/app/Runtime.h"
#include "platform/core/FileIo.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/UiSystem.h"

namespace pd {

namespace {

// Starts out as a refusal: code 1 stands for any path that sets just a reason, 2 is set where the
// replay cannot run here, and 0 only together with ok.
struct Verdict {
    bool ok = false;
    int64_t score = 0;
    std::string reason;
    double gameSeconds = 0;
    int code = 1;
};

int Print(const Verdict& v) {
    const nlohmann::json line = {
        {"ok", v.ok}, {"score", v.score}, {"reason", v.reason}, {"gameSeconds", v.gameSeconds}};
    // The reason can quote text from the proof, such as its build; broken UTF-8 there is replaced,
    // where the default handler would throw. Indent -1 keeps the object on one line.
    std::printf("%s\n",
                line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    std::fflush(stdout);
    return v.code;
}

// A data folder for the replay alone, gone afterwards: nothing of the player's is read.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "paddledunk-verify-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place. On failure path_ stays empty,
        // which Replay tests before it builds anything.
        if (!ec && ::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

Verdict Replay(const GameInfo& game, const Proof& proof, const std::string& logFile) {
    Verdict v;
    v.score = proof.score;
    // Declared before the engine, so it is destroyed after it: the folder outlives whatever the
    // engine still does with its data on the way down.
    ScratchFolder scratch;
    if (scratch.Path().empty()) {
        v.reason = "cannot replay here: no temporary folder";
        v.code = 2;
        return v;
    }
    EngineConfig config;
    config.assetDir = FindAssetDir();
    config.dataDir = scratch.Path();
    config.headless = true;
    config.offline = true;
    config.scene = proof.scene;
    config.buildId = game.buildId;
    config.screenWidth = proof.screenWidth;
    config.screenHeight = proof.screenHeight;
    auto engine = std::make_unique<Runtime>(config);
    Log& log = engine->GetLog();
    log.SetEcho(false);
    log.SetKeep(false);
    if (!logFile.empty()) {
        std::string error;
        log.OpenFile(logFile, scratch.Path(), error);
    }
    if (game.setUp) game.setUp(*engine);
    engine->SetDriver(nullptr);  // nobody plays but the proof
    engine->Init();
    const ProofRules& rules = game.proofs;
    // Returns v as it stands, so a path that needs code 2 must set it before calling this.
    auto refuse = [&](std::string why) {
        v.reason = std::move(why);
        return v;
    };
    // Compared exactly, with no tolerance: a slightly different step or gravity would let the
    // replayed round drift away from the recorded one.
    if (proof.fixedStep != engine->Time().fixedDeltaTime ||
        !(proof.gravity == engine->Physics().Gravity())) {
        return refuse("wrong physics: the proof's step or gravity is not this build's");
    }
    if (rules.wear) {
        const std::string why = rules.wear(*engine, proof.conditions);
        if (!why.empty()) return refuse("bad proof: " + why);
    }
    const std::string first = engine->Settings().value("firstScene", game.firstScene);
    if (!engine->GetScene().LoadScene(first)) {
        v.code = 2;
        return refuse("cannot replay here: the boot scene does not load");
    }
    engine->GetScene().EndOfFrame();
    // Comes after the boot scene's load has been carried out by EndOfFrame, so that the seed is
    // left for the scene loaded next, the match.
    engine->SeedNextScene(proof.seed);
    ProofRecorder recorder(rules, game.buildId);
    engine->SetProofRecorder(&recorder);
    engine->SetReplaying(true);
    // The boot goes to the match within a few frames; their time is no part of the round.
    for (int i = 0; i < 10 && !recorder.Recording(); ++i) engine->Frame(1.f / 60.f);
    if (!recorder.Recording()) {
        v.code = 2;
        return refuse("cannot replay here: the match scene did not start");
    }
    // Replaces the remainder the boot frames left in the physics clock, so fixed steps fall in the
    // same frames as they did in the recording. It must follow the boot loop.
    engine->SetStepCarry(proof.stepCarry);
    Input& input = engine->GetInput();
    if (proof.heldAtStart) {
        // EndFrame clears the press's one-frame edge: the first replayed frame finds a finger
        // already down, not a new touch. Ownership is set by hand because a replaying Frame skips
        // the UI's touch routing.
        input.Press(proof.heldAtStart->position);
        input.EndFrame();
        engine->Ui().SetTouchOwned(proof.heldAtStart->onUi);
    }
    size_t next = 0;
    using Kind = Proof::Touch::Kind;
    for (size_t f = 0; f < proof.frames.size(); ++f) {
        // The cursor only moves forward, so touches must be ordered by frame. With touches at
        // frames 0, 0 and 3, frame 0 feeds two, frames 1 and 2 none, and frame 3 the last.
        for (; next < proof.touches.size() && proof.touches[next].frame == f; ++next) {
            const Proof::Touch& t = proof.touches[next];
            if (t.kind == Kind::Press) {
                input.Press(t.position);
                engine->Ui().SetTouchOwned(t.onUi);
            } else if (t.kind == Kind::Move) {
                input.Move(t.position);
            } else {
                input.Release();
            }
        }
        engine->ReplayFrame(proof.frames[f], proof.Held(f));
        v.gameSeconds += proof.frames[f];
        if (!recorder.Recording()) return refuse("no game over: the replay left the match");
    }
    const auto& over = recorder.LastGameOver();
    // The round must end exactly with the proof: a game over after 300 frames does not match a
    // proof of 320.
    if (!over || over->frames != proof.frames.size()) {
        return refuse("no game over: the replay's round was not lost in the proof's last frame");
    }
    // Set before the comparison, so a refusal for a differing score reports what the replay
    // reached, not the claim.
    v.score = over->score;
    if (over->score != proof.score) {
        return refuse("score differs: the replay ended with " + std::to_string(over->score) +
                      ", the proof claims " + std::to_string(proof.score));
    }
    v.ok = true;
    v.code = 0;
    return v;
}

}  // namespace

int VerifyProof(const GameInfo& game, const std::string& file, double maxGameSeconds,
                const std::string& logFile) {
    Verdict v;
    const uint64_t maxFrames = Proof::MaxFrames(maxGameSeconds);
    // Every frame of a proof takes a few bytes at least, and none needs more than about 70.
    const size_t maxBytes = static_cast<size_t>(maxFrames) * 72 + (1u << 20);
    const FileRead read = ReadRegularFile(file, maxBytes);
    if (read.status == FileRead::Status::TooLarge) {
        v.reason = "past the bounds: the file is larger than a proof of " +
                   std::to_string(static_cast<int64_t>(maxGameSeconds)) + " s can be";
        return Print(v);
    }
    if (read.status != FileRead::Status::Ok) {
        v.reason = "bad proof: cannot read " + EscapeForLog(file) +
                   (read.status == FileRead::Status::Missing ? ": there is no such file"
                                                             : ": " + read.error);
        return Print(v);
    }
    std::string error;
    const auto proof = DecodeProof(read.bytes, maxFrames, error);
    if (!proof) {
        // rfind from position 0 tests for a prefix. The wording of DecodeProof's error picks the
        // category, so the two must change together.
        v.reason =
            (error.rfind("it has more than", 0) == 0 ? "past the bounds: " : "bad proof: ") + error;
        return Print(v);
    }
    v.score = proof->score;
    if (proof->build != game.buildId) {
        v.reason = "wrong build: the proof was made by build " + proof->build + ", this is " +
                   game.buildId;
        return Print(v);
    }
    if (proof->scene != game.proofs.scene) {
        v.reason = "bad proof: its scene is not the match";
        return Print(v);
    }
    // Frame count alone does not bound the time, since frames differ in length; the sum is checked
    // before any replay is paid for.
    v.gameSeconds = proof->GameSeconds();
    if (v.gameSeconds > maxGameSeconds) {
        v.reason = "past the bounds: " + std::to_string(v.gameSeconds) +
                   " s of game time, more than " + std::to_string(maxGameSeconds);
        return Print(v);
    }
    return Print(Replay(game, *proof, logFile));
}

}  // namespace pd
