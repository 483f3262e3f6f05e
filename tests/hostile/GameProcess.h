#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/prefs/PrefFormat.h"

extern char** environ;

namespace pd::test {

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The preference file every case starts from, and how to tell it is still whole.
inline const char* kGoodPrefs =
    "{\"format\": 1, \"values\": {\"Dunks\": {\"i\": 3}, "
    "\"Stars\": {\"i\": 12}}}";
inline int SavedInt(const std::filesystem::path& dataDir, const std::string& key) {
    const auto decoded = DecodePrefs(ReadAll(dataDir / "prefs.json"));
    if (decoded.status != PrefDecodeResult::Status::Ok) return -1;
    for (const auto& [k, v] : decoded.entries) {
        if (k == key) return v.IsInt() ? v.i : -1;
    }
    return -1;
}

// How the game is started, past its arguments and environment.
struct Spawn {
    // A program (found on PATH) and its arguments that run the game: the game's binary and
    // arguments follow them. Empty: the game itself.
    std::vector<std::string> wrapper;
    // stdout and stderr both go here (a pipe's end the test holds) instead of a file.
    int outFd = -1;
};

// The values of the last "prefs saved:" line of a log's text.
inline std::map<std::string, long long> LastSavedIn(const std::string& text) {
    std::map<std::string, long long> out;
    // At the start of a line: a value from outside quoted in a line of its own never counts.
    size_t at = text.rfind("\nprefs saved:");
    if (at != std::string::npos) {
        ++at;
    } else if (text.rfind("prefs saved:", 0) == 0) {
        at = 0;
    } else {
        return out;
    }
    std::istringstream words(text.substr(at + 12, text.find('\n', at) - at - 12));
    std::string word;
    while (words >> word) {
        const size_t eq = word.find('=');
        if (eq != std::string::npos) out[word.substr(0, eq)] = std::atoll(word.c_str() + eq + 1);
    }
    return out;
}
inline std::map<std::string, long long> LastSaved(const std::filesystem::path& log) {
    return LastSavedIn(ReadAll(log));
}

// The game binary run as a separate process, stdout discarded and stderr kept; a run that does
// not end within its limit is killed and counts as hung, so a hang fails instead of stalling.
class GameProcess {
public:
    // `env`: variables to set; a variable given an empty value is removed.
    GameProcess(std::vector<std::string> args, const std::filesystem::path& scratch,
                std::map<std::string, std::string> env = {}, const Spawn& spawn = {})
        : errFile_(scratch / ("stderr-" + std::to_string(++Serial()) + ".txt")) {
        env.emplace("PADDLEDUNK_ASSETS", PADDLEDUNK_TEST_ASSETS);
        env.emplace("SDL_VIDEODRIVER", "dummy");
        env.emplace("SDL_AUDIODRIVER", "dummy");
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            if (!env.count(kv.substr(0, kv.find('=')))) vars.push_back(kv);
        }
        for (const auto& [k, v] : env) {
            if (!v.empty()) vars.push_back(k + "=" + v);
        }
        args.insert(args.begin(), PADDLEDUNK_BINARY);
        args.insert(args.begin(), spawn.wrapper.begin(), spawn.wrapper.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& v : vars) envp.push_back(v.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (spawn.outFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, spawn.outFd, 1);
            posix_spawn_file_actions_adddup2(&actions, spawn.outFd, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~GameProcess() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int sig) const { kill(pid_, sig); }

    // Waits for the end; the exit code, or 128 + the signal that ended it.
    int Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        if (pid_ <= 0) return -1;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                hung_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ended_ = true;
        signalled_ = WIFSIGNALED(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool Hung() const { return hung_; }
    // Ended by a signal's default action rather than by exiting.
    bool Signalled() const { return signalled_; }
    std::string Err() const { return ReadAll(errFile_); }

    // Polls `file` until it holds `text` (a line the game logs), up to `limit`.
    static bool WaitForText(const std::filesystem::path& file, const std::string& text,
                            std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (ReadAll(file).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    static int& Serial() {
        static int n = 0;
        return n;
    }

    std::filesystem::path errFile_;
    pid_t pid_ = -1;
    bool ended_ = false;
    bool hung_ = false;
    bool signalled_ = false;
};

}  // namespace pd::test
