#pragma once
// Runs of the game that can write nowhere but the test's own scratch folder, for the cases that
// take its home away: a user and mount namespace (unshare) where / is read-only, the scratch
// folder stays writable, and the home the password database gives is a folder of the scratch.
// Whatever the game does with an unset, empty or relative HOME, / and the real per-user folder
// are out of its reach.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hostile/GameProcess.h"

namespace pd::test {

class Sandbox {
public:
    // `scratch` holds "home" (the password database's home inside) and "work" (the working
    // folder the game starts in).
    explicit Sandbox(const std::filesystem::path& scratch) : scratch_(scratch) {
        std::filesystem::create_directories(Home());
        std::filesystem::create_directories(Work());
    }

    // Whether this machine lets a test make the namespaces; without them the cases must not
    // run at all.
    static bool Available() {
        return std::system("unshare --user --map-root-user --mount true >/dev/null 2>&1") == 0;
    }

    std::filesystem::path Home() const { return scratch_ / "home"; }
    std::filesystem::path Work() const { return scratch_ / "work"; }

    // The wrapper for GameProcess: `env` with `envArgs` ("-u", "HOME", "XDG_DATA_HOME=") runs the
    // game. `passwd`, when given, stands in for /etc/passwd. `before` runs as the namespace's
    // root once the mounts are made (a small disk, a read-only folder), `after` once the game
    // has ended (copying out what the namespace would take with it); the game's exit code is
    // the wrapper's.
    Spawn Wrap(const std::vector<std::string>& envArgs, const std::filesystem::path& passwd = {},
               const std::string& before = "", const std::string& after = "") const {
        const std::string script =
            "set -e\n"
            "scratch=\"$1\"; realhome=\"$2\"; passwd=\"$3\"; shift 3\n"
            "mount --bind \"$scratch\" \"$scratch\"\n"
            "mount --bind \"$scratch/home\" \"$realhome\"\n"
            "if [ -n \"$passwd\" ]; then mount --bind \"$passwd\" /etc/passwd; fi\n"
            "mount -o remount,bind,ro /\n"
            "cd \"$scratch/work\"\n" +
            before +
            "\nset +e\n"
            "\"$@\"\n"
            "rc=$?\n" +
            after + "\nexit $rc\n";
        const struct passwd* root = ::getpwuid(0);
        Spawn spawn;
        spawn.wrapper = {"unshare",
                         "--user",
                         "--map-root-user",
                         "--mount",
                         "sh",
                         "-c",
                         script,
                         "sandbox",
                         scratch_.string(),
                         root && root->pw_dir ? root->pw_dir : "/root",
                         passwd.string(),
                         "env"};
        spawn.wrapper.insert(spawn.wrapper.end(), envArgs.begin(), envArgs.end());
        return spawn;
    }

private:
    std::filesystem::path scratch_;
};

}  // namespace pd::test
