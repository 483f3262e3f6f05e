// The embedded store: one SQLite file in write-ahead-log mode, synced at every commit, so an
// accepted score survives the process being killed and the machine losing power. Writes go
// through one connection; reads through a few others, which the log lets go on while a
// commit is being synced.
#include <sqlite3.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "Migrations.h"
#include "Store.h"

namespace scores {
namespace {

// A prepared statement, reset and cleared after each use.
class Statement {
public:
    // The persistent flag tells SQLite that the statement will be kept for long. When preparing
    // fails there is nothing to finalize, so throwing here leaks nothing.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK) {
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db) + " in " + sql);
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read by Int and Text count from 0. Returning the
    // statement lets the calls be chained.
    Statement& Bind(int i, int64_t v) {
        Check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    Statement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may be gone by the time
        // the statement is stepped.
        Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Anything but a row or the end is an error, such as a broken constraint or a lock still
        // held after the busy timeout, and Check throws for it.
        Check(rc);
        return false;
    }
    void Run() {
        while (Step()) {
        }
    }
    // Columns may be read only after Step has returned true, and until the next Step or Reset.
    // NULL reads as 0.
    int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string Text(int col) const {
        // The text is fetched before its byte count, since fetching may convert the value and
        // change its length. NULL becomes an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    // A reset alone keeps the bound values, so they are cleared too. The result is ignored: it
    // only repeats an error that Step already threw, and this runs inside a destructor.
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    void Check(int rc) const {
        // sqlite3_errmsg describes the connection's latest call, so a result has to be checked
        // before another call is made on it.
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A statement in use; reset when the use ends, so no read stays open past its call.
class Query {
public:
    // Borrows a statement that the Connection owns. In a chained call the temporary Query lives to
    // the end of the full expression, so the reset comes after Run.
    explicit Query(Statement& s) : s_(&s) {}
    ~Query() { s_->Reset(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Statement* operator->() const { return s_; }

private:
    Statement* s_;
};

// One connection to the file, with its statements; used by one thread at a time.
class Connection {
public:
    Connection(const std::string& path, bool create) {
        // NOMUTEX turns off SQLite's own locking of the connection, so callers must hold Mutex()
        // while they use it. Without the create flag a missing file is an error.
        const int flags =
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still leaves a handle, which holds the message and has to be
            // closed. The text is copied first because closing frees it.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + why);
        }
        // Waits up to 5 seconds for a lock held by another connection or process instead of
        // failing at once.
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
        // In write-ahead mode FULL syncs the log at each commit; NORMAL could lose the latest
        // commits when the power fails. This setting and foreign_keys belong to the connection, so
        // each one sets them.
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
    }
    ~Connection() {
        // Statements have to be finalized first: sqlite3_close refuses to close a connection that
        // still has some, and the map itself would be destroyed only after this body.
        statements_.clear();
        sqlite3_close(db_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The statement for this text, prepared once.
    Query Prepared(const char* sql) {
        // The key is the text and not the pointer. One text has one statement per connection, so
        // two uses of the same text must not overlap: the second would disturb the first one's
        // rows.
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            it = statements_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
        }
        return Query(*it->second);
    }

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // The message is allocated by SQLite and has to be freed with sqlite3_free, so it is
            // copied before the throw.
            const std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error("SQLite: " + why);
        }
    }

    // The row id of this connection's latest insert. It is the caller's own only while the caller
    // has held the lock since inserting.
    int64_t LastId() const { return sqlite3_last_insert_rowid(db_); }
    std::mutex& Mutex() { return mutex_; }

    // A transaction held for the scope; rolled back unless committed. A writer's is IMMEDIATE,
    // taking the write lock at once, so two processes on one file cannot both read an old best
    // and write; a reader's is one snapshot for several reads.
    class Transaction {
    public:
        Transaction(Connection& c, bool write) : c_(c) {
            c_.Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
        }
        ~Transaction() {
            // Calls SQLite directly and ignores the result, because Exec could throw while another
            // exception is already unwinding.
            if (!done_) sqlite3_exec(c_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        void Commit() {
            // done_ is set only once COMMIT has succeeded, so a failed commit is still rolled back
            // by the destructor.
            c_.Exec("COMMIT");
            done_ = true;
        }

    private:
        Connection& c_;
        bool done_ = false;
    };

private:
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

using Transaction = Connection::Transaction;

// Public methods take a connection's lock and then work through the private static helpers, which
// expect it to be held. Because the helpers take the connection as a parameter, Submit can run the
// same checks inside its write transaction that BestScore and ProofKnown run on a reader.
class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::string& path) : path_(path) {
        const std::filesystem::path file(path);
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        // The writer comes first because it may create the file; the readers open without that
        // flag and need it to exist. The version table is made here so that SchemaVersion works
        // before Migrate has run.
        writer_ = std::make_unique<Connection>(path, true);
        writer_->Exec(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
            "applied_at INTEGER NOT NULL)");
        for (int i = 0; i < kReaders; ++i) {
            readers_.push_back(std::make_unique<Connection>(path, false));
        }
    }

    int SchemaVersion() override {
        std::lock_guard lock(writer_->Mutex());
        return Version(*writer_);
    }

    // Applies each missing migration up to and including upTo in a transaction of its own, so a
    // failure keeps the earlier ones. Stopping at the first larger version relies on the list
    // being in ascending order.
    void Migrate(int upTo) override {
        std::lock_guard lock(writer_->Mutex());
        Connection& c = *writer_;
        for (const Migration& m : Migrations()) {
            if (m.version > upTo) break;
            Transaction tx(c, true);
            // Read after the write lock is taken, so of two processes starting together the second
            // sees the first one's work and skips it. Skipping rolls back a transaction that
            // changed nothing.
            if (m.version <= Version(c)) continue;
            for (const std::string& sql : m.sqlite) c.Exec(sql.c_str());
            // Recorded in the same transaction as the schema change, so the version and the tables
            // cannot disagree after a failure.
            c.Prepared("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)")
                ->Bind(1, m.version)
                .Bind(2, Now())
                .Run();
            tx.Commit();
        }
    }

    Account CreateAccount(const std::string& tokenSha256, const std::string& name) override {
        std::lock_guard lock(writer_->Mutex());
        writer_->Prepared("INSERT INTO accounts (token_sha256, name, created_at) VALUES (?, ?, ?)")
            ->Bind(1, tokenSha256)
            .Bind(2, name)
            .Bind(3, Now())
            .Run();
        // Read under the same lock as the insert; otherwise another thread's insert could supply
        // the id.
        return Account{writer_->LastId(), name};
    }

    std::optional<Account> FindAccount(const std::string& tokenSha256) override {
        // The lock is declared before the query and so is destroyed after it: the statement is
        // reset while the connection is still held. The other reads depend on the same order.
        auto [c, lock] = Reader();
        auto q = c.Prepared("SELECT id, name FROM accounts WHERE token_sha256 = ?");
        q->Bind(1, tokenSha256);
        if (!q->Step()) return std::nullopt;
        return Account{q->Int(0), q->Text(1)};
    }

    // An id that matches no account updates no row and raises no error.
    void SetName(int64_t accountId, const std::string& name) override {
        std::lock_guard lock(writer_->Mutex());
        writer_->Prepared("UPDATE accounts SET name = ? WHERE id = ?")
            ->Bind(1, name)
            .Bind(2, accountId)
            .Run();
    }

    std::optional<int64_t> BestScore(const std::string& board, int64_t accountId) override {
        auto [c, lock] = Reader();
        return Best(c, board, accountId);
    }

    bool ProofKnown(const std::string& proofSha256) override {
        auto [c, lock] = Reader();
        return Known(c, proofSha256);
    }

    // Stores the proof, the account's best and the counts by score together or not at all. The
    // early returns leave the transaction uncommitted, and its destructor ends it.
    SubmitResult Submit(const ProofRecord& p) override {
        std::lock_guard lock(writer_->Mutex());
        Connection& c = *writer_;
        Transaction tx(c, true);
        const std::optional<int64_t> old = Best(c, p.board, p.accountId);
        // Tested before the score, so sending a stored proof again is reported as a duplicate even
        // though its score is also not above the best.
        if (Known(c, p.proofSha256)) return {SubmitOutcome::DuplicateProof, old.value_or(0)};
        if (old && *old >= p.score) return {SubmitOutcome::NotAbove, *old};
        c.Prepared(
             "INSERT INTO proofs (proof_sha256, account_id, board, score, build, seed, "
             "accepted_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
            ->Bind(1, p.proofSha256)
            .Bind(2, p.accountId)
            .Bind(3, p.board)
            .Bind(4, p.score)
            .Bind(5, p.build)
            .Bind(6, p.seed)
            .Bind(7, Now())
            .Run();
        // Taken at once, because the inserts that follow can change the connection's last row id.
        const int64_t proofId = c.LastId();
        // One row per board and account: a better score replaces the old one along with its proof
        // id. Ties are ordered by that id, so the account's place among equals dates from the new
        // proof.
        c.Prepared(
             "INSERT INTO scores (board, account_id, score, proof_id) VALUES (?, ?, ?, ?) "
             "ON CONFLICT (board, account_id) DO UPDATE SET score = excluded.score, "
             "proof_id = excluded.proof_id")
            ->Bind(1, p.board)
            .Bind(2, p.accountId)
            .Bind(3, p.score)
            .Bind(4, proofId)
            .Run();
        // score_counts holds how many accounts have each score as their best. Going from 50 to 70
        // takes one from 50 and adds one to 70, so the board's sum stays its number of accounts. A
        // count that falls to 0 adds nothing to the sums.
        if (old) {
            c.Prepared("UPDATE score_counts SET n = n - 1 WHERE board = ? AND score = ?")
                ->Bind(1, p.board)
                .Bind(2, *old)
                .Run();
        }
        c.Prepared(
             "INSERT INTO score_counts (board, score, n) VALUES (?, ?, 1) "
             "ON CONFLICT (board, score) DO UPDATE SET n = n + 1")
            ->Bind(1, p.board)
            .Bind(2, p.score)
            .Run();
        tx.Commit();
        return {SubmitOutcome::Stored, p.score};
    }

    std::vector<Entry> Top(const std::string& board, int n) override {
        auto [c, lock] = Reader();
        auto q = c.Prepared(
            "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a "
            "ON a.id = s.account_id WHERE s.board = ? ORDER BY s.score DESC, s.proof_id LIMIT ?");
        q->Bind(1, board).Bind(2, n);
        std::vector<Entry> out;
        while (q->Step()) {
            Entry e{0, q->Int(0), q->Text(1), q->Int(2)};
            // Equal scores share a rank and the next lower one skips ahead: 90, 80, 80, 70 get 1,
            // 2, 2, 4. Counting rows works because the list starts at the top of the board.
            e.rank = (!out.empty() && out.back().score == e.score)
                         ? out.back().rank
                         : static_cast<int64_t>(out.size()) + 1;
            out.push_back(std::move(e));
        }
        return out;
    }

    // Empty when the account has no score on the board. Otherwise the account's own row comes
    // first, since its score and proof id are the point from which both sides are read.
    std::optional<RankView> Rank(const std::string& board, int64_t accountId,
                                 int neighbours) override {
        auto [c, lock] = Reader();
        Transaction tx(c, false);  // one snapshot for the rank and its neighbours
        RankView view;
        int64_t proofId = 0;
        {
            auto me = c.Prepared(
                "SELECT s.score, s.proof_id, a.name FROM scores s JOIN accounts a "
                "ON a.id = s.account_id WHERE s.board = ? AND s.account_id = ?");
            me->Bind(1, board).Bind(2, accountId);
            if (!me->Step()) return std::nullopt;
            // The rank is 0 only until RankOf fills it in below.
            view.you = Entry{0, accountId, me->Text(2), me->Int(0)};
            proofId = me->Int(1);
        }
        const int64_t score = view.you.score;
        view.you.rank = RankOf(c, board, score);
        {
            // The sum over score_counts equals the number of accounts on the board and reads one
            // row per distinct score instead of one per account.
            auto total = c.Prepared("SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = ?");
            total->Bind(1, board);
            total->Step();
            view.total = total->Int(0);
        }
        // Each side is the equal scores proven before (or after) this one, then the scores
        // above (or below): four range reads of the board's index.
        const char* entry =
            "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a ON a.id = "
            "s.account_id WHERE s.board = ? ";
        // The sort runs away from the caller's place, so the limit keeps the nearest entries and
        // not the top of the board. Being static, the texts are built only once.
        static const std::string aboveEqual = std::string(entry) +
                                              "AND s.score = ? AND s.proof_id < ? "
                                              "ORDER BY s.proof_id DESC LIMIT ?";
        static const std::string above =
            std::string(entry) + "AND s.score > ? ORDER BY s.score, s.proof_id DESC LIMIT ?";
        static const std::string belowEqual = std::string(entry) +
                                              "AND s.score = ? AND s.proof_id > ? "
                                              "ORDER BY s.proof_id LIMIT ?";
        static const std::string below =
            std::string(entry) + "AND s.score < ? ORDER BY s.score DESC, s.proof_id LIMIT ?";
        // Equal scores have to be collected before higher or lower ones, as they are nearer. With
        // two neighbours wanted, a caller at 50, one earlier 50, and 60 and 70 above, the first
        // call adds the 50 and the second has room only for the 60.
        Collect(c, view.above, neighbours, board, aboveEqual.c_str(), score, proofId);
        Collect(c, view.above, neighbours, board, above.c_str(), score, std::nullopt);
        Collect(c, view.below, neighbours, board, belowEqual.c_str(), score, proofId);
        Collect(c, view.below, neighbours, board, below.c_str(), score, std::nullopt);
        tx.Commit();
        return view;
    }

private:
    static constexpr int kReaders = 4;

    // A reader connection, locked for the caller: the next free one, else the next in turn.
    std::pair<Connection&, std::unique_lock<std::mutex>> Reader() {
        // Each call starts at the next reader, so load spreads. The counter may wrap: its range is
        // a multiple of 4, so the turn carries on evenly.
        const unsigned start = next_++;
        for (int i = 0; i < kReaders; ++i) {
            Connection& c = *readers_[(start + i) % kReaders];
            std::unique_lock lock(c.Mutex(), std::try_to_lock);
            if (lock.owns_lock()) return {c, std::move(lock)};
        }
        // With all readers busy the caller blocks on the one its turn began with, so waiting
        // callers are spread over the connections too.
        Connection& c = *readers_[start % kReaders];
        return {c, std::unique_lock(c.Mutex())};
    }

    // Fills `into` up to `limit` entries; the statement's parameters are the board, the score,
    // the proof id when given, and the number still wanted.
    void Collect(Connection& c, std::vector<Entry>& into, int limit, const std::string& board,
                 const char* sql, int64_t score, std::optional<int64_t> proofId) {
        const int want = limit - static_cast<int>(into.size());
        if (want <= 0) return;
        // The rows are gathered first and the statement is reset at the end of the block, before
        // RankOf runs its own query for each of them.
        std::vector<Entry> found;
        {
            auto q = c.Prepared(sql);
            q->Bind(1, board).Bind(2, score);
            if (proofId) {
                q->Bind(3, *proofId).Bind(4, want);
            } else {
                q->Bind(3, want);
            }
            while (q->Step()) found.push_back(Entry{0, q->Int(0), q->Text(1), q->Int(2)});
        }
        for (auto& e : found) {
            e.rank = RankOf(c, board, e.score);
            into.push_back(std::move(e));
        }
    }

    // One more than the number of accounts with a higher score. With one at 90 and two at 80, a
    // score of 80 ranks 2 and 70 ranks 4, the same numbering as in Top.
    static int64_t RankOf(Connection& c, const std::string& board, int64_t score) {
        auto q = c.Prepared(
            "SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = ? AND score > ?");
        q->Bind(1, board).Bind(2, score);
        q->Step();
        return q->Int(0) + 1;
    }

    static std::optional<int64_t> Best(Connection& c, const std::string& board, int64_t accountId) {
        auto q = c.Prepared("SELECT score FROM scores WHERE board = ? AND account_id = ?");
        q->Bind(1, board).Bind(2, accountId);
        if (!q->Step()) return std::nullopt;
        return q->Int(0);
    }

    static bool Known(Connection& c, const std::string& proofSha256) {
        auto q = c.Prepared("SELECT 1 FROM proofs WHERE proof_sha256 = ?");
        q->Bind(1, proofSha256);
        return q->Step();
    }

    static int Version(Connection& c) {
        // MAX over an empty table is NULL, which COALESCE turns into 0, so a new file has version
        // 0.
        auto q = c.Prepared("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        q->Step();
        return static_cast<int>(q->Int(0));
    }

    // Whole seconds since the Unix epoch.
    static int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

    std::string path_;
    std::unique_ptr<Connection> writer_;
    std::vector<std::unique_ptr<Connection>> readers_;
    std::atomic<unsigned> next_{0};
};

}  // namespace

// Opens or creates the file but applies no migrations. Migrate has to run before accounts or
// scores are used, because preparing a statement on a missing table throws.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

}  // namespace scores
