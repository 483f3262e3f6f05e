// The service as a client sees it: the real program on 127.0.0.1, on SQLite and on a
// PostgreSQL of the test's own, with the fake game doing the replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "support/Harness.h"

namespace scores::test {
namespace {

// Each TEST_P on this fixture runs once per store name. The parameter decides which database the
// service is given, while the requests and expectations stay the same, so both stores are held to
// one behaviour.
class Backend : public ::testing::TestWithParam<std::string> {
protected:
    // For postgres a new database is made on every call and passed as --db after the caller's own
    // options; for sqlite no --db is given. It returns null when there is no PostgreSQL, and the
    // tests use the result unchecked because SetUp has skipped them by then.
    std::unique_ptr<Service> Start(std::vector<std::string> args = {}) {
        if (GetParam() == "postgres") {
            const std::string db = NewPostgresDatabase();
            if (db.empty()) return nullptr;
            args.insert(args.end(), {"--db", db});
        }
        return std::make_unique<Service>(dir_.Path(), args);
    }
    // A skip raised here keeps the test body from running at all. The first postgres case is also
    // what starts the shared server.
    void SetUp() override {
        if (GetParam() == "postgres" && SharedPostgres().Address().empty()) {
            GTEST_SKIP() << SharedPostgres().Missing();
        }
    }
    // A member outlives the service held in the test body, so the process has been stopped before
    // its folder is deleted.
    TempDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Stores, Backend, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// Wraps the proof in the body the scores route takes and returns the answer unchecked, so a caller
// can expect a refusal as easily as a success. Board B is the one the harness sets up for every
// service.
Answer Submit(const Service& s, const std::string& token, const json& proof,
              const std::string& board = "B") {
    return s.Send({"POST", "/v1/boards/" + board + "/scores", json{{"proof", proof}}, token});
}

TEST_P(Backend, AccountsGetATokenAndAGeneratedNameAndRenamesFollowTheRules) {
    auto service = Start();
    const Answer made = service->Send({"POST", "/v1/accounts", json::object()});
    ASSERT_EQ(made.status, 201) << made.body;
    const std::string token = made.body["token"];
    EXPECT_EQ(token.size(), 64u);
    EXPECT_TRUE(std::all_of(token.begin(), token.end(), isxdigit));
    const std::string generated = made.body["name"];
    // A search with rfind from position 0 can match only at the very start, so 0 means the name
    // has this prefix.
    EXPECT_EQ(generated.rfind("Player ", 0), 0u) << generated;
    EXPECT_NE(service->NewAccount(), token);

    EXPECT_EQ(service->Send({"GET", "/v1/accounts/me", {}, token}).body["name"], generated);
    // Send leaves out the Authorization header for an empty token, so these are three different
    // failures: no header, a well-formed token that belongs to nobody, and one of the wrong form.
    for (const std::string& bad : {std::string(), std::string(64, 'f'), std::string("not-hex")}) {
        EXPECT_EQ(service->Send({"GET", "/v1/accounts/me", {}, bad}).status, 401) << bad;
    }

    struct Case {
        std::string name;
        std::string reason;  // a part of the refusal; empty when the name is good
    };
    // Two and 21 characters lie one step outside either end of the allowed length. The order
    // matters little for the refusals, but each accepted name becomes the one that later cases
    // must find unchanged.
    const Case cases[] = {
        {"Bo", "3 to 20 characters"},
        {std::string(21, 'a'), "3 to 20 characters"},
        {" Bob", "begin or end with a space"},
        {"Bo  b", "two spaces"},
        {"Bob\n", "only letters"},
        {"Bob\x01x", "only letters"},
        {"<script>", "only letters"},
        {"Bob\xff", "not JSON"},     // JSON cannot carry bytes that are not UTF-8
        {"\xc0\xafxx", "not JSON"},  // an overlong slash
        {"...", "at least one letter"},
        {"Zoë O'Neil", ""},
        {"Игрок_7", ""},
        {"ひかり", ""},
        {"Player 4821", ""},
    };
    // The last accepted name. It is read back after every case, so a refusal that still wrote
    // something would show.
    std::string current = generated;
    for (const Case& c : cases) {
        Call call{"PUT", "/v1/accounts/me/name", std::nullopt, token};
        if (c.reason == "not JSON") {
            // The body is put together by hand because dump() throws on a string that is not valid
            // UTF-8, and the bytes would never leave the test.
            call.rawBody = "{\"name\": \"" + c.name + "\"}";
        } else {
            call.body = json{{"name", c.name}};
        }
        const Answer a = service->Send(call);
        if (c.reason.empty()) {
            EXPECT_EQ(a.status, 200) << c.name << " " << a.body;
            current = c.name;
        } else {
            EXPECT_EQ(a.status, 400) << c.name;
            // For the raw bodies only the status is checked; their reason text in the table just
            // selects this way of sending.
            if (call.rawBody.empty()) {
                EXPECT_NE(a.body.value("reason", "").find(c.reason), std::string::npos)
                    << c.name << " " << a.body;
            }
        }
        EXPECT_EQ(service->Send({"GET", "/v1/accounts/me", {}, token}).body["name"], current);
    }
    EXPECT_EQ(service->Send({"PUT", "/v1/accounts/me/name", json{{"nom", "Bob"}}, token}).status,
              400);
    EXPECT_EQ(service->Send({"PUT", "/v1/accounts/me/name", json{{"name", "Bob"}}}).status, 401);

    // The token never reaches the log, not even in part.
    service->Stop();
    // The first 16 of the 64 characters find a whole token as well as its beginning. Stop has
    // waited for the process to end, so nothing is still to be written.
    EXPECT_EQ(service->Log().find(token.substr(0, 16)), std::string::npos);
}

TEST_P(Backend, OnlyAProofTheReplayReproducesIsStored) {
    auto service = Start();
    const std::string token = service->NewAccount();
    // By FakeScore this is 7 * 31 = 217, plus 1 * 250 for the first frame, plus 3 * (1500 - 750) =
    // 2250 for the third: 2717, which is 723 modulo 997.
    const json good = FakeProof(7, {{0.25}, {}, {1.5, -0.75}});

    json raised = good;
    raised["score"] = good["score"].get<int>() + 1;
    EXPECT_EQ(Submit(*service, token, raised).status, 422);
    json changed = good;
    // The third frame now adds 3 * (1500 - 751) = 2247, so a replay gives 720 while the proof
    // still claims 723.
    changed["frames"][2]["touches"][1] = -0.751;  // one touch moved by a thousandth
    const Answer a = Submit(*service, token, changed);
    EXPECT_EQ(a.status, 422);
    EXPECT_NE(a.body["reason"].get<std::string>().find("not the claimed"), std::string::npos);
    json otherBuild = good;
    otherBuild["build"] = "fake-0";
    const Answer b = Submit(*service, token, otherBuild);
    EXPECT_EQ(b.status, 422);
    EXPECT_NE(b.body["reason"].get<std::string>().find("build \"fake-0\" is not one"),
              std::string::npos)
        << b.body;
    // No standing on the board after three refusals: none of them left a row behind.
    EXPECT_EQ(service->Send({"GET", "/v1/boards/B/me", {}, token}).status, 404);

    const Answer ok = Submit(*service, token, good);
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(ok.body["stored"], true);
    EXPECT_EQ(ok.body["best"], good["score"]);
    EXPECT_EQ(ok.body["rank"], 1);
    // The same proof again is no new best; on another account it is refused.
    EXPECT_EQ(Submit(*service, token, good).body["stored"], false);
    EXPECT_EQ(Submit(*service, service->NewAccount(), good).status, 409);

    // Malformed submissions: a clear error, and the board as it was.
    const std::vector<std::pair<std::string, json>> malformed = {
        {"not json", json()},
        {"no proof", json{{"score", 5}}},
        {"no build", json{{"proof", {{"seed", 1}, {"score", 3}}}}},
        {"no seed", json{{"proof", {{"build", "fake-1"}, {"score", 3}}}}},
        {"negative score", json{{"proof", {{"build", "fake-1"}, {"seed", 1}, {"score", -1}}}}},
        {"score out of range",
         json{{"proof", {{"build", "fake-1"}, {"seed", 1}, {"score", 1LL << 40}}}}},
        {"two scores", json{{"score", 900}, {"proof", FakeProofFor(3, 800)}}},
    };
    for (const auto& [what, body] : malformed) {
        Call call{"POST", "/v1/boards/B/scores", body, token};
        if (body.is_null()) call.rawBody = "{proof:";
        const Answer m = service->Send(call);
        EXPECT_EQ(m.status, 400) << what << " " << m.body;
        EXPECT_TRUE(m.body.contains("error")) << what;
    }
    EXPECT_EQ(Submit(*service, token, good, "nope").status, 404);
    const Answer top = service->Send({"GET", "/v1/boards/B/top"});
    // One entry with the first score: neither the repeat, nor the other account, nor the malformed
    // bodies added or changed anything.
    ASSERT_EQ(top.body["entries"].size(), 1u);
    EXPECT_EQ(top.body["entries"][0]["score"], good["score"]);
}

// Many accounts, some improving their score: the board, every rank and its neighbours match a
// model of the board built here.
TEST_P(Backend, RanksAndNeighboursAfterManySubmissions) {
    // The test makes 60 accounts, 60 renames and 180 submissions from one address, so rates of 0
    // have to let all of them through.
    auto service =
        Start({"--writes-per-hour", "0", "--accounts-per-hour", "0", "--requests-per-minute", "0"});
    std::mt19937 random(28);
    struct Player {
        std::string token, name;
        // Below every score drawn, so a player's first proof counts as an improvement even when it
        // scores 0.
        long long score = -1;
        int order = 0;  // when the standing score was proven
    };
    std::vector<Player> players(60);
    int proofs = 0, seed = 1000;
    for (size_t i = 0; i < players.size(); ++i) {
        players[i].token = service->NewAccount();
        players[i].name = "Pl" + std::to_string(i);
        service->Send(
            {"PUT", "/v1/accounts/me/name", json{{"name", players[i].name}}, players[i].token});
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& p : players) {
            // Only 26 values for 60 players, so ties are certain and the order among equals is
            // really tested.
            const long long score = std::uniform_int_distribution<int>(0, 25)(random);
            // A new seed each time makes a new proof. A repeated one would be refused with 409 if
            // another account had sent it.
            const Answer a = Submit(*service, p.token, FakeProofFor(++seed, score));
            ASSERT_EQ(a.status, 200) << a.body;
            // Strictly greater: an equal score is not stored, and the player keeps the place
            // earned by the earlier proof.
            if (score > p.score) {
                EXPECT_EQ(a.body["stored"], true);
                p.score = score;
                p.order = ++proofs;
            } else {
                EXPECT_EQ(a.body["stored"], false);
            }
        }
    }
    // The pointers stay valid because players is not resized after this.
    std::vector<Player*> model;
    for (auto& p : players) model.push_back(&p);
    // Higher scores first, and among equals the one proven first. The order numbers of standing
    // scores are all different, so the sort has just one possible result.
    std::sort(model.begin(), model.end(), [](const Player* a, const Player* b) {
        return a->score != b->score ? a->score > b->score : a->order < b->order;
    });
    // Equal scores share a rank and the next lower score skips ahead: 25, 25, 24 rank 1, 1, 3.
    auto rankOf = [&](long long score) {
        return 1 + std::count_if(model.begin(), model.end(),
                                 [&](const Player* p) { return p->score > score; });
    };

