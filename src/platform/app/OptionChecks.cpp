#include "platform/app/OptionChecks.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <system_error>

namespace pd {

namespace fs = std::filesystem;

std::string CheckSeconds(const std::string& option, double seconds, bool zeroAllowed) {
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
    bool ok = first.ec == std::errc() && first.ptr != end && (*first.ptr == 'x');
    if (ok) {
        const auto second = std::from_chars(first.ptr + 1, end, h);
        ok = second.ec == std::errc() && second.ptr == end;
    }
    if (!ok || w < kMin || h < kMin || w > kMax || h > kMax) {
        return "--window-size must be WIDTHxHEIGHT in pixels, each from 64 to 16384, not \"" +
               text + "\"";
    }
    width = w;
    height = h;
    return {};
}

std::string CheckOutputPath(const std::string& option, const fs::path& out,
                            const fs::path& dataDir) {
    if (out.empty() || dataDir.empty()) return {};
    std::error_code ec;
    const fs::path data = fs::weakly_canonical(fs::absolute(dataDir, ec), ec);
    // Existing parts of the path are resolved, links included, so a link into the data folder
    // is seen for what it is.
    const fs::path target = fs::weakly_canonical(fs::absolute(out, ec), ec);
    const std::string refusal = option + " " + out.string() +
                                " would overwrite a file of the data folder " + dataDir.string() +
                                "; choose a path outside it";
    auto d = data.begin();
    auto t = target.begin();
    while (d != data.end() && t != target.end() && *d == *t) {
        ++d;
        ++t;
    }
    // Trailing empty element of a path ending in '/'.
    if (d != data.end() && d->empty()) ++d;
    if (d == data.end()) return refusal;
    // A hard link elsewhere to one of the data folder's files is the same file.
    struct stat o {};
    if (::stat(target.c_str(), &o) != 0) return {};
    for (fs::recursive_directory_iterator it(data, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat s {};
        if (::lstat(it->path().c_str(), &s) == 0 && s.st_dev == o.st_dev && s.st_ino == o.st_ino) {
            return refusal;
        }
    }
    return {};
}

}  // namespace pd
