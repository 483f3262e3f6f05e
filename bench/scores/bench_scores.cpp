// The scores service's figures, against the real program on loopback: top-10 and rank latency
// on a board of a million scores, a bounded load test, and how many proofs of a five-minute
// round one core verifies a second. Prints "name value" lines for bench/run.sh.
//
//   bench_scores [scores on the board, default 1000000] [load seconds, default 10]
#include <httplib.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "Replay.h"
#include "Store.h"
#include "Tokens.h"
#include "support/Harness.h"

using namespace scores;
using namespace scores::test;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Sorts its own copy, so the caller's samples stay in order, and takes the value at the nearest
// rank with no interpolation. Of 2000 samples, p = 0.5 gives index 1000 and p = 0.99 gives 0.99 *
// 1999 + 0.5 = 1979.51, so index 1979. The list must hold at least one value.
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// The token follows from the account number alone, so Latency can sign in as any account FillBoard
// made without a list of a million tokens being kept.
std::string BenchToken(long long i) {
    return Sha256Hex("bench-" + std::to_string(i));
}

// Ends the program on failure, so the steps after a call can rely on the statement having run.
void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "bench_scores: %s\n", error ? error : "?");
        std::exit(1);
    }
}

// A board of n accounts with scores of a long-tailed spread, as rounds make them: many low,
// few high. Written straight into the schema the service made, in one transaction. The proofs
// table is left empty: ranks and tops never read it.
void FillBoard(const fs::path& dataDir, long long n) {
    const std::string file = (dataDir / "scores.sqlite3").string();
    // Opening the store creates the file and its tables; it is closed again at once, before the
    // direct connection below starts writing.
    OpenStore("sqlite:" + file).reset();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // Must come before BEGIN, since SQLite does not change this setting inside a transaction.
    Exec(db, "PRAGMA synchronous=OFF");
    Exec(db, "BEGIN");
    sqlite3_stmt *account = nullptr, *score = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO accounts VALUES (?, ?, ?, 0)", -1, &account, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO scores VALUES ('B', ?, ?, ?)", -1, &score, nullptr);
    // A fixed seed gives the same board on every run, so figures from two runs can be compared.
    std::mt19937_64 random(28);
    // The rate is 1/20, so the mean score is about 20.
    std::exponential_distribution<double> spread(1.0 / 20.0);
    std::vector<long long> counts(1001, 0);
    for (long long i = 1; i <= n; ++i) {
        // The table gets the hash of the token, while Latency sends the token itself.
        const std::string hash = Sha256Hex(BenchToken(i));
        // Names run from Player 1000 to Player 9999 and repeat every 9000 accounts; the account
        // number is what tells the rows apart.
        const std::string name = "Player " + std::to_string(1000 + i % 9000);
        sqlite3_bind_int64(account, 1, i);
        sqlite3_bind_text(account, 2, hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(account, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(account);
        sqlite3_reset(account);
        // The fraction is dropped and the tail is cut at 1000: 19.9 becomes 19 and 1500.7 becomes
        // 1000.
        const long long s = std::min<long long>(1000, static_cast<long long>(spread(random)));
        ++counts[s];
        sqlite3_bind_int64(score, 1, i);
        sqlite3_bind_int64(score, 2, s);
        sqlite3_bind_int64(score, 3, i);
        sqlite3_step(score);
        sqlite3_reset(score);
    }
    sqlite3_finalize(account);
    sqlite3_finalize(score);
    // Counted from the finished rows in one pass, and inside the same transaction, so scores and
    // their counts are committed together.
    Exec(db, "INSERT INTO score_counts SELECT board, score, COUNT(*) FROM scores GROUP BY 1, 2");
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// One client sends one request at a time, so these are times without competing load. The
// connection is kept open, which keeps the cost of connecting out of all but the first sample.
void Latency(const Service& service, long long n) {
    httplib::Client client("127.0.0.1", service.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::mt19937_64 random(7);
    std::vector<double> top, rank;
    for (int i = 0; i < 2000; ++i) {
        const auto t0 = Clock::now();
        const auto r = client.Get("/v1/boards/B/top?n=10");
        top.push_back(Ms(Clock::now() - t0));
        if (!r || r->status != 200) std::fprintf(stderr, "bench_scores: top failed\n");
    }
    for (int i = 0; i < 2000; ++i) {
        // The remainder is 0 to n - 1, so adding 1 gives exactly the account numbers FillBoard
        // used.
        const long long who = 1 + static_cast<long long>(random() % n);
        // Built before the clock starts, because making the token costs a hash that is not the
        // service's work.
        const httplib::Headers auth = {{"Authorization", "Bearer " + BenchToken(who)}};
        const auto t0 = Clock::now();
        const auto r = client.Get("/v1/boards/B/me?neighbours=2", auth);
        rank.push_back(Ms(Clock::now() - t0));
        if (!r || r->status != 200) std::fprintf(stderr, "bench_scores: rank failed\n");
    }
    std::printf("top10_median_ms %.3f\ntop10_p99_ms %.3f\n", Percentile(top, 0.5),
                Percentile(top, 0.99));
    std::printf("rank_median_ms %.3f\nrank_p99_ms %.3f\n", Percentile(rank, 0.5),
                Percentile(rank, 0.99));
}

// A fixed number of clients on loopback for a fixed time: each creates an account, then
// submits a proof (replayed by the fake game), asks its rank three times and the top six times,
// and so on, one request after the other.
void Load(const Service& service, int clients, double seconds) {
    // Shared by all client threads: each submission takes its own seed, so no two proofs in the
    // run carry the same one.
    std::atomic<long long> ok{0}, errors{0}, seed{1};
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", service.Port());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            std::string token;
            long long best = 0;
            for (long long i = 0; Clock::now() < end; ++i) {
                const httplib::Headers auth = {{"Authorization", "Bearer " + token}};
                // Each submission raises the score by one, so an account lasts for 990 of them;
                // then the client moves on to a new account. If creating one fails, the next turn
                // tries again.
                const bool fresh = token.empty() || best >= 990;
                const httplib::Result r =
                    fresh ? client.Post("/v1/accounts", "{}", "application/json")
                    : i % 10 == 0
                        ? client.Post("/v1/boards/B/scores", auth,
                                      json{{"proof", FakeProofFor(seed++, ++best)}}.dump(),
                                      "application/json")
                    : i % 10 <= 3 ? client.Get("/v1/boards/B/me", auth)
                                  : client.Get("/v1/boards/B/top?n=10");
                if (fresh && r && r->status == 201) {
                    token = json::parse(r->body)["token"];
                    best = 0;
                    // The loop's ++i turns this into 0, so a new account's first request is a
                    // score and the rank requests that follow come after it.
                    i = -1;
                }
                // An empty result, meaning no reply came, counts as an error just like a status of
                // 300 or above.
                if (r && r->status < 300) {
                    ++ok;
                } else {
                    ++errors;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    std::printf("load_clients %d\nload_seconds %.0f\nload_requests %lld\nload_rps %.0f\n", clients,
                seconds, ok + errors, (ok + errors) / seconds);
    std::printf("load_errors %lld\n", errors.load());
}

// The system adds a child's time here only once it has ended and been waited for, so a caller
// takes the difference of two readings around finished work.
double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The real game replays, as the service runs them, a proof of about five minutes' play.
void Verify(const fs::path& work) {
    const fs::path proofs = work / "proofs";
    fs::create_directories(proofs);
    const std::string play =
        std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") + PADDLEDUNK_GAME_BINARY +
        " --headless --autoplay --scene GamePlay --seed 2 --seconds 600 "
        "--proofs-dir " +
        proofs.string() + " --data-dir " + (work / "game").string() + " >/dev/null 2>&1";
    if (std::system(play.c_str()) != 0) {
        std::fprintf(stderr, "bench_scores: the game made no proofs\n");
        return;
    }
    // The proof whose length is nearest to 300 seconds wins: of 280 and 310, the gaps are 20 and
    // 10, so 310 is taken. The huge starting gap lets the first usable file in.
    std::string chosen;
    double seconds = 0, bestGap = 1e9;
    for (const auto& f : fs::directory_iterator(proofs)) {
        std::ifstream in(f.path());
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, a file that does not parse comes back as discarded and is
        // skipped.
        const json p = json::parse(text.str(), nullptr, false);
        if (p.is_discarded() || !p.contains("gameSeconds")) continue;
        const double s = p["gameSeconds"];
        if (std::abs(s - 300) < bestGap)
            bestGap = std::abs(s - 300), chosen = text.str(), seconds = s;
    }
    if (chosen.empty()) return;
    const long long score = json::parse(chosen)["score"];
    ReplayLimits limits;
    const int n = 40;
    int refused = 0;
    // Read after the game run above, so its CPU time is not charged to the replays.
    const double cpu0 = ChildCpuSeconds();
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        refused += !VerifyProof(PADDLEDUNK_GAME_BINARY, chosen, score, limits, work / "replays").ok;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = ChildCpuSeconds() - cpu0;
    std::printf("verify_round_game_seconds %.0f\nverify_proof_bytes %zu\n", seconds, chosen.size());
    // If 40 replays took 8 s of CPU and 10 s of wall time, this prints 5.0 and 4.0.
    std::printf("verify_per_core_second %.1f\nverify_per_wall_second_one_worker %.1f\n", n / cpu,
                n / wall);
    std::printf("verify_refused %d\n", refused);
}

}  // namespace

int main(int argc, char** argv) {
    const long long n = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const double loadSeconds = argc > 2 ? std::atof(argv[2]) : 10;
    TempDir dir;
    const auto t0 = Clock::now();
    FillBoard(dir.Path(), n);
    std::printf("board_scores %lld\nboard_fill_s %.1f\n", n, Ms(Clock::now() - t0) / 1000);
    {
        // The board is complete before the service starts on it, and this scope destroys the
        // service before Verify begins its own timing.
        Service service(dir.Path(), {"--requests-per-minute", "0", "--accounts-per-hour", "0",
                                     "--writes-per-hour", "0"});
        Latency(service, n);
        Load(service, 16, loadSeconds);
    }
    Verify(dir.Path());
    std::printf("cores %u\n", std::thread::hardware_concurrency());
    return 0;
}
