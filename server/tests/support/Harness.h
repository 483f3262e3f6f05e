#pragma once
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace scores::test {

using nlohmann::json;
namespace fs = std::filesystem;

// A folder of its own, removed at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct Answer {
    int status = 0;  // 0 when no answer came
    json body;
    std::string retryAfter;
    std::string allowOrigin;
};

struct Call {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    Call(std::string m, std::string p, std::optional<json> b = std::nullopt, std::string t = "",
         Headers h = {})
        : method(std::move(m)),
          path(std::move(p)),
          body(std::move(b)),
          token(std::move(t)),
          headers(std::move(h)) {}
    std::string method;
    std::string path;
    std::optional<json> body;
    std::string token;
    Headers headers;
    std::string rawBody;  // sent as is when set
};

// The real service program on 127.0.0.1, on a free port, its log in <data>/service.log.
class Service {
public:
    // With the fake game registered as build "fake-1" and the board "B". Given a working
    // folder, it runs there and is given the data folder relative to it.
    Service(const fs::path& dataDir, std::vector<std::string> args = {}, const fs::path& cwd = {});
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    int Port() const { return port_; }
    Answer Send(const Call& call) const;
    void Kill();  // SIGKILL, at once
    void Stop();  // SIGTERM and wait
    std::string Log() const;

    // A new account's token.
    std::string NewAccount() const;

    static std::vector<std::string> BaseArgs();

private:
    fs::path dataDir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Registers the game at `game` into <data>/builds with the service program; returns its id.
std::string RegisterBuild(const fs::path& dataDir, const fs::path& game);

// A proof the fake game reproduces: its score follows from the seed and the touches.
json FakeProof(long long seed, const std::vector<std::vector<double>>& touchesPerFrame,
               double dt = 0.5);
long long FakeScore(const json& proof);
// A fake proof for the wanted score (0..996) from the seed.
json FakeProofFor(long long seed, long long score);

// A PostgreSQL of its own: initdb in a temporary folder, listening only on a socket in it,
// run as an unprivileged user when the tests run as root. Empty address when the package is
// missing, with the reason.
class Postgres {
public:
    Postgres();
    ~Postgres();
    const std::string& Address() const { return address_; }
    const std::string& Missing() const { return missing_; }

private:
    std::string missing_;
    std::string address_;
    fs::path dir_, bin_;
    std::string user_;
};

// One PostgreSQL for the test program, and a fresh database on it for each caller: its address,
// or an empty string when there is no PostgreSQL (Missing() says why).
Postgres& SharedPostgres();
std::string NewPostgresDatabase();

}  // namespace scores::test
