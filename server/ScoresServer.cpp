/*
 * Answers the scores API over HTTP and keeps a score only after replaying its proof. Screen sees
 * each request before its body is read and either answers it or lets it go on to the handler that
 * Routes registered for its path. Handlers check the board, the account and the body, write the
 * refusal themselves when a check fails, and otherwise read or change the store. Handlers run on
 * several pool threads at once and share the store, the rate limiters and the semaphore that
 * bounds replays. Bind has to succeed before Run is called, and Stop ends Run.
 */
#include "ScoresServer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "LogText.h"
#include "Names.h"
#include "Tokens.h"

namespace scores {
namespace {

using json = nlohmann::json;
using Request = httplib::Request;
using Response = httplib::Response;

// Inclusive: SubmitScore accepts a claim of 1000000 and refuses 1000001 before any replay.
constexpr int64_t kMaxScore = 1000000;

void Reply(Response& res, int status, const json& body) {
    res.status = status;
    // Text from the request (a board's name in the path) may be any bytes: replaced, not fatal.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Leaves the "reason" key out when there is none, so clients can test for its presence. The body
// set here also keeps the error handler in Routes from writing its own.
void Fail(Response& res, int status, const std::string& error, const std::string& reason = "") {
    json body = {{"error", error}};
    if (!reason.empty()) body["reason"] = reason;
    Reply(res, status, body);
}

// The cap of 4096 is the maximum of the semaphore's type, which must not be constructed with more.
// hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
int ReplayWorkers(const ServerConfig& c) {
    if (c.replayWorkers > 0) return std::min(c.replayWorkers, 4096);
    return std::max(1u, std::thread::hardware_concurrency());
}

// Only a whole IPv4 or IPv6 literal counts; a host name, or an address with a port behind it, does
// not. The buffer has the size of the larger kind and its content is dropped.
bool IsAddress(const std::string& text) {
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
           inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// Strips the blanks that may stand around the items of a comma-separated header. Text of blanks
// alone becomes empty, which IsAddress then refuses.
std::string Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// The "you" key is present only on the caller's own entry and is left out elsewhere rather than
// sent as false.
json EntryJson(const Entry& e, int64_t you) {
    json j = {{"rank", e.rank}, {"name", e.name}, {"score", e.score}};
    if (e.accountId == you) j["you"] = true;
    return j;
}

// An integer query parameter within [lo, hi], or the default when absent.
std::optional<int> IntParam(const Request& req, const char* name, int def, int lo, int hi) {
    if (!req.has_param(name)) return def;
    const std::string text = req.get_param_value(name);
    // Six digits at most keep std::stoi far from overflow, and the digit test refuses signs,
    // blanks and trailing letters that stoi would let through.
    if (text.empty() || text.size() > 6 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int v = std::stoi(text);
    // With n bounded by 1 and 100, "100" gives 100 while "0" and "101" give nullopt, which the
    // caller turns into a 400; nothing is clamped.
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

std::string Quoted(std::string_view text) {
    return "\"" + EscapeLogText(text) + "\"";
}

}  // namespace

// Members are initialised in the order the class declares them, config_ first. The others read
// config_ and not the parameter, which has been moved from by then. The limiters count per hour,
// so 600 requests a minute become 36000.
ScoresServer::ScoresServer(ServerConfig config, std::unique_ptr<Store> store)
    : config_(std::move(config)),
      store_(std::move(store)),
      builds_(config_.buildsDir),
      replaySlots_(ReplayWorkers(config_)),
      requests_(config_.requestsPerMinute * 60, config_.requestBurst),
      accounts_(config_.accountsPerHour, config_.accountBurst),
      writes_(config_.writesPerHour, config_.writeBurst) {
    // A submission holds its HTTP thread while it waits for a slot and while the game runs, so
    // there are more threads than replay workers to keep other requests moving. Two workers give
    // 16 threads, eight give 32.
    const int threads =
        config_.threads > 0 ? config_.threads : std::max(16, 4 * ReplayWorkers(config_));
    // The library calls this when it starts listening and takes ownership of the pool. The count
    // is captured by value because the local is gone by then.
    http_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // The library has one limit for all routes, so it gets the largest; Screen holds the other
    // routes to kSmallBodyBytes.
    http_.set_payload_max_length(ProofLimitBytes());
    http_.set_read_timeout(10, 0);
    http_.set_write_timeout(10, 0);
    http_.set_tcp_nodelay(true);  // small JSON answers: no wait for the peer's ack
    // An open connection occupies a pool thread even between requests, so both the number of
    // requests and the idle seconds are bounded.
    http_.set_keep_alive_max_count(100);
    http_.set_keep_alive_timeout(5);
    Routes();
}

ScoresServer::~ScoresServer() {
    Stop();
}

// With the defaults this is 65536 + 3600 * 4096 = 14811136 bytes. The cast drops a fraction of a
// second from the game-time bound.
size_t ScoresServer::ProofLimitBytes() const {
    return 65536 + static_cast<size_t>(config_.maxGameSeconds) * config_.proofBytesPerGameSecond;
}

// Port 0 lets the system choose, and the chosen port is returned so the caller can announce it.
// Both ways give -1 on failure.
int ScoresServer::Bind() {
    if (config_.port == 0) return http_.bind_to_any_port(config_.host);
    return http_.bind_to_port(config_.host, config_.port) ? config_.port : -1;
}

// Blocks the calling thread until Stop is called from another one, and serves the socket that Bind
// opened.
bool ScoresServer::Run() {
    return http_.listen_after_bind();
}

void ScoresServer::Stop() {
    http_.stop();
}

// Gives the address that rate limits and log lines are keyed by. With P1 and P2 trusted, a
// connection from P1 carrying "A, B, P2" passes over P2 and yields B; A is never looked at.
std::string ScoresServer::ClientAddress(const Request& req) const {
    const auto trusted = [&](const std::string& a) {
        return std::find(config_.trustedProxies.begin(), config_.trustedProxies.end(), a) !=
               config_.trustedProxies.end();
    };
    // From a peer that is not a listed proxy the header is only the client's own word, so it is
    // ignored.
    if (!trusted(req.remote_addr) || !req.has_header("X-Forwarded-For")) return req.remote_addr;
    // Each proxy appends the address it was reached from: the client is the last one that no
    // trusted proxy added. Anything further left was written by the client itself.
    std::string chain;
    // The header may occur several times; joined in order with commas, the lines mean the same as
    // one long list.
    const size_t n = req.get_header_value_count("X-Forwarded-For");
    for (size_t i = 0; i < n; ++i) {
        chain += (i ? "," : "") + req.get_header_value("X-Forwarded-For", i);
    }
    std::string_view rest = chain;
    while (!rest.empty()) {
        // Takes the last item, then cuts it and its comma off. Without a comma the item is all
        // that is left, and the loop ends after it.
        const size_t comma = rest.rfind(',');
        const std::string hop =
            Trim(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        // Past an item that is no address the chain cannot be followed, so the connection's own
        // address is used, as it is when every hop is trusted.
        if (!IsAddress(hop)) break;
        if (!trusted(hop)) return hop;
    }
    return req.remote_addr;
}

// Before the body is read: the origin, the size, the address's request rate.
httplib::Server::HandlerResponse ScoresServer::Screen(const Request& req, Response& res) {
    using R = httplib::Server::HandlerResponse;
    // Set before any check so that refusals carry these headers as well.
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    const std::string origin = req.get_header_value("Origin");
    // The comparison is exact. The test for an empty origin matters when pageOrigin is empty:
    // without it, a request with no Origin header would count as allowed.
    const bool allowedOrigin = !origin.empty() && origin == config_.pageOrigin;
    if (allowedOrigin) {
        res.set_header("Access-Control-Allow-Origin", origin);
        // The answer differs by origin, so a cache must not hand one origin's copy to another.
        res.set_header("Vary", "Origin");
    }
    // A browser's preflight is answered here whatever its path, and it uses up none of the
    // address's request allowance.
    if (req.method == "OPTIONS") {
        if (!allowedOrigin) {
            Fail(res, 403, "requests from this origin are not allowed");
            return R::Handled;
        }
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "600");
        return R::Handled;
    }
    int retry = 0;
    // Take fills retry with the wait that Retry-After reports. This comes before the body checks,
    // so requests refused by those count against the rate too.
    if (!requests_.Take(ClientAddress(req), &retry)) {
        res.set_header("Retry-After", std::to_string(retry));
        Fail(res, 429, "too many requests from this address; try again later");
        return R::Handled;
    }
    // A chunked body announces no size, so it could not be held to the route's limit before it is
    // read.
    if (req.has_header("Transfer-Encoding")) {
        Fail(res, 411, "a request body needs a Content-Length");
        return R::Handled;
    }
    // A form-encoded body would meet the HTTP library's own small limit for forms: say so.
    const std::string length0 = req.get_header_value("Content-Length");
    // rfind from position 0 is a prefix test, so "application/json; charset=utf-8" passes. An
    // absent or zero length means no body, and then no content type is needed.
    if (!length0.empty() && length0 != "0" &&
        req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
        Fail(res, 415, "send the body as Content-Type: application/json");
        return R::Handled;
    }
    // Only a submission may carry a large body. "/scores" has 7 characters, and the size test
    // keeps the subtraction from wrapping on shorter paths.
    const bool proofRoute = req.method == "POST" && req.path.size() > 7 &&
                            req.path.compare(req.path.size() - 7, 7, "/scores") == 0;
    const size_t limit = proofRoute ? ProofLimitBytes() : kSmallBodyBytes;
    const std::string length = req.get_header_value("Content-Length");
    if (!length.empty()) {
        // At most 18 digits always fit an unsigned 64-bit number, so stoull cannot throw. A length
        // equal to the limit passes; one that is not plain digits is refused with the same 413.
        const bool digits =
            length.size() <= 18 &&
            std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoull(length) > limit) {
            Fail(res, 413,
                 "the request body is larger than the " + std::to_string(limit) +
                     " bytes this request may have");
            return R::Handled;
        }
    }
    return R::Unhandled;
}

// Sets the hooks around the handlers first, then the endpoints. In the board patterns [^/]+ keeps
// the name to one path segment, which the handlers read as matches[1].
void ScoresServer::Routes() {
    http_.set_pre_routing_handler([this](const Request& q, Response& s) { return Screen(q, s); });
    // Exceptions that leave a handler, such as the store's runtime_error, end up here. Rethrowing
    // is how the text is reached; it goes to the log, while the client gets a general sentence.
    http_.set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        LogLine("error in " + req.method + " " + EscapeLogText(req.path) + ": " +
                EscapeLogText(what));
        Fail(res, 500, "the service failed on this request; nothing was changed");
    });
    // Runs for error statuses, including those a handler set through Fail. A body already there is
    // kept, so this only words the errors the library raised itself.
    http_.set_error_handler([](const Request&, Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 404) Fail(res, 404, "no such endpoint");
        if (res.status == 413) Fail(res, 413, "the request body is too large");
        if (res.status == 400) Fail(res, 400, "the request could not be read");
    });
    // Logs the path without the query or the headers, so the bearer token stays out of the line.
    http_.set_logger([this](const Request& req, const Response& res) {
        LogLine(ClientAddress(req) + " " + req.method + " " + EscapeLogText(req.path) + " " +
                std::to_string(res.status));
    });

