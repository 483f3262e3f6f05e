/*
 * Makes text fit for a one-line log and delivers each line to stderr or the page console, to an
 * optional file and to memory. Callers pass outside values through EscapeForLog first; Write then
 * escapes leftover control bytes, takes the mutex and tries the destinations in turn. The two
 * failure flags are shared between calls, so a native stream that failed once is skipped until,
 * for the file, OpenFile installs a new one.
 */
#include "platform/core/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/FileIo.h"

namespace pd {

namespace {

bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

void AppendEscape(std::string& out, unsigned char c) {
    static const char* hex = "0123456789abcdef";
    if (c == '\n') {
        out += "\\n";
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\\') {
        out += "\\\\";
    } else {
        out += "\\x";
        // Two digits are written even for small values, so a digit that follows in the text is not
        // taken for part of the escape: byte 0x1b gives hex[1] and hex[11], that is \x1b.
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}

// The line part of the rule: control bytes only. A backslash here may be the start of an escape
// a caller already made, so it stays as it is.
std::string EscapeControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            AppendEscape(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace

std::string EscapeForLog(std::string_view text) {
    std::size_t shown = text.size();
    if (shown > kLogValueBytes) {
        // The limit counts input bytes, so escapes can make the result longer. text[shown] is the
        // first byte left out: if a three-byte character starts at 255, bytes 256 and 257 are
        // continuations, and the cut moves from 256 back to 255.
        shown = kLogValueBytes;
        // Back to the first byte of a character, so the cut never splits one.
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80) --shown;
    }
    std::string out;
    out.reserve(shown + 16);
    std::size_t plain = 0;  // start of the run of bytes that need no escape
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c) && c != '\\') continue;
        // Plain bytes are copied as runs. For "a", line feed, "b", the stop at i = 1 copies "a"
        // and sets plain to 2; the append after the loop brings the "b".
        out.append(text, plain, i - plain);
        plain = i + 1;
        AppendEscape(out, c);
    }
    out.append(text, plain, shown - plain);
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

Log::~Log() {
    if (fileFd_ >= 0) ::close(fileFd_);
}

bool Log::OpenFile(const std::filesystem::path& path, const std::filesystem::path& dataDir,
                   std::string& error) {
    // Opened before the lock is taken, so other threads can go on logging meanwhile. On failure
    // the file already in use stays in place.
    const int fd = OpenOutputFile(path, dataDir, error);
    if (fd < 0) return false;
    std::lock_guard lock(mutex_);
    if (fileFd_ >= 0) ::close(fileFd_);
    fileFd_ = fd;
    filePath_ = path;
    fileFailed_ = false;
    return true;
}

bool Log::FileFailed() const {
    std::lock_guard lock(mutex_);
    return fileFailed_;
}

bool Log::EchoFailed() const {
    std::lock_guard lock(mutex_);
    return echoFailed_;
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

bool Log::WriteLine(int fd, std::string_view line) {
    // One write for the line and its end where it fits, so lines of two threads never mix.
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole += '\n';
    std::size_t done = 0;
    // write may take only part of the buffer, so the loop goes on from done. A signal that
    // interrupts it before any byte is written is a retry, not a failure.
    while (done < whole.size()) {
        const ssize_t n = ::write(fd, whole.data() + done, whole.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void Log::Write(Level level, std::string_view text) {
    const bool clean = std::none_of(text.begin(), text.end(), [](char c) {
        return NeedsEscape(static_cast<unsigned char>(c));
    });
    // Declared outside the branch because line may be a view into it. Text without control bytes
    // is used as it is, with no copy.
    std::string escaped;
    if (!clean) escaped = EscapeControlBytes(text);
    const std::string_view line = clean ? text : std::string_view(escaped);

    std::lock_guard lock(mutex_);
#ifdef __EMSCRIPTEN__
    // A page's console tells the levels apart; stderr would make every line a warning.
    if (echo_) {
        // The view need not end in a zero byte, which UTF8ToString looks for. The script also
        // relies on the order of Level: 0 is Info, 1 is Warning, the rest are errors.
        const std::string copy(line);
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
            static_cast<int>(level), copy.c_str());
    }
#else
    if (echo_ && !echoFailed_ && !WriteLine(STDERR_FILENO, line)) {
        echoFailed_ = true;
        // errno is turned into text before the next write can overwrite it. The notice reaches the
        // file ahead of the line that failed.
        const std::string why = ErrnoText(errno);
        if (fileFd_ >= 0 && !fileFailed_) {
            // The file is the other stream; stderr is gone.
            WriteLine(fileFd_, "log: cannot write to stderr (" + why +
                                   "); its lines are dropped from here on");
        }
    }
#endif
    if (fileFd_ >= 0 && !fileFailed_ && !WriteLine(fileFd_, line)) {
        fileFailed_ = true;
        const std::string why = ErrnoText(errno);
        // This asks only whether stderr has failed, not echo_, so the loss of the file is told
        // there even with echo off.
        if (!echoFailed_) {
            WriteLine(STDERR_FILENO, "log: cannot write the log file " +
                                         EscapeForLog(filePath_.string()) + " (" + why +
                                         "); its lines are dropped from here on");
        }
    }
    // Kept whether or not the streams took it, and in its escaped form, which is what Has and
    // Count compare against.
    if (keep_) lines_.emplace_back(Line{level, std::string(line)});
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

}  // namespace pd
