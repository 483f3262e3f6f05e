// The service's parts that are easier to see alone: the log's escaping, the rate buckets, the
// schema migrations and the bounded child process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#ifdef PADDLEDUNK_SCORES_POSTGRES
#include <pqxx/pqxx>
#endif

#include "LogText.h"
#include "Migrations.h"
#include "RateLimiter.h"
#include "Replay.h"
#include "Store.h"
#include "support/Harness.h"

namespace scores::test {
namespace {

TEST(LogText, ControlBytesAndBackslashesAreEscapedAndLongTextCut) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain name", "plain name"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
        {"back\\slash \\n", "back\\\\slash \\\\n"},
        {"Zoë", "Zoë"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapeLogText(in), out) << in;
    const std::string cut = EscapeLogText(std::string(1000, '\n'));
    EXPECT_LE(cut.size(), 256u + 5);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
}

TEST(RateLimiter, ABurstThenTheRefillRatePerKey) {
    RateLimiter limiter(3600, 2);  // one a second after a burst of two
    const auto t0 = RateLimiter::Clock::now();
    int retry = 0;
    EXPECT_TRUE(limiter.Take("a", t0, &retry));
    EXPECT_TRUE(limiter.Take("a", t0, &retry));
    EXPECT_FALSE(limiter.Take("a", t0, &retry));
    EXPECT_EQ(retry, 1);
    EXPECT_TRUE(limiter.Take("b", t0, &retry));  // keys are apart
    EXPECT_TRUE(limiter.Take("a", t0 + std::chrono::milliseconds(1000), &retry));
    EXPECT_FALSE(limiter.Take("a", t0 + std::chrono::milliseconds(1500), &retry));
    // Long unused, a key is full again, not fuller.
    const auto later = t0 + std::chrono::hours(5);
    EXPECT_TRUE(limiter.Take("a", later, &retry));
    EXPECT_TRUE(limiter.Take("a", later, &retry));
    EXPECT_FALSE(limiter.Take("a", later, &retry));
}

// A database made by the first schema, with scores in it, comes up to the newest one with its
// scores counted; opening it again changes nothing. On each store, the same rows written
// straight into the tables.
class MigrationsOn : public ::testing::TestWithParam<std::string> {};
INSTANTIATE_TEST_SUITE_P(Stores, MigrationsOn, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST_P(MigrationsOn, AnOlderDatabaseIsUpgradedWithItsData) {
    TempDir dir;
    std::string where = "sqlite:" + (dir.Path() / "s.sqlite3").string();
    if (GetParam() == "postgres") {
        where = NewPostgresDatabase();
        if (where.empty()) GTEST_SKIP() << SharedPostgres().Missing();
    }
    {
        auto store = OpenStore(where, false);
        EXPECT_EQ(store->SchemaVersion(), 0);
        store->Migrate(1);
        EXPECT_EQ(store->SchemaVersion(), 1);
    }
    const char* rows[] = {
        "INSERT INTO accounts (token_sha256, name, created_at) VALUES "
        "('h1', 'Ann', 0), ('h2', 'Bob', 0), ('h3', 'Cy', 0)",
        "INSERT INTO proofs (proof_sha256, account_id, board, score, build, seed, accepted_at) "
        "VALUES ('p1', 1, 'B', 9, 'x', 1, 0), ('p2', 2, 'B', 4, 'x', 2, 0), "
        "('p3', 3, 'B', 9, 'x', 3, 0)",
        "INSERT INTO scores (board, account_id, score, proof_id) VALUES ('B', 1, 9, 1), "
        "('B', 2, 4, 2), ('B', 3, 9, 3)",
    };
    if (GetParam() == "sqlite") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() / "s.sqlite3").c_str(), &db), SQLITE_OK);
        for (const char* sql : rows) {
            EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        }
        sqlite3_close(db);
    } else {
#ifdef PADDLEDUNK_SCORES_POSTGRES
        pqxx::connection conn(where);
        pqxx::work w(conn);
        for (const char* sql : rows) w.exec(sql);
        w.commit();
#endif
    }

    for (int open = 0; open < 2; ++open) {
        auto store = OpenStore(where);
        EXPECT_EQ(store->SchemaVersion(), LatestSchemaVersion());
        if (open == 0) {
            const auto bob = store->Rank("B", 2, 5);
            ASSERT_TRUE(bob);
            EXPECT_EQ(bob->you.rank, 3);
            EXPECT_EQ(bob->total, 3);
            ASSERT_EQ(bob->above.size(), 2u);
            EXPECT_EQ(bob->above[0].name, "Cy");  // the later of the two nines
            EXPECT_EQ(bob->above[0].rank, 1);
            // Raising a score moves the counts along.
            EXPECT_EQ(store->Submit({"B", 2, 10, "x", 4, "p4"}).outcome, SubmitOutcome::Stored);
        }
        EXPECT_EQ(store->Rank("B", 3, 0)->you.rank, 2);
        const auto top = store->Top("B", 10);
        ASSERT_EQ(top.size(), 3u);
        EXPECT_EQ(top[0].name, "Bob");
        EXPECT_EQ(top[1].rank, 2);
        EXPECT_EQ(top[2].rank, 2);
    }
}

TEST(RunChild, ARunawayIsKilledWithWhatItStartedAndOutputIsCapped) {
    TempDir dir;
    const auto t0 = std::chrono::steady_clock::now();
    const ChildResult slow = RunChild({"/bin/sh", "-c", "sleep 30 & sleep 30; echo late"},
                                      dir.Path(), {}, ChildLimits{0.3, 0, 1024});
    EXPECT_TRUE(slow.timedOut);
    EXPECT_EQ(slow.out, "");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);

    const ChildResult chatty = RunChild({"/bin/sh", "-c", "yes | head -c 100000; exit 3"},
                                        dir.Path(), {}, ChildLimits{10, 0, 1024});
    EXPECT_FALSE(chatty.timedOut);
    EXPECT_EQ(chatty.exitCode, 3);
    EXPECT_EQ(chatty.out.size(), 1024u);

    // No shell stands between: an argument is only an argument.
    const ChildResult literal =
        RunChild({"/bin/echo", "$(id); rm -rf /"}, dir.Path(), {}, ChildLimits{});
    EXPECT_EQ(literal.out, "$(id); rm -rf /\n");
}

}  // namespace
}  // namespace scores::test
