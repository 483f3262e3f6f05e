#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scores {

struct Account {
    int64_t id = 0;
    std::string name;
};

// One line of a board. Ranks are shared by equal scores (1, 2, 2, 4); among equal scores the
// one proven first stands first.
struct Entry {
    int64_t rank = 0;
    int64_t accountId = 0;
    std::string name;
    int64_t score = 0;
};

// A replayed proof the service accepts.
struct ProofRecord {
    std::string board;
    int64_t accountId = 0;
    int64_t score = 0;
    std::string build;
    int64_t seed = 0;
    std::string proofSha256;
};

enum class SubmitOutcome {
    Stored,          // the account's new best on the board
    NotAbove,        // the account already holds this score or a higher one; nothing changed
    DuplicateProof,  // this very proof was accepted before; nothing changed
};

struct SubmitResult {
    SubmitOutcome outcome = SubmitOutcome::Stored;
    int64_t best = 0;  // the account's best on the board after the call
};

struct RankView {
    Entry you;
    int64_t total = 0;         // accounts with a score on the board
    std::vector<Entry> above;  // nearest first, then further up
    std::vector<Entry> below;  // nearest first, then further down
};

// Where accounts and scores are kept. Every call is one transaction; every statement is
// prepared, values are bound. A score is counted per value as well as kept per account, so a
// rank is a sum over the few score values above it instead of a count over the rows.
class Store {
public:
    virtual ~Store() = default;

    // The newest schema this store has applied; Migrate(upTo) applies the numbered migrations
    // after it, each in a transaction of its own.
    virtual int SchemaVersion() = 0;
    virtual void Migrate(int upTo) = 0;

    virtual Account CreateAccount(const std::string& tokenSha256, const std::string& name) = 0;
    virtual std::optional<Account> FindAccount(const std::string& tokenSha256) = 0;
    virtual void SetName(int64_t accountId, const std::string& name) = 0;

    virtual std::optional<int64_t> BestScore(const std::string& board, int64_t accountId) = 0;
    virtual bool ProofKnown(const std::string& proofSha256) = 0;
    // Keeps the proof and raises the account's best, in one transaction.
    virtual SubmitResult Submit(const ProofRecord& proof) = 0;

    virtual std::vector<Entry> Top(const std::string& board, int n) = 0;
    virtual std::optional<RankView> Rank(const std::string& board, int64_t accountId,
                                         int neighbours) = 0;
};

// "sqlite:PATH" or "postgresql://..." (a libpq address). Migrates to the newest schema.
// Throws std::runtime_error with the reason when the store cannot be opened.
std::unique_ptr<Store> OpenStore(const std::string& where, bool migrate = true);

std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
std::unique_ptr<Store> OpenPostgresStore(const std::string& address);

}  // namespace scores