    // The request carries the fourth player's token, so only that entry may be marked as "you".
    const Answer top = service->Send({"GET", "/v1/boards/B/top?n=10", {}, model[3]->token});
    ASSERT_EQ(top.body["entries"].size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const json& e = top.body["entries"][i];
        EXPECT_EQ(e["name"], model[i]->name) << i;
        EXPECT_EQ(e["score"], model[i]->score) << i;
        EXPECT_EQ(e["rank"], rankOf(model[i]->score)) << i;
        EXPECT_EQ(e.value("you", false), i == 3) << i;
    }
    // The first and last two places are where fewer than two neighbours exist on one side; place
    // 30 has both sides full.
    for (size_t at : {size_t{0}, size_t{1}, size_t{30}, model.size() - 2, model.size() - 1}) {
        const Answer me =
            service->Send({"GET", "/v1/boards/B/me?neighbours=2", {}, model[at]->token});
        ASSERT_EQ(me.status, 200) << me.body;
        EXPECT_EQ(me.body["rank"], rankOf(model[at]->score)) << at;
        EXPECT_EQ(me.body["total"], static_cast<int>(model.size()));
        std::vector<std::string> above, below, wantAbove, wantBelow;
        for (const auto& e : me.body["above"]) above.push_back(e["name"]);
        for (const auto& e : me.body["below"]) below.push_back(e["name"]);
        // Neighbours are listed nearest first. At place 1 only model[0] is above; at place 59
        // nothing is below.
        for (size_t k = 1; k <= 2 && k <= at; ++k) wantAbove.push_back(model[at - k]->name);
        for (size_t k = 1; k <= 2 && at + k < model.size(); ++k) {
            wantBelow.push_back(model[at + k]->name);
        }
        EXPECT_EQ(above, wantAbove) << at;
        EXPECT_EQ(below, wantBelow) << at;
        for (const auto& e : me.body["above"]) EXPECT_EQ(e["rank"], rankOf(e["score"]));
    }
    for (const std::string bad : {"n=0", "n=101", "n=x", "n=-1"}) {
        EXPECT_EQ(service->Send({"GET", "/v1/boards/B/top?" + bad}).status, 400) << bad;
    }
}

// Clients at once, two of them on one account: every stored score counts once, each account
// ends on its best, and the board's counts agree with its rows.
TEST_P(Backend, ConcurrentSubmissionsLandWhole) {
    auto service =
        Start({"--writes-per-hour", "0", "--accounts-per-hour", "0", "--requests-per-minute", "0"});
    std::vector<std::string> tokens;
    for (int i = 0; i < 6; ++i) tokens.push_back(service->NewAccount());
    // Shared by all threads so that no two submissions are the same proof, whichever account they
    // are for.
    std::atomic<long long> seed{1};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&, c] {
            const std::string& token = tokens[c % 6];  // clients 6 and 7 share 0 and 1
            for (int k = 1; k <= 12; ++k) {
                // Account 1 gets 43 to 76 from client 1 and 44 to 77 from client 7. Each account's
                // scores stay inside its own band of 40, so no two accounts can tie, and the
                // highest, 236, is within the 0 to 996 a fake proof can have.
                const long long score = 40 * (c % 6) + 3 * k + c / 6;
                // The answer is not checked here: whether a score is stored depends on which
                // client of a shared account got there first. Only the final board is certain.
                Submit(*service, token, FakeProofFor(seed++, score));
                service->Send({"GET", "/v1/boards/B/me", {}, token});
            }
        });
    }
    for (auto& t : clients) t.join();
    const Answer top = service->Send({"GET", "/v1/boards/B/top?n=100"});
    ASSERT_EQ(top.body["entries"].size(), 6u) << top.body;
    for (int i = 0; i < 6; ++i) {
        const Answer me = service->Send({"GET", "/v1/boards/B/me", {}, tokens[i]});
        // The best is reached at k = 12, which adds 36; accounts 0 and 1 get one more from their
        // second client. Higher accounts score more, so account 5 ranks first.
        EXPECT_EQ(me.body["score"], 40 * i + 36 + (i < 2 ? 1 : 0)) << i;
        EXPECT_EQ(me.body["rank"], 6 - i) << i;
        EXPECT_EQ(me.body["total"], 6);
    }
}

