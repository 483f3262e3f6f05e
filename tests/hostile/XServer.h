#pragma once
// A private X server for the tests that need a real window, and the small helpers around it.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

namespace pd::test {

namespace fs = std::filesystem;

inline std::optional<fs::path> InPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        const fs::path p = fs::path(dir) / program;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

inline std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

// A private X server on a display number it picks itself, gone with this object. The server
// takes the first number it can lock and writes it back once it listens, so two of these (or an
// xvfb-run beside them) never share a display and a stale socket is never taken for a server.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const fs::path& xvfb) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            std::freopen("/dev/null", "w", stderr);
            const std::string fd = std::to_string(fds[1]);
            ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2100x3100x24",
                    "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // A loaded machine can take a while to start a server; a dead one closes the pipe.
        while (::poll(&p, 1, 30000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (c == '\n' && !number.empty()) name_ = ":" + number;
        // On a loaded machine a client's first connection can still be turned away just after
        // the server said it listens: wait until one is taken, so a game started next finds it.
        for (int i = 0; i < 100 && !name_.empty(); ++i) {
            const std::string probe =
                "DISPLAY=" + name_ + " xdotool getdisplaygeometry >/dev/null 2>&1";
            if (std::system(probe.c_str()) == 0) break;
            ::usleep(100 * 1000);
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Whether the process is still running; an ended one is left for its owner to reap.
inline bool Running(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

}  // namespace pd::test
