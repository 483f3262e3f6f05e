/*
 * Replays a proof by running a build's game as a child process and judges what it prints. RunChild
 * forks, StartChild sets the bounds and starts the program, and the parent collects its output and
 * end against one shared deadline. VerifyProof writes the proof to a folder of its own, runs the
 * game there and turns the result into a verdict. Its serverFault flag separates trouble on the
 * service's side from a proof that failed.
 */
#include "Replay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

namespace scores {
namespace {

// The pointers lead into the strings themselves, so those must outlive the result and stay
// unchanged. execve needs the null at the end.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

void Limit(int resource, rlim_t value) {
    const rlimit r{value, value};
    setrlimit(resource, &r);
}

// Between fork and exec only async-signal-safe calls: everything was prepared before.
[[noreturn]] void StartChild(int outFd, const char* cwd, char* const* argv, char* const* envp,
                             const ChildLimits& limits) {
    // A process group of its own lets the parent's kill(-pid) reach whatever the game starts as
    // well.
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    // Exit code 126 stands for a failed setup and 127 for a failed exec; VerifyProof reads both as
    // the server's fault.
    if (null < 0 || dup2(null, 0) < 0 || dup2(outFd, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    // Comes after the dup2 calls, because it closes the originals along with all else from 3 up.
    close_range(3, ~0U, 0);
    if (chdir(cwd) != 0) _exit(126);
    // Rounded up plus one, so that a single busy thread meets the wall-time bound first: 2.5 s of
    // wall time allows 4 s of CPU.
    Limit(RLIMIT_CPU, static_cast<rlim_t>(std::ceil(limits.wallSeconds)) + 1);
    if (limits.memoryBytes > 0) Limit(RLIMIT_AS, limits.memoryBytes);
    Limit(RLIMIT_FSIZE, 16 << 20);
    Limit(RLIMIT_CORE, 0);
    Limit(RLIMIT_NOFILE, 256);
    execve(argv[0], argv, envp);
    _exit(127);
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argvIn, const std::filesystem::path& cwd,
                     const std::vector<std::string>& envIn, const ChildLimits& limits) {
    ChildResult result;
    std::vector<std::string> argvStrings = argvIn, envStrings = envIn;
    std::vector<char*> argv = Pointers(argvStrings), envp = Pointers(envStrings);
    const std::string dir = cwd.string();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return result;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return result;
    }
    if (pid == 0) StartChild(pipeFds[1], dir.c_str(), argv.data(), envp.data(), limits);
    // While the parent held a write end, read would not report the end of the output.
    close(pipeFds[1]);
    result.started = true;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(limits.wallSeconds));
    // Milliseconds to the deadline, at most 1000 per wait; 0 means the time is up.
    auto msLeft = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        return left > 0 ? static_cast<int>(std::min<long long>(left, 1000)) : 0;
    };
    // Its output until it closes stdout or the time is up.
    bool open = true;
    char buffer[4096];
    while (open) {
        const int wait = msLeft();
        if (wait == 0) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            open = false;
            break;
        }
        // Output past the limit is still read but dropped, so the child does not block on a full
        // pipe: with a limit of 4096 and 4000 kept, 96 more bytes fit.
        const size_t room = limits.outputBytes - std::min(limits.outputBytes, result.out.size());
        result.out.append(buffer, std::min(room, static_cast<size_t>(got)));
    }
    close(pipeFds[0]);
    // Then its end, within what is left of the time.
    int status = 0;
    for (;;) {
        // waitpid takes no timeout, so this asks every 2 ms until the deadline. A child may close
        // stdout and still run on.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (msLeft() == 0) {
            result.timedOut = true;
            kill(-pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        usleep(2000);
    }
    kill(-pid, SIGKILL);  // anything it left behind in its group
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

ReplayVerdict VerifyProof(const std::filesystem::path& game, const std::string& proofText,
                          int64_t claimedScore, const ReplayLimits& limits,
                          const std::filesystem::path& workDir) {
    ReplayVerdict v;
    std::error_code ec;
    std::filesystem::create_directories(workDir, ec);
    // mkdtemp replaces the Xs in place, so afterwards the string holds the real folder name.
    std::string pattern = (workDir / "replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        v.serverFault = true;
        v.reason = "no folder for the replay";
        return v;
    }
    const std::filesystem::path dir = pattern;
    // Removes the folder on each return below.
    struct Cleanup {
        std::filesystem::path dir;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } cleanup{dir};
    {
        // The block closes the file before the game opens it, and the flush brings a failed write
        // to light.
        std::ofstream out(dir / "proof.json", std::ios::binary);
        out << proofText;
        if (!out.flush()) {
            v.serverFault = true;
            v.reason = "the proof could not be written for its replay";
            return v;
        }
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", limits.maxGameSeconds);
    std::vector<std::string> argv = {game.string(), "--verify-proof", (dir / "proof.json").string(),
                                     "--max-game-seconds", seconds};
    // The child gets just these variables, not the service's environment, apart from the sanitizer
    // options added below.
    std::vector<std::string> env = {
        "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.string(),
        "PADDLEDUNK_ASSETS=" + (game.parent_path() / "assets").string()};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    const ChildResult r = RunChild(argv, dir, env, limits.child);
    char bound[64];
    if (!r.started) {
        v.serverFault = true;
        v.reason = "the replay could not be started";
        return v;
    }
    // Must come before the signal test: a child stopped for time was killed by SIGKILL and would
    // be reported as over its CPU or memory bound.
    if (r.timedOut) {
        std::snprintf(bound, sizeof bound, "%g", limits.child.wallSeconds);
        v.reason = std::string("the replay ran past its wall-time bound of ") + bound +
                   " s and was stopped";
        return v;
    }
    if (r.signal != 0) {
        v.reason =
            "the replay stopped on signal " + std::to_string(r.signal) +
            (r.signal == SIGXCPU || r.signal == SIGKILL ? " (past its CPU or memory bound)" : "");
        return v;
    }
    if (r.exitCode == 127 || r.exitCode == 126) {
        v.serverFault = true;
        v.reason = "the build's game could not be run";
        return v;
    }
    // The verdict is the last line it printed.
    std::string line = r.out;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (const size_t nl = line.rfind('\n'); nl != std::string::npos) line = line.substr(nl + 1);
    // With exceptions off, bad JSON gives a discarded value, so a last line that is empty or cut
    // short ends as "no verdict".
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("ok") || !j["ok"].is_boolean()) {
        v.reason = "the replay gave no verdict (exit " + std::to_string(r.exitCode) + ")";
        return v;
    }
    if (j.contains("score") && j["score"].is_number_integer()) v.score = j["score"].get<int64_t>();
    if (j.contains("gameSeconds") && j["gameSeconds"].is_number()) {
        v.gameSeconds = j["gameSeconds"].get<double>();
    }
    const std::string said =
        j.contains("reason") && j["reason"].is_string() ? j["reason"].get<std::string>() : "";
    // Both must agree: a printed ok with a nonzero exit code is still refused.
    if (!j["ok"].get<bool>() || r.exitCode != 0) {
        v.reason = said.empty() ? "the replay did not reproduce the round" : said;
        return v;
    }
    if (v.gameSeconds > limits.maxGameSeconds) {
        std::snprintf(bound, sizeof bound, "%g", limits.maxGameSeconds);
        v.reason = std::string("the round ran past the game-time bound of ") + bound + " s";
        return v;
    }
    // The claim must match exactly; a lower claim is refused too.
    if (v.score != claimedScore) {
        v.reason = "the replay ended with " + std::to_string(v.score) + ", not the claimed " +
                   std::to_string(claimedScore);
        return v;
    }
    v.ok = true;
    return v;
}

}  // namespace scores
