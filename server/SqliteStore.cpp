// The embedded store: one SQLite file in write-ahead-log mode, synced at every commit, so an
// accepted score survives the process being killed and the machine losing power.
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "Migrations.h"
#include "Store.h"

namespace scores {
namespace {

class SqliteStore;

// A prepared statement, reset and cleared after each use.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK) {
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db) + " in " + sql);
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int i, int64_t v) {
        Check(sqlite3_bind_int64(stmt_, i, v));
        return *this;
    }
    Statement& Bind(int i, const std::string& v) {
        Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Check(rc);
        return false;
    }
    void Run() {
        while (Step()) {
        }
    }
    int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    std::string Text(int col) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
                 : std::string();
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK)
            throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A statement in use; reset when the use ends, so no read stays open past its call.
class Query {
public:
    explicit Query(Statement& s) : s_(&s) {}
    ~Query() { s_->Reset(); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Statement* operator->() const { return s_; }

private:
    Statement* s_;
};

class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::string& path) {
        const std::filesystem::path file(path);
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        Exec("PRAGMA foreign_keys=ON");
        Exec(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
            "applied_at INTEGER NOT NULL)");
    }
    ~SqliteStore() override {
        statements_.clear();
        sqlite3_close(db_);
    }

    int SchemaVersion() override {
        std::lock_guard lock(mutex_);
        return VersionLocked();
    }

    void Migrate(int upTo) override {
        std::lock_guard lock(mutex_);
        for (const Migration& m : Migrations()) {
            if (m.version > upTo) break;
            Transaction tx(*this);
            if (m.version <= VersionLocked()) continue;
            for (const std::string& sql : m.sqlite) Exec(sql.c_str());
            Prepared("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)")
                ->Bind(1, m.version)
                .Bind(2, Now())
                .Run();
            tx.Commit();
        }
    }

    Account CreateAccount(const std::string& tokenSha256, const std::string& name) override {
        std::lock_guard lock(mutex_);
        Prepared("INSERT INTO accounts (token_sha256, name, created_at) VALUES (?, ?, ?)")
            ->Bind(1, tokenSha256)
            .Bind(2, name)
            .Bind(3, Now())
            .Run();
        return Account{sqlite3_last_insert_rowid(db_), name};
    }

    std::optional<Account> FindAccount(const std::string& tokenSha256) override {
        std::lock_guard lock(mutex_);
        auto q = Prepared("SELECT id, name FROM accounts WHERE token_sha256 = ?");
        q->Bind(1, tokenSha256);
        if (!q->Step()) return std::nullopt;
        return Account{q->Int(0), q->Text(1)};
    }

    void SetName(int64_t accountId, const std::string& name) override {
        std::lock_guard lock(mutex_);
        Prepared("UPDATE accounts SET name = ? WHERE id = ?")
            ->Bind(1, name)
            .Bind(2, accountId)
            .Run();
    }

    std::optional<int64_t> BestScore(const std::string& board, int64_t accountId) override {
        std::lock_guard lock(mutex_);
        return BestLocked(board, accountId);
    }

    bool ProofKnown(const std::string& proofSha256) override {
        std::lock_guard lock(mutex_);
        return ProofKnownLocked(proofSha256);
    }

    SubmitResult Submit(const ProofRecord& p) override {
        std::lock_guard lock(mutex_);
        Transaction tx(*this);
        const std::optional<int64_t> old = BestLocked(p.board, p.accountId);
        if (ProofKnownLocked(p.proofSha256)) {
            return {SubmitOutcome::DuplicateProof, old.value_or(0)};
        }
        if (old && *old >= p.score) return {SubmitOutcome::NotAbove, *old};
        Prepared(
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
        const int64_t proofId = sqlite3_last_insert_rowid(db_);
        Prepared(
            "INSERT INTO scores (board, account_id, score, proof_id) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (board, account_id) DO UPDATE SET score = excluded.score, "
            "proof_id = excluded.proof_id")
            ->Bind(1, p.board)
            .Bind(2, p.accountId)
            .Bind(3, p.score)
            .Bind(4, proofId)
            .Run();
        if (old) {
            Prepared("UPDATE score_counts SET n = n - 1 WHERE board = ? AND score = ?")
                ->Bind(1, p.board)
                .Bind(2, *old)
                .Run();
        }
        Prepared(
            "INSERT INTO score_counts (board, score, n) VALUES (?, ?, 1) "
            "ON CONFLICT (board, score) DO UPDATE SET n = n + 1")
            ->Bind(1, p.board)
            .Bind(2, p.score)
            .Run();
        tx.Commit();
        return {SubmitOutcome::Stored, p.score};
    }

    std::vector<Entry> Top(const std::string& board, int n) override {
        std::lock_guard lock(mutex_);
        auto q = Prepared(
            "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a "
            "ON a.id = s.account_id WHERE s.board = ? ORDER BY s.score DESC, s.proof_id LIMIT ?");
        q->Bind(1, board).Bind(2, n);
        std::vector<Entry> out;
        while (q->Step()) {
            Entry e{0, q->Int(0), q->Text(1), q->Int(2)};
            e.rank = (!out.empty() && out.back().score == e.score)
                         ? out.back().rank
                         : static_cast<int64_t>(out.size()) + 1;
            out.push_back(std::move(e));
        }
        return out;
    }

    std::optional<RankView> Rank(const std::string& board, int64_t accountId,
                                 int neighbours) override {
        std::lock_guard lock(mutex_);
        Transaction tx(*this);  // one snapshot for the rank and its neighbours
        auto me = Prepared(
            "SELECT s.score, s.proof_id, a.name FROM scores s JOIN accounts a "
            "ON a.id = s.account_id WHERE s.board = ? AND s.account_id = ?");
        me->Bind(1, board).Bind(2, accountId);
        if (!me->Step()) return std::nullopt;
        RankView view;
        const int64_t score = me->Int(0), proofId = me->Int(1);
        view.you = Entry{0, accountId, me->Text(2), score};
        me->Reset();
        view.you.rank = RankOf(board, score);
        {
            auto total = Prepared("SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = ?");
            total->Bind(1, board);
            total->Step();
            view.total = total->Int(0);
        }

        // Each side is the equal scores proven before (or after) this one, then the scores
        // above (or below): four range reads of the board's index.
        Collect(view.above, neighbours, board,
                "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a ON a.id = "
                "s.account_id WHERE s.board = ? AND s.score = ? AND s.proof_id < ? "
                "ORDER BY s.proof_id DESC LIMIT ?",
                score, proofId);
        Collect(view.above, neighbours, board,
                "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a ON a.id = "
                "s.account_id WHERE s.board = ? AND s.score > ? "
                "ORDER BY s.score, s.proof_id DESC LIMIT ?",
                score, std::nullopt);
        Collect(view.below, neighbours, board,
                "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a ON a.id = "
                "s.account_id WHERE s.board = ? AND s.score = ? AND s.proof_id > ? "
                "ORDER BY s.proof_id LIMIT ?",
                score, proofId);
        Collect(view.below, neighbours, board,
                "SELECT s.account_id, a.name, s.score FROM scores s JOIN accounts a ON a.id = "
                "s.account_id WHERE s.board = ? AND s.score < ? "
                "ORDER BY s.score DESC, s.proof_id LIMIT ?",
                score, std::nullopt);
        tx.Commit();
        return view;
    }

private:
    // A transaction held for the scope; rolled back unless committed. IMMEDIATE takes the write
    // lock at once, so two processes on one file cannot both read an old best and write.
    class Transaction {
    public:
        explicit Transaction(SqliteStore& s) : s_(s) { s_.Exec("BEGIN IMMEDIATE"); }
        ~Transaction() {
            if (!done_) sqlite3_exec(s_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        void Commit() {
            s_.Exec("COMMIT");
            done_ = true;
        }

    private:
        SqliteStore& s_;
        bool done_ = false;
    };

    // Fills `into` up to `limit` entries; the statement's parameters are the board, the score,
    // the proof id when given, and the number still wanted.
    void Collect(std::vector<Entry>& into, int limit, const std::string& board, const char* sql,
                 int64_t score, std::optional<int64_t> proofId) {
        const int want = limit - static_cast<int>(into.size());
        if (want <= 0) return;
        std::vector<Entry> found;
        {
            auto q = Prepared(sql);
            q->Bind(1, board).Bind(2, score);
            if (proofId) {
                q->Bind(3, *proofId).Bind(4, want);
            } else {
                q->Bind(3, want);
            }
            while (q->Step()) found.push_back(Entry{0, q->Int(0), q->Text(1), q->Int(2)});
        }
        for (auto& e : found) {
            e.rank = RankOf(board, e.score);
            into.push_back(std::move(e));
        }
    }

    int64_t RankOf(const std::string& board, int64_t score) {
        auto q =
            Prepared("SELECT COALESCE(SUM(n), 0) FROM score_counts WHERE board = ? AND score > ?");
        q->Bind(1, board).Bind(2, score);
        q->Step();
        return q->Int(0) + 1;
    }

    std::optional<int64_t> BestLocked(const std::string& board, int64_t accountId) {
        auto q = Prepared("SELECT score FROM scores WHERE board = ? AND account_id = ?");
        q->Bind(1, board).Bind(2, accountId);
        if (!q->Step()) return std::nullopt;
        return q->Int(0);
    }

    bool ProofKnownLocked(const std::string& proofSha256) {
        auto q = Prepared("SELECT 1 FROM proofs WHERE proof_sha256 = ?");
        q->Bind(1, proofSha256);
        return q->Step();
    }

    int VersionLocked() {
        auto q = Prepared("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        q->Step();
        return static_cast<int>(q->Int(0));
    }

    // The statement for this text, prepared once.
    Query Prepared(const char* sql) {
        auto it = statements_.find(sql);
        if (it == statements_.end()) {
            it = statements_.emplace(sql, std::make_unique<Statement>(db_, sql)).first;
        }
        return Query(*it->second);
    }

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error("SQLite: " + why);
        }
    }

    static int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

}  // namespace scores