// The replay's bounds, and the request size that follows from them.
TEST(ServiceBounds, ReplaysPastTheirBoundsAreCutOffAndLargeBodiesRefused) {
    TempDir dir;
    // Small bounds let the test pass each of them quickly: one second of real time, ten seconds of
    // game time, and 100 bytes of proof for each of those ten.
    Service service(dir.Path(), {"--replay-wall-seconds", "1", "--max-game-seconds", "10",
                                 "--proof-bytes-per-game-second", "100"});
    const std::string token = service.NewAccount();

    json hang = FakeProofFor(1, 50);
    // FakeScore does not read this key, so the claimed score stays right and the time bound is the
    // only cause for refusal.
    hang["hang"] = true;
    const auto t0 = std::chrono::steady_clock::now();
    const Answer cut = Submit(service, token, hang);
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(cut.status, 422);
    EXPECT_NE(cut.body["reason"].get<std::string>().find("wall-time bound of 1 s"),
              std::string::npos)
        << cut.body;
    EXPECT_LT(took, 10.0);  // a bound, not a speed figure: the replay was not left to run

    json longRound = FakeProof(2, std::vector<std::vector<double>>(30, {0.5}), 0.5);  // 15 s
    const Answer tooLong = Submit(service, token, longRound);
    EXPECT_EQ(tooLong.status, 422);
    EXPECT_NE(tooLong.body["reason"].get<std::string>().find("past"), std::string::npos);

    // 64 KiB + 10 s x 100 bytes may come in a submission; 4 KiB anywhere else.
    json big = FakeProofFor(3, 5);
    big["padding"] = std::string(70000, 'x');
    EXPECT_EQ(Submit(service, token, big).status, 413);
    big["padding"] = std::string(60000, 'x');
    EXPECT_EQ(Submit(service, token, big).status, 200);
    // A name this long breaks the name rule too, but 413 and not 400 shows that the size is
    // refused first.
    EXPECT_EQ(
        service.Send({"PUT", "/v1/accounts/me/name", json{{"name", std::string(5000, 'a')}}, token})
            .status,
        413);
    EXPECT_EQ(service.Send({"GET", "/v1/boards/B/me", {}, token}).body["score"], 5);
}

