#pragma once
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>  // for the many callers that came to rely on it
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pd {

// The most of one outside value a log line shows; the rest is cut and its length told.
inline constexpr std::size_t kLogValueBytes = 256;

// The one rule for a text from outside (a setting, a file or scene name, a script word, a
// player's name) on its way into a log line or a message: a line feed as \n, a carriage return
// as \r, every other control byte as \xNN, the backslash as \\, so no value can end a line,
// start a forged one or drive a terminal, and every escape reads back unambiguously. UTF-8 is
// kept. A value longer than kLogValueBytes is cut there (on a character boundary) and ends
// "... (N bytes)".
std::string EscapeForLog(std::string_view text);

// The game's log: every line goes to stderr, to the --log file when one is open, and is kept
// in memory so tests can read exactly what was written.
//
// The writer applies the rule's line part to every line it is given: a control byte that
// reached it unescaped (a caller that forgot EscapeForLog) is written as its escape, so one
// call is always one line. The game's own texts hold no control bytes and pass exactly.
//
// A stream that cannot be written (stderr to a closed pipe, the log file on a full disk) is
// dropped, with one line saying so on the other one; the run goes on.
class Log {
public:
    enum class Level { Info, Warning, Error };
    struct Line {
        Level level;
        std::string text;
    };

    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Info(std::string_view text) { Write(Level::Info, text); }
    void Warning(std::string_view text) { Write(Level::Warning, text); }
    void Error(std::string_view text) { Write(Level::Error, text); }

    // Opens (creates or truncates) the log file as an output: never through a link at its
    // name, never in `dataDir` or below it (see OpenOutputFile). False and why otherwise.
    bool OpenFile(const std::filesystem::path& path, const std::filesystem::path& dataDir,
                  std::string& error);
    // True once a line could not be written to the log file (a full disk, /dev/full).
    bool FileFailed() const;
    // True once stderr could not be written (its reader went away).
    bool EchoFailed() const;
    // Settings may change while another thread logs (the preference writer does).
    void SetEcho(bool echo);  // stderr on or off (benchmarks turn it off)
    void SetKeep(bool keep);  // long runs need not keep every line in memory

    // Not locked: read it from the main thread while no other thread writes (after a Flush).
    const std::vector<Line>& Lines() const { return lines_; }
    bool Has(std::string_view text) const;  // a line equal to text
    int Count(std::string_view text) const;
    void Clear();

private:
    void Write(Level level, std::string_view text);
    // Under mutex_: one whole line to a stream; false (and errno) when it could not be written.
    static bool WriteLine(int fd, std::string_view line);

    std::vector<Line> lines_;
    std::filesystem::path filePath_;
    int fileFd_ = -1;
    mutable std::mutex mutex_;  // the pref writer thread may log too
    bool fileFailed_ = false;
    bool echoFailed_ = false;
    bool echo_ = true;
    bool keep_ = true;
};

}  // namespace pd
