/*
 * Runs the real service program, and when wanted a private PostgreSQL server, as child processes,
 * and gives the tests a client and proofs to use on them. A Service registers the fake game in its
 * data folder if needed, starts the program on a free port, learns that port from the first line
 * printed, and sends every request there until it is stopped. Proofs are built around one
 * checksum, which can also be solved backwards for a wanted score. The PostgreSQL server starts on
 * first use and is shared by the whole process, with a new database for each request for one.
 * Setup failures throw, while an HTTP failure just leaves an unfilled Answer.
 */
#include "support/Harness.h"

#include <fcntl.h>
#include <httplib.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <pqxx/pqxx>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace scores::test {
namespace {

// Runs a program to its end; its exit code.
int RunProgram(std::vector<std::string> args, std::string* out = nullptr) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers and stream
        // buffers copied from the test process.
        _exit(127);
    }
    // While the parent holds a write end, the read below would never see the end of the output.
    // Reading comes before waiting because a child with a full pipe would block and never exit.
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, got);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so it needs a string of its own to change.
    std::string pattern = (fs::temp_directory_path() / "pdscores-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string RegisterBuild(const fs::path& dataDir, const fs::path& game) {
    std::string out;
    const int rc = RunProgram({PADDLEDUNK_SCORES_BINARY, "--data-dir", dataDir.string(),
                               "--register-build", game.string()},
                              &out);
    if (rc != 0) throw std::runtime_error("registering " + game.string() + " failed");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::vector<std::string> Service::BaseArgs() {
    std::vector<std::string> args = {"--board", "B"};
#ifdef PADDLEDUNK_SCORES_NO_MEMORY_LIMIT
    args.insert(args.end(), {"--replay-memory-mb", "0"});
#endif
    return args;
}

// Returns only once the service has said that it is listening, so a test can send at once. A
// folder that already holds the build is not registered again, which lets a second service start
// on the same data.
Service::Service(const fs::path& dataDir, std::vector<std::string> extra, const fs::path& cwd)
    : dataDir_(dataDir) {
    fs::create_directories(dataDir);
    if (!fs::exists(dataDir / "builds" / "fake-1")) RegisterBuild(dataDir, PADDLEDUNK_FAKE_GAME);
    const std::string dataArg =
        cwd.empty() ? dataDir.string() : fs::relative(dataDir, cwd).string();
    std::vector<std::string> args = {PADDLEDUNK_SCORES_BINARY, "--data-dir", dataArg, "--port",
                                     "0"};
    for (auto& a : BaseArgs()) args.push_back(a);
    for (auto& a : extra) args.push_back(a);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const std::string log = (dataDir / "service.log").string();
    pid_ = fork();
    if (pid_ == 0) {
        // Opened before chdir, since the log's path may be relative to the parent's folder.
        // Appending keeps the lines of an earlier service on the same data.
        const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        dup2(pipeFds[1], 1);
        dup2(logFd, 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    // Its first line says where it listens.
    std::string line;
    // If the program dies before printing a line, its end of the pipe closes, the read returns 0,
    // and the check below reports it.
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipeFds[0]);
    const size_t colon = line.rfind(':');
    if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
        // The destructor does not run for an object whose constructor throws, so the child is
        // ended and waited for here. Its log then goes into the message.
        Stop();
        throw std::runtime_error("the service did not start: " + Log());
    }
    port_ = std::stoi(line.substr(colon + 1));
}

Service::~Service() {
    Stop();
}

// SIGKILL cannot be handled, so the service gets no chance to finish anything. Clearing pid_ makes
// a later Stop, also the destructor's, do nothing.
void Service::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Asks for an orderly end and waits for it without a time limit. Once it returns, the log is
// complete.
void Service::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string Service::Log() const {
    std::ifstream in(dataDir_ / "service.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes a client for each call and changes no member, so several threads may send at once. A raw
// body wins over a JSON one, and a method not named below goes out as GET.
Answer Service::Send(const Call& call) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (!call.token.empty()) headers.emplace("Authorization", "Bearer " + call.token);
    for (const auto& [k, v] : call.headers) headers.emplace(k, v);
    const std::string body = !call.rawBody.empty() ? call.rawBody
                             : call.body           ? call.body->dump()
                                                   : std::string();
    httplib::Result r =
        call.method == "POST"
            ? client.Post(call.path, headers, body.empty() ? "{}" : body, "application/json")
        : call.method == "PUT"     ? client.Put(call.path, headers, body, "application/json")
        : call.method == "OPTIONS" ? client.Options(call.path, headers)
                                   : client.Get(call.path, headers);
    Answer a;
    if (!r) return a;
    a.status = r->status;
    // With exceptions off, a body that is not JSON, such as an empty one, gives a discarded value
    // and no throw.
    a.body = json::parse(r->body, nullptr, false);
    a.retryAfter = r->get_header_value("Retry-After");
    a.allowOrigin = r->get_header_value("Access-Control-Allow-Origin");
    return a;
}

std::string Service::NewAccount() const {
    const Answer a = Send({"POST", "/v1/accounts", json::object()});
    if (a.status != 201) throw std::runtime_error("no account: " + a.body.dump());
    return a.body["token"].get<std::string>();
}

json FakeProof(long long seed, const std::vector<std::vector<double>>& touchesPerFrame, double dt) {
    json proof = {{"build", "fake-1"}, {"seed", seed}, {"frames", json::array()}};
    for (const auto& touches : touchesPerFrame) {
        proof["frames"].push_back({{"dt", dt}, {"touches", touches}});
    }
    // Comes last because the score is computed from the seed and frames already in the proof.
    proof["score"] = FakeScore(proof);
    return proof;
}

long long FakeScore(const json& proof) {
    long long sum = proof.value("seed", 0LL) * 31;
    long long i = 0;
    for (const auto& frame : proof["frames"]) {
        for (const auto& x : frame["touches"])
            sum += (i + 1) * std::llround(x.get<double>() * 1000);
        ++i;
    }
    // The remainder keeps the sign of the sum in C++, so negative touches could give less than 0:
    // a sum of -3 becomes 994.
    return ((sum % 997) + 997) % 997;
}

json FakeProofFor(long long seed, long long score) {
    // seed*31 + 1000*x = score (mod 997): x from the difference, so each seed gives a new proof.
    const long long base = ((seed * 31) % 997 + 997) % 997;
    // For seed 1 and score 50: base is 31, need is 19, and x is 19 * 665 = 12635, which is 671
    // modulo 997. Back again, 31 + 671000 = 671031, which is 50. A score outside 0 to 996 cannot
    // be reached and throws below.
    const long long need = ((score - base) % 997 + 997) % 997;
    // 1000 = 3 (mod 997), and 3 * 665 = 1995 = 1 (mod 997).
    const long long x = (need * 665) % 997;
    json proof = FakeProof(seed, {{static_cast<double>(x)}});
    if (proof["score"] != score) throw std::logic_error("fake proof arithmetic");
    return proof;
}

Postgres::Postgres() {
#ifndef PADDLEDUNK_SCORES_POSTGRES
    missing_ = "this build of the service has no PostgreSQL (libpqxx-dev); skipped";
    return;
#endif
    for (const char* version : {"17", "16", "15", "14", "13"}) {
        const fs::path bin = fs::path("/usr/lib/postgresql") / version / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl")) {
            bin_ = bin;
            break;
        }
    }
    if (bin_.empty()) {
        missing_ = "PostgreSQL is not installed (Debian's package postgresql); skipped";
        return;
    }
    // The folder also holds the server's Unix socket, whose path may be only about 100 bytes long,
    // so it needs a short name.
    std::string pattern = "/tmp/pdpg-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    // PostgreSQL refuses to run as root: the server runs as nobody, in a folder nobody owns.
    std::vector<std::string> as;
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) throw std::runtime_error("no user nobody to run PostgreSQL as");
        if (chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
            throw std::runtime_error("cannot give " + dir_.string() + " to nobody");
        }
        as = {"/usr/sbin/runuser", "-u", "nobody", "--"};
    }
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> full = as;
        full.insert(full.end(), args.begin(), args.end());
        return RunProgram(full);
    };
    const std::string data = (dir_ / "data").string();
    if (run({(bin_ / "initdb").string(), "-D", data, "-U", "scores", "--auth=trust", "--no-sync",
             "-E", "UTF8", "--locale=C"}) != 0) {
        throw std::runtime_error("initdb failed");
    }
    // With no TCP address to listen on, the port only names the socket file, and the folder is
    // this process's own.
    const std::string port = std::to_string(40000 + getpid() % 20000);
    // -w waits until the server takes connections. -l sends its output to a file; otherwise the
    // running server would hold RunProgram's pipe open and the read there would not end.
    if (run({(bin_ / "pg_ctl").string(), "-D", data, "-l", (dir_ / "log").string(), "-w", "-o",
             "-c listen_addresses='' -k " + dir_.string() + " -p " + port + " -c fsync=off",
             "start"}) != 0) {
        throw std::runtime_error("pg_ctl start failed");
    }
    user_ = as.empty() ? "" : "nobody";
    // Set last: the destructor takes a filled address to mean that there is a server to stop.
    address_ = "postgresql://scores@/postgres?host=" + dir_.string() + "&port=" + port;
}