TEST(ServiceLimits, RateLimitsPerAddressAndAccountTrustForwardedAddressesOnlyFromTheProxy) {
    TempDir plain, proxied;
    {
        Service service(plain.Path(), {"--account-burst", "3", "--write-burst", "2"});
        // NewAccount throws on any status but 201, so this also shows that the burst lets three
        // through.
        for (int i = 0; i < 3; ++i) service.NewAccount();
        // A forged X-Forwarded-For from a client that is no proxy changes nothing.
        const Answer refused = service.Send(
            {"POST", "/v1/accounts", json::object(), "", {{"X-Forwarded-For", "10.0.0.9"}}});
        EXPECT_EQ(refused.status, 429);
        EXPECT_FALSE(refused.retryAfter.empty());
    }
    {
        Service service(proxied.Path(),
                        {"--account-burst", "2", "--write-burst", "2", "--trusted-proxy",
                         "127.0.0.1", "--request-burst", "40", "--requests-per-minute", "1"});
        auto from = [&](const std::string& forwarded) {
            return service
                .Send(
                    {"POST", "/v1/accounts", json::object(), "", {{"X-Forwarded-For", forwarded}}})
                .status;
        };
        EXPECT_EQ(from("203.0.113.5"), 201);
        EXPECT_EQ(from("203.0.113.5"), 201);
        EXPECT_EQ(from("203.0.113.5"), 429);
        // What the client wrote left of the proxy's entry is not believed.
        EXPECT_EQ(from("198.51.100.1, 203.0.113.5"), 429);
        EXPECT_EQ(from("203.0.113.6"), 201);

        // Writes per account: the third within the burst is refused, whatever the address.
        const std::string token = service
                                      .Send({"POST",
                                             "/v1/accounts",
                                             json::object(),
                                             "",
                                             {{"X-Forwarded-For", "192.0.2.1"}}})
                                      .body["token"];
        // A different address for each rename leaves the account's own burst of two as the only
        // one being used up.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(service
                          .Send({"PUT",
                                 "/v1/accounts/me/name",
                                 json{{"name", "Ann"}},
                                 token,
                                 {{"X-Forwarded-For", "192.0.2." + std::to_string(10 + i)}}})
                          .status,
                      200);
        }
        // The proof is good, so 429 can only come from a limit: submissions draw on the same burst
        // as renames.
        EXPECT_EQ(Submit(service, token, FakeProofFor(1, 3)).status, 429);

        // All requests per address: the burst, then refusals.
        int refused = 0;
        // An address not used before starts with its full burst of 40, so 60 requests give 20
        // refusals. The exact count holds as long as the loop ends before the refill of one a
        // minute adds another.
        for (int i = 0; i < 60; ++i) {
            refused +=
                service
                    .Send({"GET", "/v1/boards/B/top", {}, "", {{"X-Forwarded-For", "192.0.2.200"}}})
                    .status == 429;
        }
        EXPECT_EQ(refused, 20);
    }
}

