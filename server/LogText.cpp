/*
 * Prepares and writes the service's log lines. LogLine prints its text as given, so outside text
 * has to pass through EscapeLogText first.
 */
#include "LogText.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace scores {

std::string EscapeLogText(std::string_view text, size_t maxBytes) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The limit is tested before each input byte, so an escape is not split but may run past it:
    // with 256, a control byte met at 255 makes 259, and the dots make 262, within the 8 spare
    // bytes.
    out.reserve(std::min(text.size(), maxBytes) + 8);
    size_t i = 0;
    for (; i < text.size() && out.size() < maxBytes; ++i) {
        // As a signed char, a byte from 0x80 up would be negative and be taken for a control byte.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (i < text.size()) out += "...";
    return out;
}

void LogLine(std::string_view text) {
    static std::mutex mutex;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::lock_guard lock(mutex);
    std::fprintf(stderr, "%s.%03dZ %.*s\n", stamp, static_cast<int>(millis),
                 static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

}  // namespace scores