Postgres::~Postgres() {
    if (address_.empty()) {
        if (!dir_.empty()) fs::remove_all(dir_);
        return;
    }
    std::vector<std::string> args;
    if (!user_.empty()) args = {"/usr/sbin/runuser", "-u", user_, "--"};
    // Immediate mode skips the orderly shutdown, which costs nothing as the data is deleted next.
    args.insert(args.end(), {(bin_ / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-m",
                             "immediate", "-w", "stop"});
    RunProgram(args);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

Postgres& SharedPostgres() {
    // Built on the first call and destroyed at process exit, so a run without postgres cases
    // starts no server.
    static Postgres pg;
    return pg;
}

std::string NewPostgresDatabase() {
    static int counter = 0;
    const std::string& address = SharedPostgres().Address();
    if (address.empty()) return "";
    const std::string name = "t" + std::to_string(++counter);
#ifdef PADDLEDUNK_SCORES_POSTGRES
    pqxx::connection conn(address);
    // PostgreSQL does not allow CREATE DATABASE inside a transaction block.
    pqxx::nontransaction w(conn);
    w.exec("CREATE DATABASE " + name);
#endif
    const size_t at = address.find("/postgres?");
    return address.substr(0, at) + "/" + name + address.substr(at + 9);
}

}  // namespace scores::test