TEST(ServiceLimits, CorsLetsInOnlyThePageOrigin) {
    TempDir dir;
    Service service(dir.Path(), {"--page-origin", "https://play.example"});
    const Answer mine =
        service.Send({"GET", "/v1/boards/B/top", {}, "", {{"Origin", "https://play.example"}}});
    EXPECT_EQ(mine.allowOrigin, "https://play.example");
    const Answer other =
        service.Send({"GET", "/v1/boards/B/top", {}, "", {{"Origin", "https://evil.example"}}});
    // A header that is absent reads as an empty string.
    EXPECT_EQ(other.allowOrigin, "");
    EXPECT_EQ(
        service.Send({"OPTIONS", "/v1/accounts", {}, "", {{"Origin", "https://play.example"}}})
            .status,
        204);
    EXPECT_EQ(
        service.Send({"OPTIONS", "/v1/accounts", {}, "", {{"Origin", "https://evil.example"}}})
            .status,
        403);
}

// Replays run in folders of their own: a data folder given relative to where the service was
// started still leads them to the build.
TEST(ServicePaths, ARelativeDataFolderStillFindsItsBuilds) {
    TempDir dir;
    // The third argument is the folder the process starts in, so the service is given just "data"
    // as its data folder. A 200 needs the replay to have found the build from there.
    Service service(dir.Path() / "data", {}, dir.Path());
    const Answer a = Submit(service, service.NewAccount(), FakeProofFor(4, 9));
    EXPECT_EQ(a.status, 200) << a.body;
}

TEST(ServiceLog, OutsideTextIsEscapedInTheLog) {
    TempDir dir;
    Service service(dir.Path());
    const std::string token = service.NewAccount();
    json proof = FakeProofFor(1, 2);
    // Holds a real line break, a backslash the client typed before x41, and an escape byte.
    proof["build"] = "evil\nforged line\\x41\x1b[31m";
    EXPECT_EQ(Submit(service, token, proof).status, 422);
    service.Stop();
    const std::string log = service.Log();
    // The typed backslash comes out doubled, so a client's own \x41 cannot be taken for an escape
    // that the log made.
    EXPECT_NE(log.find("\"evil\\nforged line\\\\x41\\x1b[31m\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\nforged line"), std::string::npos);
}

}  // namespace
}  // namespace scores::test
