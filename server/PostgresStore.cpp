// The store for a service that outgrows one machine: PostgreSQL through libpqxx. The same
// schema and transactions as the embedded store; every statement is prepared by name, on each
// of a few connections that the service's threads take in turn.
#include <pqxx/pqxx>

#include <atomic>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Migrations.h"
#include "Store.h"

namespace scores {
namespace {

// Each public call takes a connection with its lock and works in transactions on it; one that ends
// without a commit is rolled back, which the reading calls rely on. The constructor sets up just
// the version table and its two statements. Migrate has to run before any account or score call,
// because it prepares their statements. Submit changes proofs, scores and score_counts in one
// transaction, and Rank trusts those counts instead of counting score rows. Callers declare the
// transaction after the lock, so it ends before the connection is given up.
class PostgresStore : public Store {
public:
    explicit PostgresStore(const std::string& address) {
        for (int i = 0; i < kConnections; ++i) {
            slots_.push_back(std::make_unique<Slot>());
            slots_.back()->conn = std::make_unique<pqxx::connection>(address);
        }
        // The lock lasts to the end of the constructor, so the statements below are prepared
        // directly: Prepare() would wait for the mutex held here.
        auto [conn, lock] = Take();
        pqxx::work w(conn);
        w.exec(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
            "applied_at BIGINT NOT NULL)");
        w.commit();
        // PostgreSQL checks the tables when a statement is prepared, so this must follow the
        // commit that creates schema_migrations.
        for (auto& slot : slots_) {
            slot->conn->prepare("version",
                                "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
            slot->conn->prepare(
                "migrated", "INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)");
        }
    }

    int SchemaVersion() override {
        auto [conn, lock] = Take();
        pqxx::work w(conn);
        return w.exec_prepared1("version")[0].as<int>();
    }

    void Migrate(int upTo) override {
        auto [conn, lock] = Take();
        for (const Migration& m : Migrations()) {
            if (m.version > upTo) break;
            // Each migration shares a transaction with its version row, so a failure leaves the
            // database at the last complete version.
            pqxx::work w(conn);
            // Several service processes may start at once on one database: one migrates.
            w.exec("SELECT pg_advisory_xact_lock(2801)");
            // Read after the lock is granted, since another process may have applied this version
            // during the wait. Skipping ends the transaction, which releases the advisory lock.
            if (m.version <= w.exec_prepared1("version")[0].as<int>()) continue;
            for (const std::string& sql : m.postgres) w.exec(sql);
            w.exec_prepared("migrated", m.version, Now());
            w.commit();
        }
        // PrepareQueries locks each slot in turn, this one included, and would wait on itself if
        // the lock were still held.
        lock.unlock();
        PrepareQueries();
    }

    Account CreateAccount(const std::string& tokenSha256, const std::string& name) override {
        auto [conn, lock] = Take();
        pqxx::work w(conn);
        // A token hash that is already stored breaks the table's UNIQUE rule, and the exception
        // goes to the caller.
        const auto id =
            w.exec_prepared1("create_account", tokenSha256, name, Now())[0].as<int64_t>();
        w.commit();
        return Account{id, name};
    }

    std::optional<Account> FindAccount(const std::string& tokenSha256) override {
        auto [conn, lock] = Take();
        pqxx::work w(conn);
        const pqxx::result r = w.exec_prepared("find_account", tokenSha256);
        if (r.empty()) return std::nullopt;
        return Account{r[0][0].as<int64_t>(), r[0][1].as<std::string>()};
    }

    void SetName(int64_t accountId, const std::string& name) override {
        auto [conn, lock] = Take();
        pqxx::work w(conn);
        // An unknown account id matches no row and is not reported.
        w.exec_prepared("set_name", name, accountId);
        w.commit();
    }

    std::optional<int64_t> BestScore(const std::string& board, int64_t accountId) override {
        auto [conn, lock] = Take();
        pqxx::work w(conn);
        return Best(w, board, accountId);
    }

    bool ProofKnown(const std::string& proofSha256) override {
        auto [conn, lock] = Take();
        pqxx::work w(conn);
        return !w.exec_prepared("proof_known", proofSha256).empty();
    }

    // Stores a proof when it beats the account's best on its board. The score in the result is the
    // best that stands afterwards, or 0 if there is none. Nothing is written on the early returns,
    // as they leave before the commit.
    SubmitResult Submit(const ProofRecord& p) override {
        auto [conn, lock] = Take();
        try {
            pqxx::work w(conn);
            // The account's row, locked: two submissions of one account (from two service
            // processes) take turns, so neither reads a best the other is replacing.
            w.exec_prepared("lock_account", p.accountId);
            const std::optional<int64_t> old = Best(w, p.board, p.accountId);
            // Tested before the scores are compared, so sending the same proof again is reported
            // as a duplicate and not as a score that is too low. The row lock covers one account,
            // so another account may still insert the same proof after this test; the UNIQUE
            // column then stops the insert below.
            if (!w.exec_prepared("proof_known", p.proofSha256).empty()) {
                return {SubmitOutcome::DuplicateProof, old.value_or(0)};
            }
            // An equal score does not replace the old one, so the account keeps its earlier proof
            // and its place among ties.
            if (old && *old >= p.score) return {SubmitOutcome::NotAbove, *old};
            const auto proofId = w.exec_prepared1("insert_proof", p.proofSha256, p.accountId,
                                                  p.board, p.score, p.build, p.seed, Now())[0]
                                     .as<int64_t>();
            w.exec_prepared("upsert_score", p.board, p.accountId, p.score, proofId);
            // Moves the account from its old score's count to the new one: going from 40 to 55
            // takes one from row 40 and adds one to row 55. A first score only adds. A count that
            // falls to 0 keeps its row, which does not change the sums.
            if (old) w.exec_prepared("count_down", p.board, *old);
            w.exec_prepared("count_up", p.board, p.score);
            w.commit();
            return {SubmitOutcome::Stored, p.score};
        } catch (const pqxx::unique_violation&) {
            // The same proof, accepted for another account in the meantime.
            pqxx::work w(conn);
            // The failed transaction was closed as the try block unwound, so a new one can open on
            // the same connection, whose lock is still held.
            return {SubmitOutcome::DuplicateProof, Best(w, p.board, p.accountId).value_or(0)};
        }
    }

    std::vector<Entry> Top(const std::string& board, int n) override {
        auto [conn, lock] = Take();
        pqxx::work w(conn);
        std::vector<Entry> out;
        for (const auto& row : w.exec_prepared("top", board, n)) {
            Entry e{0, row[0].as<int64_t>(), row[1].as<std::string>(), row[2].as<int64_t>()};
            // Equal scores share a rank and the next lower one skips ahead: 50, 40, 40, 30 get 1,
            // 2, 2, 4. This works because rows arrive by falling score, starting from the top.
            e.rank = (!out.empty() && out.back().score == e.score)
                         ? out.back().rank
                         : static_cast<int64_t>(out.size()) + 1;
            out.push_back(std::move(e));
        }
        return out;
    }

    std::optional<RankView> Rank(const std::string& board, int64_t accountId,
                                 int neighbours) override {
        auto [conn, lock] = Take();
        // One snapshot for the rank and its neighbours.
        pqxx::transaction<pqxx::repeatable_read, pqxx::read_only> w(conn);
        const pqxx::result me = w.exec_prepared("me", board, accountId);
        if (me.empty()) return std::nullopt;
        RankView view;
        const auto score = me[0][0].as<int64_t>();
        const auto proofId = me[0][1].as<int64_t>();
        view.you = Entry{RankOf(w, board, score), accountId, me[0][2].as<std::string>(), score};
        view.total = w.exec_prepared1("total", board)[0].as<int64_t>();
        // The rows are already in memory, so RankOf can run its own query on the same transaction
        // while they are walked.
        auto collect = [&](std::vector<Entry>& into, const pqxx::result& r) {
            for (const auto& row : r) {
                const auto s = row[2].as<int64_t>();
                into.push_back(
                    Entry{RankOf(w, board, s), row[0].as<int64_t>(), row[1].as<std::string>(), s});
            }
        };
        // Both lists run from the nearest neighbour outwards. Among equal scores a lower proof id
        // stands higher, so ties come first and better scores fill what is left: with 3 neighbours
        // and one tie above, the second query asks for 2.
        collect(view.above, w.exec_prepared("above_equal", board, score, proofId, neighbours));
        if (static_cast<int>(view.above.size()) < neighbours) {
            collect(view.above, w.exec_prepared("above", board, score,
                                                neighbours - static_cast<int>(view.above.size())));
        }
        // The mirror image: ties with a later proof, then lower scores.
        collect(view.below, w.exec_prepared("below_equal", board, score, proofId, neighbours));
        if (static_cast<int>(view.below.size()) < neighbours) {
            collect(view.below, w.exec_prepared("below", board, score,
                                                neighbours - static_cast<int>(view.below.size())));
        }
        return view;
    }

private:
    // A template because Rank's transaction is a different type from pqxx::work. The rank is one
    // more than the number of accounts with a higher score: with one at 50 and two at 40, a score
    // of 30 is 4th and both 40s are 2nd.
    template <typename Tx>
    int64_t RankOf(Tx& w, const std::string& board, int64_t score) {
        return w.exec_prepared1("higher", board, score)[0].template as<int64_t>() + 1;
    }

    std::optional<int64_t> Best(pqxx::work& w, const std::string& board, int64_t accountId) {
        const pqxx::result r = w.exec_prepared("best", board, accountId);
        if (r.empty()) return std::nullopt;
        return r[0][0].as<int64_t>();
    }

    // A mutex cannot be moved, so the vector holds slots by pointer.
    struct Slot {
        std::unique_ptr<pqxx::connection> conn;
        std::mutex mutex;
    };
    static constexpr int kConnections = 4;

    // A connection, locked for the caller: the next free one, else the next in turn.
    std::pair<pqxx::connection&, std::unique_lock<std::mutex>> Take() {
        // The counter spreads callers over the slots; when it wraps to 0, the turn carries on
        // evenly, as 4 divides the range of unsigned.
        const unsigned start = next_++;
        for (int i = 0; i < kConnections; ++i) {
            Slot& slot = *slots_[(start + i) % kConnections];
            std::unique_lock lock(slot.mutex, std::try_to_lock);
            if (lock.owns_lock()) return {*slot.conn, std::move(lock)};
        }
        // All are busy: wait for the first one tried, even if another comes free sooner.
        Slot& slot = *slots_[start % kConnections];
        return {*slot.conn, std::unique_lock(slot.mutex)};
    }

    // A prepared statement belongs to one connection, so each slot needs its own copy; the lock
    // keeps out calls using that connection.
    void Prepare(const std::string& name, const std::string& sql) {
        for (auto& slot : slots_) {
            std::lock_guard lock(slot->mutex);
            slot->conn->prepare(name, sql);
        }
    }

    // The queries name tables that exist only once migrated.
    void PrepareQueries() {
        std::lock_guard once(prepareMutex_);
        // PostgreSQL refuses to prepare a name twice on one connection, so a repeated Migrate has
        // to stop here.
        if (prepared_) return;
        prepared_ = true;
        // Top and Rank read these columns by position: id, name, score. The text ends inside the
        // WHERE clause, so what is added starts with AND or ORDER BY.
        const std::string entry =
            "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a ON a.id = "
            "s.account_id WHERE s.board = $1 ";
        Prepare("create_account",
                "INSERT INTO accounts (token_sha256, name, created_at) VALUES ($1, $2, $3) "
                "RETURNING id");
        Prepare("find_account", "SELECT id, name FROM accounts WHERE token_sha256 = $1");
        Prepare("set_name", "UPDATE accounts SET name = $1 WHERE id = $2");
        Prepare("best", "SELECT score FROM scores WHERE board = $1 AND account_id = $2");
        Prepare("proof_known", "SELECT 1 FROM proofs WHERE proof_sha256 = $1");
        Prepare("lock_account", "SELECT id FROM accounts WHERE id = $1 FOR UPDATE");
        Prepare("insert_proof",
                "INSERT INTO proofs (proof_sha256, account_id, board, score, build, seed, "
                "accepted_at) VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id");
        // Overwrites whatever score is there; Submit has already made sure that the new one is
        // higher.
        Prepare("upsert_score",
                "INSERT INTO scores (board, account_id, score, proof_id) VALUES ($1, $2, $3, $4) "
                "ON CONFLICT (board, account_id) DO UPDATE SET score = excluded.score, "
                "proof_id = excluded.proof_id");
        Prepare("count_down", "UPDATE score_counts SET n = n - 1 WHERE board = $1 AND score = $2");
        Prepare("count_up",
                "INSERT INTO score_counts (board, score, n) VALUES ($1, $2, 1) "
                "ON CONFLICT (board, score) DO UPDATE SET n = score_counts.n + 1");
        Prepare("top", entry + "ORDER BY s.score DESC, s.proof_id LIMIT $2");
        Prepare("me",
                "SELECT s.score, s.proof_id, a.name FROM scores s JOIN accounts a "
                "ON a.id = s.account_id WHERE s.board = $1 AND s.account_id = $2");
        // SUM over BIGINT yields NUMERIC, hence the cast back; COALESCE turns the NULL of an empty
        // board into 0.
        Prepare("total", "SELECT COALESCE(SUM(n), 0)::BIGINT FROM score_counts WHERE board = $1");
        Prepare("higher",
                "SELECT COALESCE(SUM(n), 0)::BIGINT FROM score_counts WHERE board = $1 AND "
                "score > $2");
        Prepare("above_equal",
                entry + "AND s.score = $2 AND s.proof_id < $3 ORDER BY s.proof_id DESC LIMIT $4");
        Prepare("above", entry + "AND s.score > $2 ORDER BY s.score, s.proof_id DESC LIMIT $3");
        Prepare("below_equal",
                entry + "AND s.score = $2 AND s.proof_id > $3 ORDER BY s.proof_id LIMIT $4");
        Prepare("below", entry + "AND s.score < $2 ORDER BY s.score DESC, s.proof_id LIMIT $3");
    }

    static int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

    std::vector<std::unique_ptr<Slot>> slots_;
    std::atomic<unsigned> next_{0};
    std::mutex prepareMutex_;
    bool prepared_ = false;
};

}  // namespace

// A failed connection becomes a std::runtime_error that names the cause; other libpqxx errors pass
// through unchanged.
std::unique_ptr<Store> OpenPostgresStore(const std::string& address) {
    try {
        return std::make_unique<PostgresStore>(address);
    } catch (const pqxx::broken_connection& e) {
        throw std::runtime_error(std::string("cannot reach PostgreSQL: ") + e.what());
    }
}

}  // namespace scores
