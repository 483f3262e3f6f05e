/*
 * Lists the schema changes in ascending order, each worded once for SQLite and once for
 * PostgreSQL. PostgresStore::Migrate walks the list, runs the statements of each version above the
 * database's own and records that version with them.
 */
#include "Migrations.h"

namespace scores {

const std::vector<Migration>& Migrations() {
    // Statements run in list order, and a table must exist before another refers to it: accounts,
    // then proofs, then scores. The primary key of scores allows one row per account and board,
    // which is what the stores' upsert relies on. Version 2 fills its table from the scores
    // already there, so ranks hold for old data too: scores 50, 40, 40 on a board give the rows
    // (50, 1) and (40, 2).
    static const std::vector<Migration> kMigrations = {
        {1,
         "accounts, accepted proofs and each account's best per board",
         {
             "CREATE TABLE accounts (id INTEGER PRIMARY KEY, token_sha256 TEXT NOT NULL UNIQUE, "
             "name TEXT NOT NULL, created_at INTEGER NOT NULL)",
             "CREATE TABLE proofs (id INTEGER PRIMARY KEY, proof_sha256 TEXT NOT NULL UNIQUE, "
             "account_id INTEGER NOT NULL REFERENCES accounts(id), board TEXT NOT NULL, "
             "score INTEGER NOT NULL CHECK (score >= 0), build TEXT NOT NULL, "
             "seed INTEGER NOT NULL, accepted_at INTEGER NOT NULL)",
             "CREATE TABLE scores (board TEXT NOT NULL, "
             "account_id INTEGER NOT NULL REFERENCES accounts(id), "
             "score INTEGER NOT NULL CHECK (score >= 0), "
             "proof_id INTEGER NOT NULL REFERENCES proofs(id), PRIMARY KEY (board, account_id))",
             "CREATE INDEX scores_order ON scores (board, score DESC, proof_id)",
         },
         {
             "CREATE TABLE accounts (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
             "token_sha256 TEXT NOT NULL UNIQUE, name TEXT NOT NULL, created_at BIGINT NOT NULL)",
             "CREATE TABLE proofs (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
             "proof_sha256 TEXT NOT NULL UNIQUE, account_id BIGINT NOT NULL REFERENCES "
             "accounts(id), board TEXT NOT NULL, score BIGINT NOT NULL CHECK (score >= 0), "
             "build TEXT NOT NULL, seed BIGINT NOT NULL, accepted_at BIGINT NOT NULL)",
             "CREATE TABLE scores (board TEXT NOT NULL, "
             "account_id BIGINT NOT NULL REFERENCES accounts(id), "
             "score BIGINT NOT NULL CHECK (score >= 0), "
             "proof_id BIGINT NOT NULL REFERENCES proofs(id), PRIMARY KEY (board, account_id))",
             "CREATE INDEX scores_order ON scores (board, score DESC, proof_id)",
         }},
        {2,
         "how many accounts hold each score, for ranks without counting rows",
         {
             "CREATE TABLE score_counts (board TEXT NOT NULL, score INTEGER NOT NULL, "
             "n INTEGER NOT NULL CHECK (n >= 0), PRIMARY KEY (board, score))",
             "INSERT INTO score_counts (board, score, n) "
             "SELECT board, score, COUNT(*) FROM scores GROUP BY board, score",
         },
         {
             "CREATE TABLE score_counts (board TEXT NOT NULL, score BIGINT NOT NULL, "
             "n BIGINT NOT NULL CHECK (n >= 0), PRIMARY KEY (board, score))",
             "INSERT INTO score_counts (board, score, n) "
             "SELECT board, score, COUNT(*) FROM scores GROUP BY board, score",
         }},
    };
    return kMigrations;
}

int LatestSchemaVersion() {
    // Reads the last entry, so this holds as long as the highest version stays at the end and the
    // list is not empty.
    return Migrations().back().version;
}

}  // namespace scores
