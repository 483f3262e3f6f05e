#include "platform/prefs/PrefFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

namespace pd {
namespace {

// Every finite float must come back bit for bit, including the ones whose shortest text
// would round differently once read through a double.
TEST(PrefFormatTest, EveryFiniteFloatRoundTripsExactly) {
    std::vector<float> floats = {0.0f,    -0.0f,   9.07f,        0.1f,        1.0f / 3.0f,
                                 FLT_MAX, FLT_MIN, FLT_TRUE_MIN, 16777216.0f, 1e-40f};
    std::mt19937 random(12345);
    // Files of the most values a store holds, 200,000 floats in all.
    for (int round = 0; round < 400; ++round) {
        while (floats.size() < kMaxPrefKeys) {
            const float f = std::bit_cast<float>(static_cast<uint32_t>(random()));
            if (std::isfinite(f)) floats.push_back(f);
        }
        PrefEntries entries;
        for (std::size_t n = 0; n < floats.size(); ++n) {
            entries.emplace_back(std::to_string(n), PrefValue::Float(floats[n]));
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        const PrefDecodeResult back = DecodePrefs(EncodePrefs(entries));
        ASSERT_EQ(back.status, PrefDecodeResult::Status::Ok) << back.reason;
        ASSERT_EQ(back.entries.size(), entries.size());
        for (std::size_t n = 0; n < entries.size(); ++n) {
            ASSERT_TRUE(back.entries[n] == entries[n])
                << entries[n].second.f << " came back as " << back.entries[n].second.f;
        }
        floats.clear();
    }
}

TEST(PrefFormatTest, KeysNeedingEscapesRoundTrip) {
    PrefEntries entries = {
        {std::string("\0nul", 4), PrefValue::Int(1)},        {"\x01\x1f\x7f", PrefValue::Int(2)},
        {"quote\" backslash\\ slash/", PrefValue::Int(3)},   {"tab\tnewline\n", PrefValue::Int(4)},
        {"\xE2\x82\xAC\xF4\x8F\xBF\xBF", PrefValue::Int(5)},  // euro sign, U+10FFFF
    };
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const PrefDecodeResult back = DecodePrefs(EncodePrefs(entries));
    ASSERT_EQ(back.status, PrefDecodeResult::Status::Ok) << back.reason;
    EXPECT_EQ(back.entries, entries);
}

TEST(PrefFormatTest, KeyValidityFollowsUtf8Strictly) {
    const struct {
        std::string key;
        bool valid;
    } cases[] = {
        {"a", true},
        {"", false},
        {std::string(256, 'a'), true},
        {std::string(257, 'a'), false},
        {"\xC3\xA9", true},           // é
        {"\xC3", false},              // cut short
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\xAF", false},      // overlong slash
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xF0\x9F\x8F\x80", true},   // basketball
        {"\x80", false},              // lone continuation byte
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidPrefKey(c.key), c.valid) << KeyForLog(c.key);
}

// The reason for a file that is not JSON says where the reader stopped, for the player's bug
// report; trailing bytes and numbers past a double are faults of the same kind.
TEST(PrefFormatTest, TextThatIsNotJsonSaysWhereItBroke) {
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"{\"format\": 1,", "line 1, column 14"},
        {"{\"format\": 1, \"values\": {}} x", "line 1, column 29"},
        {"{\"format\": 1, \"values\": {\"a\": {\"f\": 1e999}}}", "number overflow"},
    };
    for (const auto& c : cases) {
        const PrefDecodeResult r = DecodePrefs(c.text);
        EXPECT_EQ(r.status, PrefDecodeResult::Status::Bad) << c.text;
        EXPECT_EQ(r.reason.rfind("not valid JSON: ", 0), 0u) << r.reason;
        EXPECT_NE(r.reason.find(c.where), std::string::npos) << r.reason;
    }
}

}  // namespace
}  // namespace pd
