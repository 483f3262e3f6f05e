/*
 * Starts a program, waits for it to end and returns its exit code with everything it printed. The
 * child's environment is the current one with the caller's changes laid over it, and its two
 * output streams go to files in the scratch directory, read back after the exit. Using files
 * rather than pipes means the child can print any amount without blocking on a reader.
 */
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace pd::test {

// Runs a program to its end with a changed environment; its stdout and stderr are kept.
struct Subprocess {
    // Stays at -1, with both texts empty, when the program could not be started.
    int exitCode = -1;
    std::string out;
    std::string err;

    // `env` entries replace or add variables; an empty value removes one.
    static Subprocess Run(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::filesystem::path& scratch) {
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            // Splits at the first equals sign, so a value may hold more of them: "A=b=c" gives A
            // and "b=c".
            const size_t eq = kv.find('=');
            if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        for (const auto& [k, v] : env) {
            if (v.empty()) {
                vars.erase(k);
            } else {
                vars[k] = v;
            }
        }
        std::vector<std::string> envStrings;
        for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
        // The pointers are taken only once the list of strings is complete, since a growing vector
        // would move the strings and leave them dangling. The strings must then live until the
        // spawn, and the null pointer ends the array. The arguments below follow the same rules.
        std::vector<char*> envp;
        for (auto& s : envStrings) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStrings = args;
        std::vector<char*> argv;
        for (auto& s : argStrings) argv.push_back(s.data());
        argv.push_back(nullptr);

        const auto outFile = scratch / "stdout.txt";
        const auto errFile = scratch / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened with truncation, so a second run in the same scratch directory replaces the first
        // one's output.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        Subprocess r;
        pid_t pid = 0;
        // The spawn returns an error number instead of setting errno, so any value but 0 means
        // there is no child to wait for.
        const int spawned =
            posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return r;
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by a signal becomes 128 plus its number, as shells report it: signal 11 gives 139,
        // which cannot pass for a clean exit.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = Slurp(outFile);
        r.err = Slurp(errFile);
        return r;
    }

    // A file that cannot be opened gives an empty string rather than an error.
    static std::string Slurp(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace pd::test