    // Reading the schema version makes this a check of the database as well: if the store throws,
    // the answer is a 500.
    http_.Get("/v1/health", [this](const Request&, Response& res) {
        Reply(res, 200, {{"ok", true}, {"schema", store_->SchemaVersion()}});
    });
    http_.Post("/v1/accounts", [this](const Request& q, Response& s) { CreateAccount(q, s); });
    http_.Get("/v1/accounts/me", [this](const Request& q, Response& s) { ShowAccount(q, s); });
    http_.Put("/v1/accounts/me/name", [this](const Request& q, Response& s) { Rename(q, s); });
    http_.Post(R"(/v1/boards/([^/]+)/scores)",
               [this](const Request& q, Response& s) { SubmitScore(q, s); });
    http_.Get(R"(/v1/boards/([^/]+)/top)",
              [this](const Request& q, Response& s) { ShowTop(q, s); });
    http_.Get(R"(/v1/boards/([^/]+)/me)",
              [this](const Request& q, Response& s) { ShowRank(q, s); });
}

// An empty result means the 401 is already written, and the caller must return without touching
// the response.
std::optional<Account> ScoresServer::Authorised(const Request& req, Response& res) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    const std::string token = header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : "";
    // A token is exactly 64 lower-case hex digits. Testing the shape first spares a hash and a
    // query for anything else.
    const bool wellFormed =
        token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        });
    if (wellFormed) {
        if (auto account = store_->FindAccount(Sha256Hex(token))) return account;
    }
    Fail(res, 401, "this needs the token of an account: Authorization: Bearer <token>");
    return std::nullopt;
}

