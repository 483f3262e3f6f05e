#include "platform/core/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

namespace pd {

bool Log::OpenFile(const std::string& path) {
    // A FIFO nobody reads would block the stream's open for ever: try it without blocking
    // first, which fails at once for that one and changes nothing for anything else.
    const int probe = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (probe < 0) return false;
    ::close(probe);
    std::lock_guard lock(mutex_);
    file_.open(path, std::ios::out | std::ios::trunc);
    return file_.is_open();
}

bool Log::FileFailed() const {
    std::lock_guard lock(mutex_);
    return fileFailed_;
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

void Log::SetKeep(bool keep) {
    std::lock_guard lock(mutex_);
    keep_ = keep;
}

void Log::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void Log::Write(Level level, std::string_view text) {
    std::lock_guard lock(mutex_);
    if (echo_) {
#ifdef __EMSCRIPTEN__
        // A page's console tells the levels apart; stderr would make every line a warning.
        const std::string line(text);
        EM_ASM(
            {
                var text = UTF8ToString($1);
                if ($0 == 0) {
                    console.log(text);
                } else if ($0 == 1) {
                    console.warn(text);
                } else {
                    console.error(text);
                }
            },
            static_cast<int>(level), line.c_str());
#else
        std::cerr << text << '\n';
#endif
    }
    if (file_.is_open()) {
        file_ << text << '\n';
        file_.flush();  // a killed process still leaves its last lines behind
        if (!file_) fileFailed_ = true;
    }
    if (keep_) lines_.push_back({level, std::string(text)});
}

bool Log::Has(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; });
}

int Log::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.text == text; }));
}

std::string EscapeForLog(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    size_t plain = 0;  // start of the run of bytes that need no escape
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != 0x7f) continue;
        out.append(text, plain, i - plain);
        plain = i + 1;
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out.append(text, plain, text.size() - plain);
    return out;
}

}  // namespace pd
