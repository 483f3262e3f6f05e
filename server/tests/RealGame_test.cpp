// The service with the real game as its verifier: rounds the built-in player played are
// accepted, the same rounds tampered with are refused by the replay itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/Harness.h"

namespace scores::test {
namespace {

json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

// Proofs of the rounds an autoplayed match ends, best first.
std::vector<json> PlayRounds(const fs::path& dir, int seconds) {
    const fs::path proofs = dir / "proofs";
    fs::create_directories(proofs);
    const std::string command = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") +
                                PADDLEDUNK_GAME_BINARY +
                                " --headless --autoplay --scene GamePlay --seed 5 --seconds " +
                                std::to_string(seconds) + " --proofs-dir " + proofs.string() +
                                " --data-dir " + (dir / "game").string() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<json> out;
    for (const auto& f : fs::directory_iterator(proofs)) out.push_back(ReadJson(f.path()));
    std::sort(out.begin(), out.end(),
              [](const json& a, const json& b) { return a["score"] > b["score"]; });
    return out;
}

bool GameVerifies() {
    const std::string command = std::string(PADDLEDUNK_GAME_BINARY) + " --build-id >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

Answer Submit(const Service& s, const std::string& token, const json& proof) {
    return s.Send({"POST", "/v1/boards/B/scores", json{{"proof", proof}}, token});
}

TEST(RealGame, AutoplayedRoundsAreProvenAndTamperedOnesRefused) {
    if (!GameVerifies()) GTEST_SKIP() << "this build of the game cannot verify proofs yet";
    TempDir dir;
    const std::vector<json> rounds = PlayRounds(dir.Path(), 600);
    ASSERT_GE(rounds.size(), 2u);
    const std::string id = RegisterBuild(dir.Path(), PADDLEDUNK_GAME_BINARY);
    EXPECT_EQ(rounds[0]["build"], id);
    Service service(dir.Path());
    const std::string token = service.NewAccount();

    json raised = rounds[0];
    raised["score"] = raised["score"].get<int>() + 1;
    const Answer r = Submit(service, token, raised);
    EXPECT_EQ(r.status, 422) << r.body;

    // One input changed: the match's own random stream from the next seed. (One touch moved
    // is no sure change: the built-in player's next move puts the paddle back.)
    json reseeded = rounds[0];
    reseeded["seed"] = reseeded["seed"].get<int64_t>() + 1;
    const Answer m = Submit(service, token, reseeded);
    EXPECT_EQ(m.status, 422) << m.body;

    const Answer ok = Submit(service, token, rounds[0]);
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(ok.body["stored"], true);
    EXPECT_EQ(ok.body["best"], rounds[0]["score"]);
    // A lower round of the same player changes nothing; on another account it is proven.
    EXPECT_EQ(Submit(service, token, rounds[1]).body["stored"], false);
    const std::string second = service.NewAccount();
    EXPECT_EQ(Submit(service, second, rounds[1]).body["stored"], true);
    const Answer top = service.Send({"GET", "/v1/boards/B/top"});
    ASSERT_EQ(top.body["entries"].size(), 2u);
    EXPECT_EQ(top.body["entries"][0]["score"], rounds[0]["score"]);
}

TEST(RealGame, ARoundLongerThanTheGameTimeBoundIsRefused) {
    if (!GameVerifies()) GTEST_SKIP() << "this build of the game cannot verify proofs yet";
    TempDir dir;
    const std::vector<json> rounds = PlayRounds(dir.Path(), 300);
    ASSERT_FALSE(rounds.empty());
    RegisterBuild(dir.Path(), PADDLEDUNK_GAME_BINARY);
    // A body of any length within reach: the bound refused here is the replay's game time.
    Service service(dir.Path(),
                    {"--max-game-seconds", "5", "--proof-bytes-per-game-second", "1000000"});
    const Answer a = Submit(service, service.NewAccount(), rounds[0]);
    EXPECT_EQ(a.status, 422) << a.body;
    EXPECT_FALSE(a.body.value("reason", "").empty());
}

}  // namespace
}  // namespace scores::test