// On false the 404 is already written and the caller just returns. The comparison with the
// configured boards is exact.
bool ScoresServer::KnownBoard(const std::string& board, Response& res) const {
    if (std::find(config_.boards.begin(), config_.boards.end(), board) != config_.boards.end()) {
        return true;
    }
    Fail(res, 404, "there is no board named \"" + EscapeLogText(board, 64) + "\"");
    return false;
}

// The body is optional, and without a name the account gets a numbered one. The name is checked
// before the limiter is asked, so a refused name uses up none of the address's new accounts.
void ScoresServer::CreateAccount(const Request& req, Response& res) {
    std::string name = "Player " + std::to_string(RandomNameNumber());
    if (!req.body.empty()) {
        // With these arguments a syntax error yields a discarded value instead of an exception, so
        // bad JSON becomes a 400 here and not a 500.
        const json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            return Fail(res, 400, "the body is not a JSON object");
        }
        if (body.contains("name")) {
            if (!body["name"].is_string()) return Fail(res, 400, "the name is not a text");
            name = body["name"].get<std::string>();
            if (auto why = CheckDisplayName(name)) return Fail(res, 400, "bad name", *why);
        }
    }
    const std::string address = ClientAddress(req);
    int retry = 0;
    if (!accounts_.Take(address, &retry)) {
        res.set_header("Retry-After", std::to_string(retry));
        return Fail(res, 429, "too many new accounts from this address; try again later");
    }
    // The store receives only the token's hash, so this reply is the one time the token is handed
    // out; it cannot be read back later.
    const std::string token = NewToken();
    const Account account = store_->CreateAccount(Sha256Hex(token), name);
    LogLine("account " + std::to_string(account.id) + " created from " + address + " as " +
            Quoted(name));
    Reply(res, 201, {{"token", token}, {"accountId", account.id}, {"name", account.name}});
}

