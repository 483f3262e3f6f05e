#pragma once

namespace pd {

// SIGTERM, SIGINT and SIGHUP ask the run to end in order (the preferences flushed, no temporary
// left) instead of killing it mid-write. While an object lives, those signals only note
// themselves; the main loop asks Received() once a frame. SIGPIPE is caught and does nothing:
// a log whose reader went away (`game 2>&1 | head`) is dropped by the log, never the run. Handlers
// are process-wide, so there is one object at a time; it puts back the handlers it found.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signal that asked to quit, or 0.
    static int Received();
    // The exit code a run ended by `signal` returns, as a shell reports a process it ended.
    static int ExitCode(int signal) { return 128 + signal; }
};

}  // namespace pd
