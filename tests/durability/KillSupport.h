#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pd::test {

// A count or seed from the environment, so a long series can be asked for by hand.
inline int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The game binary with these arguments, its output thrown away. With `dummyWindow` it runs in a
// window on SDL's dummy drivers, at the real pace of 60 frames a second.
inline pid_t StartGame(const std::vector<std::string>& args, bool dummyWindow = false) {
    // Everything the child needs is made before the fork: it only execs.
    std::vector<char*> argv{const_cast<char*>(PADDLEDUNK_BINARY)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (dummyWindow) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        execv(PADDLEDUNK_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

// SIGKILL and reap; false when the game had already ended by itself.
inline bool KillAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
}

// The values of the last "prefs saved:" line of a log: what was on disk before the kill.
inline std::map<std::string, long long> LastSaved(const std::filesystem::path& log) {
    std::ifstream in(log);
    std::string line, last;
    while (std::getline(in, line)) {
        if (line.rfind("prefs saved:", 0) == 0) last = line;
    }
    std::map<std::string, long long> out;
    std::istringstream words(last.substr(last.empty() ? 0 : 12));
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) out[word.substr(0, eq)] = std::atoll(word.c_str() + eq + 1);
    }
    return out;
}

}  // namespace pd::test