void ScoresServer::ShowAccount(const Request& req, Response& res) {
    const auto account = Authorised(req, res);
    if (!account) return;
    Reply(res, 200, {{"accountId", account->id}, {"name", account->name}});
}

void ScoresServer::Rename(const Request& req, Response& res) {
    const auto account = Authorised(req, res);
    if (!account) return;
    const json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("name") ||
        !body["name"].is_string()) {
        return Fail(res, 400, "the body must be {\"name\": \"...\"}");
    }
    const std::string name = body["name"].get<std::string>();
    if (auto why = CheckDisplayName(name)) return Fail(res, 400, "bad name", *why);
    int retry = 0;
    // SubmitScore takes from the same key, so renames and submissions share one allowance. Here it
    // is charged only after the name has passed its checks.
    if (!writes_.Take("account " + std::to_string(account->id), &retry)) {
        res.set_header("Retry-After", std::to_string(retry));
        return Fail(res, 429, "too many changes from this account; try again later");
    }
    store_->SetName(account->id, name);
    LogLine("account " + std::to_string(account->id) + " renamed " + Quoted(name));
    Reply(res, 200, {{"accountId", account->id}, {"name", name}});
}

// Checks run from cheap to costly: board, account, allowance, shape of the proof, build, the
// account's best and known proofs. Only what passes them all waits for a slot and starts the game,
// and only a reproduced score reaches Submit.
void ScoresServer::SubmitScore(const Request& req, Response& res) {
    const std::string board = req.matches[1];
    if (!KnownBoard(board, res)) return;
    const auto account = Authorised(req, res);
    if (!account) return;
    int retry = 0;
    // Charged before the body is parsed, so malformed proofs use up the allowance too.
    if (!writes_.Take("account " + std::to_string(account->id), &retry)) {
        res.set_header("Retry-After", std::to_string(retry));
        return Fail(res, 429, "too many submissions from this account; try again later");
    }
    const json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("proof") ||
        !body["proof"].is_object()) {
        return Fail(res, 400, "the body must be {\"proof\": {...}}");
    }
    const json& proof = body["proof"];
    // Indexing a const json object with a missing key is undefined, so the key is looked up first
    // and absence becomes a null pointer.
    const auto field = [&](const char* name) -> const json* {
        return proof.contains(name) ? &proof[name] : nullptr;
    };
    const json* build = field("build");
    const json* seed = field("seed");
    const json* score = field("score");
    if (!build || !build->is_string()) return Fail(res, 400, "the proof has no build id");
    if (!seed || !seed->is_number_integer()) return Fail(res, 400, "the proof has no seed");
    // A JSON integer too large for int64_t turns negative in the conversion and fails the lower
    // bound. A number such as 5.0 is not an integer to the library and is refused as well.
    if (!score || !score->is_number_integer() || score->get<int64_t>() < 0 ||
        score->get<int64_t>() > kMaxScore) {
        return Fail(
            res, 400,
            "the proof's score is not a whole number from 0 to " + std::to_string(kMaxScore));
    }
    // The score beside the proof is optional, but if it is sent it has to agree with the proof's.
    if (body.contains("score") && body["score"] != *score) {
        return Fail(res, 400, "the score differs from the proof's");
    }
    const std::string buildId = build->get<std::string>();
    const int64_t claimed = score->get<int64_t>();
    const std::string who =
        "account " + std::to_string(account->id) + " on " + EscapeLogText(board, 64) + ": ";
    const auto game = builds_.Game(buildId);
    if (!game) {
        LogLine(who + "proof of " + std::to_string(claimed) + " from unknown build " +
                Quoted(buildId));
        return Fail(res, 422, "the proof was refused",
                    "build \"" + EscapeLogText(buildId, 64) +
                        "\" is not one this service accepts; update the game");
    }
    // A score at or below the account's best changes nothing, so it is not replayed.
    if (const auto best = store_->BestScore(board, account->id); best && *best >= claimed) {
        // Answered with 200 because nothing is wrong with the request. With a best of 500, claims
        // of 400 and 500 end here and 501 goes on to the replay.
        return Reply(res, 200,
                     {{"stored", false},
                      {"best", *best},
                      {"reason", "not above this account's best of " + std::to_string(*best)}});
    }
    // Writing the parsed proof out again sorts its keys and drops its spacing, so the same proof
    // in another layout has the same hash. This text is also what gets replayed.
    const std::string proofText = proof.dump();
    const std::string proofSha = Sha256Hex(proofText);
    // Saves a replay of a proof already stored. Submit checks again in its transaction, because
    // two requests with one proof can both pass here.
    if (store_->ProofKnown(proofSha)) {
        return Fail(res, 409, "the proof was refused", "this proof was accepted before");
    }

    // The request waits on its own HTTP thread for up to replayQueueSeconds; after that the client
    // is told to come back in 5 seconds.
    if (!replaySlots_.try_acquire_for(std::chrono::duration<double>(config_.replayQueueSeconds))) {
        res.set_header("Retry-After", "5");
        return Fail(res, 503, "every replay worker is busy; try again shortly");
    }
    ReplayLimits limits;
    limits.maxGameSeconds = config_.maxGameSeconds;
    limits.child.wallSeconds = config_.replayWallSeconds;
    // Megabytes to bytes: 1024 becomes 1073741824, and 0 stays 0, which means no limit.
    limits.child.memoryBytes = config_.replayMemoryMb << 20;
    // Started after the slot is taken, so the logged time is that of the replay without the
    // queueing.
    const auto t0 = std::chrono::steady_clock::now();
    const ReplayVerdict verdict = VerifyProof(*game, proofText, claimed, limits, config_.workDir);
    // Given back before the verdict is handled, so the next proof need not wait for the database.
    replaySlots_.release();
    char took[32];
    std::snprintf(took, sizeof took, "%.2f s",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    if (!verdict.ok) {
        LogLine(who + "proof of " + std::to_string(claimed) + " refused after " + took + ": " +
                EscapeLogText(verdict.reason));
        // A replay that could not run says nothing about the proof, so the client gets a 503 and
        // may try again, while a 422 is a refusal.
        if (verdict.serverFault) {
            return Fail(res, 503, "the proof could not be replayed now; try again later");
        }
        return Fail(res, 422, "the proof was refused", verdict.reason);
    }

    ProofRecord record{board, account->id, claimed, buildId, seed->get<int64_t>(), proofSha};
    const SubmitResult stored = store_->Submit(record);
    if (stored.outcome == SubmitOutcome::DuplicateProof) {
        return Fail(res, 409, "the proof was refused", "this proof was accepted before");
    }
    // "stored" can still be false here: another submission of the same account may have raised its
    // best while this one was being replayed.
    json reply = {{"stored", stored.outcome == SubmitOutcome::Stored}, {"best", stored.best}};
    // Zero neighbours ask for the rank and total only. This is a separate read after the commit,
    // so it can already include other players' newer scores.
    if (const auto rank = store_->Rank(board, account->id, 0)) {
        reply["rank"] = rank->you.rank;
        reply["total"] = rank->total;
    }
    LogLine(
        who + "score " + std::to_string(claimed) +
        (stored.outcome == SubmitOutcome::Stored ? " proven and stored" : " proven, not above") +
        " (replay " + took + ", " + std::to_string(verdict.gameSeconds) + " game s)");
    Reply(res, 200, reply);
}

