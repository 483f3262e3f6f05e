/*
 * Sends one request to the scores service by the transport the build has and turns the outcome
 * into a ScoresResponse. With PADDLEDUNK_SCORES_HTTPLIB the call blocks for the answer; otherwise
 * an Emscripten build hands the request to the browser and answers through a callback. Both check
 * the address before sending. No answer is status 0 with an error text, while an HTTP failure such
 * as 404 keeps its status and body and sets no error.
 */
#include "platform/games/ScoresGamesClient.h"

#ifdef PADDLEDUNK_SCORES_HTTPLIB
#include <httplib.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>
#include <vector>
#endif

namespace pd {

#ifdef PADDLEDUNK_SCORES_HTTPLIB

namespace {
constexpr int kConnectSeconds = 10;
// A submission waits for the service to replay the round: half a minute at most, and a margin.
constexpr int kReadSeconds = 60;
}  // namespace

ScoresResponse SendToScores(const std::string& url, const ScoresRequest& request) {
    ScoresResponse out;
    if (!ScoresSettings::CheckUrl(url).empty()) {
        out.error = ScoresSettings::CheckUrl(url);
        return out;
    }
    httplib::Client client(url);
    // https is checked against the system's authorities, and the name against the certificate.
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(kConnectSeconds);
    client.set_read_timeout(kReadSeconds);
    client.set_write_timeout(kReadSeconds);
    // A redirect comes back as the answer itself, so the token is not carried on to an address
    // CheckUrl has not seen.
    client.set_follow_location(false);
    httplib::Headers headers = {{"Accept", "application/json"}};
    if (!request.token.empty()) headers.emplace("Authorization", "Bearer " + request.token);
    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (request.method == "GET") {
        result = client.Get(request.path.c_str(), headers);
    } else if (request.method == "POST") {
        result = client.Post(request.path.c_str(), headers, request.body, "application/json");
    } else if (request.method == "PUT") {
        result = client.Put(request.path.c_str(), headers, request.body, "application/json");
    } else {
        out.error = "unknown method";
        return out;
    }
    if (!result) {
        out.error = "the service cannot be reached (" + httplib::to_string(result.error()) + ")";
        return out;
    }
    out.status = result->status;
    out.body = result->body;
    return out;
}

#else

#ifdef __EMSCRIPTEN__

namespace {
// Keeps alive what the attributes point to: they hold addresses inside body and headers, and
// headers holds one inside auth, so none may change once set.
struct Fetching {
    std::function<void(ScoresResponse)> done;
    std::string method, body, auth;
    std::vector<const char*> headers;
};
// Takes back ownership of the Fetching released into userData, so it must run once per fetch, on
// success or failure.
void Finished(emscripten_fetch_t* fetch) {
    std::unique_ptr<Fetching> f(static_cast<Fetching*>(fetch->userData));
    ScoresResponse r;
    r.status = fetch->status;
    // Copied before emscripten_fetch_close, which frees data.
    if (fetch->numBytes > 0) r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    if (r.status == 0) r.error = "the service cannot be reached";
    emscripten_fetch_close(fetch);
    f->done(std::move(r));
}
}  // namespace

void FetchFromScores(const std::string& url, const ScoresRequest& request,
                     std::function<void(ScoresResponse)> done) {
    // A refusal calls done before this function returns, so the caller must be ready for that.
    if (const std::string why = ScoresSettings::CheckUrl(url); !why.empty()) {
        ScoresResponse r;
        r.error = why;
        done(std::move(r));
        return;
    }
    auto f = std::make_unique<Fetching>();
    f->done = std::move(done);
    f->method = request.method;
    f->body = request.body;
    f->headers = {"Accept", "application/json"};
    if (!request.body.empty()) {
        f->headers.push_back("Content-Type");
        f->headers.push_back("application/json");
    }
    if (!request.token.empty()) {
        f->auth = "Bearer " + request.token;
        f->headers.push_back("Authorization");
        f->headers.push_back(f->auth.c_str());
    }
    // Names and values alternate up to this null: a token without a body makes five entries, two
    // pairs and the null.
    f->headers.push_back(nullptr);
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    // The attributes start zeroed, so leaving out the last byte keeps the name terminated.
    std::strncpy(attr.requestMethod, f->method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.requestHeaders = f->headers.data();
    if (!f->body.empty()) {
        attr.requestData = f->body.data();
        attr.requestDataSize = f->body.size();
    }
    attr.onsuccess = Finished;
    attr.onerror = Finished;
    attr.userData = f.release();
    emscripten_fetch(&attr, (url + request.path).c_str());
}

#endif

ScoresResponse SendToScores(const std::string&, const ScoresRequest&) {
    ScoresResponse out;
    out.error = "this build has no client for the scores service";
    return out;
}

#endif

}  // namespace pd
