// The service killed outright while proofs are being stored: every score it answered as
// stored is there after a restart, and the file holds no half-written submission.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "support/Harness.h"

namespace scores::test {
namespace {

// Gives the first column of the first row, or -1 when there is no row or the query could not be
// prepared, so a broken query fails the comparisons with 0 below.
long long One(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    long long v = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW) v = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return v;
}

TEST(ServiceKill, NoAcceptedScoreIsLostAndNoRowHalfWritten) {
    TempDir dir;
    const std::vector<std::string> args = {"--writes-per-hour",     "0", "--accounts-per-hour", "0",
                                           "--requests-per-minute", "0"};
    struct Stored {
        std::string token;
        long long score;
    };
    std::vector<Stored> stored;
    std::mutex mutex;
    // Shared by all clients and kept across the kills, so each submission takes a seed of its own.
    std::atomic<long long> seed{1};
    for (int kill = 0; kill < 3; ++kill) {
        // Each pass starts on the folder the previous kill left behind.
        Service service(dir.Path(), args);
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        for (int c = 0; c < 4; ++c) {
            clients.emplace_back([&] {
                std::string token;
                long long best = 0;
                while (!stop) {
                    // FakeGame's scores stay below 997. An account at 900 can still claim up to
                    // 905; past 900 the client moves to a fresh one.
                    if (token.empty() || best > 900) {
                        const Answer a = service.Send({"POST", "/v1/accounts", json::object()});
                        if (a.status != 201) continue;
                        token = a.body["token"];
                        best = 0;
                    }
                    // Above the account's best, so the submission should be stored: best 10 and
                    // seed 7 claim 13.
                    const long long score = best + 1 + seed % 5;
                    const Answer a =
                        service.Send({"POST", "/v1/boards/B/scores",
                                      json{{"proof", FakeProofFor(seed++, score)}}, token});
                    // Noted only once the answer is in; a submission cut off by the kill may or
                    // may not be in the file.
                    if (a.status == 200 && a.body.value("stored", false)) {
                        best = score;
                        std::lock_guard lock(mutex);
                        stored.push_back({token, score});
                    }
                }
            });
        }
        // Waits 700, 1000 and 1300 ms, so the kills fall at different moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(700 + 300 * kill));
        // Killed before stop is set, while the clients are still submitting.
        service.Kill();
        stop = true;
        for (auto& t : clients) t.join();
    }
    ASSERT_GT(stored.size(), 20u) << "too few submissions went through to judge";

    // What the file holds after the kills: whole submissions only.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir.Path() / "scores.sqlite3").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(One(db, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"),
              0);
    // IS NOT also counts a missing score_counts row, whose n is NULL after the join; <> would pass
    // over it.
    EXPECT_EQ(One(db,
                  "SELECT COUNT(*) FROM (SELECT board, score, COUNT(*) AS n FROM scores GROUP BY "
                  "board, score) c LEFT JOIN score_counts k USING (board, score) "
                  "WHERE k.n IS NOT c.n"),
              0);
    // The other direction: a positive count with no score behind it. Counts that fell to zero may
    // stay.
    EXPECT_EQ(One(db,
                  "SELECT COUNT(*) FROM score_counts k WHERE n > 0 AND NOT EXISTS (SELECT 1 "
                  "FROM scores s WHERE s.board = k.board AND s.score = k.score)"),
              0);
    // Each kept score must point to a proof with the same score and account; a missing proof gives
    // NULLs and is counted too.
    EXPECT_EQ(One(db,
                  "SELECT COUNT(*) FROM scores s LEFT JOIN proofs p ON p.id = s.proof_id "
                  "WHERE p.score IS NOT s.score OR p.account_id IS NOT s.account_id"),
              0);
    sqlite3_close(db);

    Service service(dir.Path(), args);
    for (const Stored& s : stored) {
        const Answer me = service.Send({"GET", "/v1/boards/B/me", {}, s.token});
        ASSERT_EQ(me.status, 200) << me.body;
        // The best may be higher than a noted score, since later submissions raise it, even one
        // whose answer was lost in the kill.
        EXPECT_GE(me.body["score"].get<long long>(), s.score);
    }
}

}  // namespace
}  // namespace scores::test
