#include "platform/games/ScoresGamesClient.h"

#ifdef PADDLEDUNK_SCORES_HTTPLIB
#include <httplib.h>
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

ScoresResponse SendToScores(const std::string&, const ScoresRequest&) {
    ScoresResponse out;
    out.error = "this build has no client for the scores service";
    return out;
}

#endif

}  // namespace pd
