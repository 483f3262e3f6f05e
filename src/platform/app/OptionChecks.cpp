/*
 * Turns option values into either a usable result or a message that names the option. The
 * functions share no state and can be called in any order. Numbers given as text go through
 * std::from_chars and count only when the text is used up to its end, so "12abc" is refused.
 */
#include "platform/app/OptionChecks.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/core/FileIo.h"
#include "platform/core/Log.h"

namespace pd {

namespace fs = std::filesystem;

std::string CheckSeconds(const std::string& option, double seconds, bool zeroAllowed) {
    // Written as negated comparisons so that NaN, which compares false with everything, counts as
    // too low.
    const bool low = zeroAllowed ? !(seconds >= 0) : !(seconds > 0);
    if (!std::isfinite(seconds) || low || seconds > kMaxRunSeconds) {
        return option + " must be a number of seconds " + (zeroAllowed ? "from 0" : "above 0") +
               " up to " + std::to_string(static_cast<long long>(kMaxRunSeconds)) + " (a year)";
    }
    return {};
}

std::optional<uint64_t> ParseSeed(const std::string& text, std::string& error) {
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no sign and no spaces, and reports a number past 2^64 - 1.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) {
        error =
            "--seed must be a whole number from 0 to 18446744073709551615, not \"" + text + "\"";
        return std::nullopt;
    }
    return value;
}

std::string ParseWindowSize(const std::string& text, int& width, int& height) {
    constexpr int kMin = 64, kMax = 16384;
    const char* end = text.data() + text.size();
    int w = 0, h = 0;
    const auto first = std::from_chars(text.data(), end, w);
    // from_chars may stop at the very end, as for "1280", so the pointer is compared with end
    // before it is read. For "1280x720" it stops on the 'x' and the height is read from the
    // character after it.
    bool ok = first.ec == std::errc() && first.ptr != end && (*first.ptr == 'x');
    if (ok) {
        const auto second = std::from_chars(first.ptr + 1, end, h);
        ok = second.ec == std::errc() && second.ptr == end;
    }
    if (!ok || w < kMin || h < kMin || w > kMax || h > kMax) {
        return "--window-size must be WIDTHxHEIGHT in pixels, each from 64 to 16384, not \"" +
               text + "\"";
    }
    // The caller's values are set only once both sizes have passed, so a refused text leaves them
    // as they were.
    width = w;
    height = h;
    return {};
}

std::string CheckOutputPath(const std::string& option, const fs::path& out,
                            const fs::path& dataDir) {
    // An empty path passes without being checked.
    if (out.empty()) return {};
    const OutputVerdict verdict = CheckOutputFile(out, dataDir);
    const std::string named = option + " " + EscapeForLog(out.string());
    switch (verdict.kind) {
        case OutputVerdict::Kind::InDataFolder:
            return named + " would overwrite a file of the data folder " +
                   EscapeForLog(dataDir.string()) + "; choose a path outside it";
        case OutputVerdict::Kind::Link:
            return named +
                   " is a link, and an output is never written through one; choose "
                   "another path";
        case OutputVerdict::Kind::Folder:
            return named + " names a folder; give the path of a file";
        case OutputVerdict::Kind::Ok:
        // Passes like Ok, so an empty result does not promise that the file can be written.
        case OutputVerdict::Kind::NoFolder:  // the write says so when the time comes
            break;
    }
    return {};
}

}  // namespace pd
