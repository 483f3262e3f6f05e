/*
 * Checks that ReadSettings leaves out what it cannot use, keeps the other entries and logs the
 * reason, and that IsAllowedLink decides which link targets pass. Settings text goes in as a
 * string, with a fresh Log for each case so that line counts start from zero. The link check is
 * also called directly.
 */
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace pd {
namespace {

TEST(Settings, BadEntriesAreReportedAndLeftOutTheRestIsKept) {
    struct Case {
        const char* text;
        const char* expectedLog;  // a part of the one line logged
        const char* keptKey;      // a key that must survive, or ""
    } cases[] = {
        {R"J({"firstScene": "Boot", "colour": 1})J", "unknown key \"colour\"", "firstScene"},
        {R"J({"firstScene": "Boot", "links": {"site": "javascript:alert(1)"}})J",
         "links.site: only http, https and market links are allowed", "firstScene"},
        {R"J({"links": {"policy": "file:///etc/passwd", "site": "https://example.com"}})J",
         "links.policy", "links"},
        {R"J({"links": "https://example.com"})J", "links must be an object", ""},
        {R"J([1, 2])J", "not a valid settings file", ""},
        {R"J({"firstScene": )J", "not a valid settings file", ""},
    };
    for (const auto& c : cases) {
        Log log;
        log.SetEcho(false);
        Json j = ReadSettings(c.text, "settings.json", log);
        // Exactly one line per case: a second message about the same entry fails here, and the [0]
        // below needs a line to exist.
        ASSERT_EQ(log.Lines().size(), 1u) << c.text;
        EXPECT_NE(log.Lines()[0].text.find(c.expectedLog), std::string::npos)
            << log.Lines()[0].text;
        EXPECT_EQ(log.Lines()[0].text.rfind("settings.json: ", 0), 0u);
        // An empty keptKey skips this check, for texts that leave no other entry to keep.
        if (*c.keptKey) {
            EXPECT_TRUE(j.contains(c.keptKey)) << c.text;
        }
    }
    Log log;
    Json j = ReadSettings(R"J({"links": {"policy": "file:///x", "site": "https://example.com"}})J",
                          "s", log);
    EXPECT_EQ(j["links"].size(), 1u);
    EXPECT_EQ(j["links"]["site"], "https://example.com");
}

TEST(Settings, OnlyWebAndStoreLinksAreAllowed) {
    for (const char* ok : {"https://example.com/privacy", "http://example.com",
                           "market://details?id=com.paddledunk.game", "HTTPS://EXAMPLE.COM"}) {
        EXPECT_TRUE(IsAllowedLink(ok)) << ok;
    }
    // Besides other schemes, these cover a scheme with nothing after it, and spaces or control
    // characters inside an otherwise good link.
    for (const char* bad :
         {"file:///etc/passwd", "javascript:alert(1)J", "https:", "https://", "ftp://example.com",
          "", "example.com", "-x https://a", "market:", "market:$(touch x)", "https://a.com/x y",
          "https://a.com\nb", "market://details?id=a\tb", "https://a.com/\x7f"}) {
        EXPECT_FALSE(IsAllowedLink(bad)) << bad;
    }
}

}  // namespace
}  // namespace pd
