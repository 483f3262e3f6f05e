/*
 * Turns a database address into a ready store: the prefix picks the backend, and by default the
 * schema is migrated before the caller gets it.
 */
#include "Store.h"

#include <stdexcept>

#include "Migrations.h"

namespace scores {

std::unique_ptr<Store> OpenStore(const std::string& where, bool migrate) {
    std::unique_ptr<Store> store;
    if (where.rfind("sqlite:", 0) == 0) {
        // Drops the seven characters of the prefix: sqlite:/a/b.db opens /a/b.db.
        store = OpenSqliteStore(where.substr(7));
    } else if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
        store = OpenPostgresStore(where);
    } else {
        throw std::runtime_error("unknown database \"" + where +
                                 "\": give sqlite:PATH or postgresql://...");
    }
    if (migrate) store->Migrate(LatestSchemaVersion());
    return store;
}

#ifndef PADDLEDUNK_SCORES_POSTGRES
// Lets OpenStore link without PostgreSQL; such an address then fails at run time.
std::unique_ptr<Store> OpenPostgresStore(const std::string&) {
    throw std::runtime_error("this build of the service has no PostgreSQL support (libpqxx-dev)");
}
#endif

}  // namespace scores
