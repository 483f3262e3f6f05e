#pragma once
#include <string>
#include <vector>

namespace scores {

// The schema's history, oldest first: migration N takes a database from version N-1 to N.
// A released migration is never edited; a change is a new one at the end.
struct Migration {
    int version;
    const char* what;
    std::vector<std::string> sqlite;
    std::vector<std::string> postgres;
};

const std::vector<Migration>& Migrations();
int LatestSchemaVersion();

}  // namespace scores
