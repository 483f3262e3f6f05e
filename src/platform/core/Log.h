#pragma once
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pd {

// The game's log: every line goes to stderr, to the --log file when one is open, and is kept
// in memory so tests can read exactly what was written.
class Log {
public:
    enum class Level { Info, Warning, Error };
    struct Line {
        Level level;
        std::string text;
    };

    void Info(std::string_view text) { Write(Level::Info, text); }
    void Warning(std::string_view text) { Write(Level::Warning, text); }
    void Error(std::string_view text) { Write(Level::Error, text); }

    bool OpenFile(const std::string& path);
    // True once a line could not be written to the log file (a full disk, /dev/full).
    bool FileFailed() const;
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

    std::vector<Line> lines_;
    std::ofstream file_;
    mutable std::mutex mutex_;  // the pref writer thread may log too
    bool fileFailed_ = false;
    bool echo_ = true;
    bool keep_ = true;
};

// One line, with control characters shown as escapes, for text that came from outside.
std::string EscapeForLog(std::string_view text);

}  // namespace pd
