/*
 * Turns the text of a settings file into a JSON object that holds only usable entries.
 * ReadSettings refuses the text whole when it nests too deeply or is no object, then copies the
 * known keys into a fresh object and checks firstScene and links there. Each link must pass
 * IsAllowedLink, which judges the scheme that SchemeOf cuts from it.
 */
#include "platform/core/Settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/core/JsonNesting.h"
#include "platform/core/Log.h"

namespace pd {

namespace {

// Every top-level section the game reads; anything else is a typo or a leftover.
constexpr std::array<const char*, 6> kKnownKeys = {"firstScene", "physics", "GPGSIds",
                                                   "ads",        "links",   "scores"};

std::string SchemeOf(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    std::string scheme = url.substr(0, colon);
    const bool valid =
        std::isalpha(static_cast<unsigned char>(scheme[0])) &&
        std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    if (!valid) return "";
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

}  // namespace

bool IsAllowedLink(const std::string& url) {
    const std::string scheme = SchemeOf(url);
    if (scheme != "http" && scheme != "https" && scheme != "market") return false;
    // Covers the whole link, not just the scheme. Bytes from 0x80 up pass, so UTF-8 text is
    // allowed.
    if (std::any_of(url.begin(), url.end(),
                    [](unsigned char c) { return c <= 0x20 || c == 0x7f; })) {
        return false;
    }
    // Something must follow "//": a bare scheme opens nothing useful.
    const size_t rest = scheme.size() + 1;
    return url.compare(rest, 2, "//") == 0 && url.size() > rest + 2;
}

Json ReadSettings(const std::string& text, const std::string& file, Log& log) {
    if (JsonNestingDepth(text) > kMaxJsonNesting) {
        log.Error(file + ": nests deeper than " + std::to_string(kMaxJsonNesting) +
                  " levels; it is ignored");
        return Json::object();
    }
    // With false as the last argument, bad text gives a discarded value instead of an exception.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        log.Error(file + ": not a valid settings file (a JSON object); it is ignored");
        return Json::object();
    }
    Json out = Json::object();
    for (auto& [key, value] : j.items()) {
        if (std::find(kKnownKeys.begin(), kKnownKeys.end(), key) == kKnownKeys.end()) {
            log.Warning(file + ": unknown key \"" + EscapeForLog(key) + "\"; it is ignored");
            continue;
        }
        out[key] = value;
    }
    // The app reads it as a text; a number here ended the game before its first frame.
    if (out.contains("firstScene") && !out["firstScene"].is_string()) {
        log.Error(file + ": firstScene must be the name of a scene; it is ignored");
        out.erase("firstScene");
    }
    if (out.contains("links")) {
        Json& links = out["links"];
        if (!links.is_object()) {
            log.Error(file + ": links must be an object of names and URLs; they are ignored");
            out.erase("links");
        } else {
            Json kept = Json::object();
            for (auto& [name, url] : links.items()) {
                // The type is tested first because get<std::string>() throws on a value that is
                // not a string.
                if (!url.is_string() || !IsAllowedLink(url.get<std::string>())) {
                    log.Error(file + ": links." + EscapeForLog(name) +
                              ": only http, https and market links are allowed, with no spaces or "
                              "control characters; it is dropped");
                    continue;
                }
                kept[name] = url;
            }
            // Replaced only after the loop, which walks the old object.
            links = kept;
        }
    }
    return out;
}

}  // namespace pd
