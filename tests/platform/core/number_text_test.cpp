// The printf/strtod number text used where the standard library has no floating-point
// charconv (the browser build), held to the standard one on this machine.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/core/NumberText.h"

namespace pd {
namespace {

// Prints `v` through portable::ToChars and keeps just the characters before the returned end, so
// the helper does not count on a terminating NUL. The argument keeps its own type, float or
// double, because the two need different numbers of digits.
template <class T>
std::string Portable(T v) {
    char buf[64];
    auto [end, ec] = portable::ToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(ec, std::errc());
    return std::string(buf, end);
}

TEST(NumberText, ShortestTextReadsBackExactly) {
    const double doubles[] = {0.0,       -0.0,
                              1.0,       0.1,
                              1.0 / 3.0, -2.5e-300,
                              1e300,     123456789012345678.0,
                              4.9e-324,  1.7976931348623157e308};
    for (double d : doubles) {
        const std::string text = Portable(d);
        double back = 0;
        // The standard reader does the reading back, so a mistake shared by the portable writer
        // and reader cannot cancel out.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(ec, std::errc()) << text;
        EXPECT_EQ(end, text.data() + text.size()) << text;
        // Compares bytes because -0.0 == 0.0, so a lost sign would pass an ordinary comparison.
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << text;
        // No longer than the standard's shortest form, give or take the notation.
        char ref[64];
        const size_t refLen = std::to_chars(ref, ref + sizeof ref, d).ptr - ref;
        EXPECT_LE(text.size(), refLen + 4) << text << " vs " << std::string(ref, refLen);
    }
    // 16777217 is 2^24 + 1, which a float cannot hold, so that entry is really 16777216.
    const float floats[] = {9.07f, 0.1f, -0.0f, 3.0f, 1e-45f, 3.4028235e38f, 16777217.0f};
    for (float f : floats) {
        const std::string text = Portable(f);
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        const float narrowed = static_cast<float>(back);
        EXPECT_EQ(std::memcmp(&narrowed, &f, sizeof f), 0) << text;
    }
    // Widened to double, 9.07f is about 9.0699997, so "9.07" comes out only if the digits are
    // chosen for float precision.
    EXPECT_EQ(Portable(9.07f), "9.07");
    EXPECT_EQ(Portable(std::numeric_limits<double>::infinity()), "inf");
}

TEST(NumberText, ToCharsReportsATooSmallBuffer) {
    char buf[3];
    EXPECT_EQ(portable::ToChars(buf, buf + sizeof buf, 1.0 / 3.0).ec, std::errc::value_too_large);
}

TEST(NumberText, ReaderTakesTheStandardGrammar) {
    struct Case {
        const char* text;
        bool ok;
        size_t used;  // characters read when ok
        double value;
    };
    // A leading space or "+" is refused although strtod takes both, and "0x10" stops after the "0"
    // with one character used, where strtod would read 16.
    const Case cases[] = {
        {"1.5", true, 3, 1.5}, {"-0.25", true, 5, -0.25}, {"2e3", true, 3, 2000},
        {"7 x", true, 1, 7},   {".5", true, 2, 0.5},      {" 1", false, 0, 0},
        {"+1", false, 0, 0},   {"0x10", true, 1, 0},      {"", false, 0, 0},
        {"-", false, 0, 0},    {"abc", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Not NUL-terminated where it matters: the reader must stop at `last`.
        const std::string text = std::string(c.text) + "9";
        // For "1.5" the string is "1.59" with `last` at the 9: a reader that runs on would return
        // 1.59 and four characters instead of 1.5 and three.
        const char* last = text.data() + std::strlen(c.text);
        double v = -1;
        auto [end, ec] = portable::FromChars(text.data(), last, v);
        double ref = -1;
        auto [refEnd, refEc] = std::from_chars(text.data(), last, ref);
        EXPECT_EQ(ec == std::errc(), c.ok) << c.text;
        EXPECT_EQ(ec == std::errc(), refEc == std::errc()) << c.text;
        if (c.ok) {
            EXPECT_EQ(static_cast<size_t>(end - text.data()), c.used) << c.text;
            EXPECT_EQ(end, refEnd) << c.text;
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(v, -1) << c.text << ": a failed read leaves the value alone";
        }
    }
}

}  // namespace
}  // namespace pd