// The account is optional here, but an Authorization header that is sent must be valid; a bad one
// gets the 401 and not the anonymous list.
void ScoresServer::ShowTop(const Request& req, Response& res) {
    const std::string board = req.matches[1];
    if (!KnownBoard(board, res)) return;
    const auto n = IntParam(req, "n", 10, 1, 100);
    if (!n) return Fail(res, 400, "n is a whole number from 1 to 100");
    int64_t you = 0;
    if (req.has_header("Authorization")) {
        const auto account = Authorised(req, res);
        if (!account) return;
        you = account->id;
    }
    json entries = json::array();
    for (const Entry& e : store_->Top(board, *n)) entries.push_back(EntryJson(e, you));
    Reply(res, 200, {{"board", board}, {"entries", entries}});
}

void ScoresServer::ShowRank(const Request& req, Response& res) {
    const std::string board = req.matches[1];
    if (!KnownBoard(board, res)) return;
    const auto neighbours = IntParam(req, "neighbours", 2, 0, 10);
    if (!neighbours) return Fail(res, 400, "neighbours is a whole number from 0 to 10");
    const auto account = Authorised(req, res);
    if (!account) return;
    const auto view = store_->Rank(board, account->id, *neighbours);
    // The account exists but has nothing on this board, which is reported as a 404 with its own
    // text.
    if (!view) return Fail(res, 404, "this account has no score on this board yet");
    // Both lists run outward from the caller, nearest first: for a score of 50 with 60 and 70
    // above it, "above" is 60, then 70.
    json above = json::array(), below = json::array();
    for (const Entry& e : view->above) above.push_back(EntryJson(e, account->id));
    for (const Entry& e : view->below) below.push_back(EntryJson(e, account->id));
    Reply(res, 200,
          {{"rank", view->you.rank},
           {"score", view->you.score},
           {"name", view->you.name},
           {"total", view->total},
           {"above", above},
           {"below", below}});
}

}  // namespace scores
