/*
 * Finds the folder for the player's data, either a per-user default or one given on the command
 * line. On desktop Linux the default is built here from the environment, then the password
 * database; elsewhere SDL supplies it. Both entry points report failure as text for the caller to
 * show, one through a parameter and the other as its result.
 */
#include "platform/app/DataFolder.h"

#include <SDL.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/core/Log.h"

namespace pd {

namespace fs = std::filesystem;

namespace {

#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
// An absolute path, or empty for an unset, empty or relative value.
fs::path Absolute(const char* value) {
    if (!value || !*value) return {};
    fs::path p(value);
    return p.is_absolute() ? p : fs::path();
}

fs::path PasswordHome() {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    // A user without an entry gives 0 and a null result, so both are checked. The entry's strings
    // live in buf, so the path is copied out before it goes.
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || !found) return {};
    return Absolute(found->pw_dir);
}

// Each missing folder of `dir` made 0700, as SDL makes its per-user folder; what fails is left
// for the lock to report.
void MakePrivateFolders(const fs::path& dir) {
    // Grows the path part by part, as mkdir makes one level at a time: /home, then /home/ann, and
    // so on. Folders that exist fail harmlessly and keep their mode.
    fs::path at;
    for (const fs::path& part : dir) {
        at /= part;
        ::mkdir(at.c_str(), 0700);
    }
}
#endif

}  // namespace

fs::path DefaultDataFolder(const std::string& name, std::string& error,
                           const std::function<const char*(const char*)>& getenv) {
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
    const auto env = [&](const char* var) { return getenv ? getenv(var) : std::getenv(var); };
    fs::path base = Absolute(env("XDG_DATA_HOME"));
    if (base.empty()) {
        fs::path home = Absolute(env("HOME"));
        if (home.empty()) home = PasswordHome();
        if (!home.empty()) base = home / ".local" / "share";
    }
    if (base.empty()) {
        error =
            "no folder for the player's data: XDG_DATA_HOME and HOME are unset, empty or "
            "relative, and the password database gives no absolute home for user " +
            std::to_string(::getuid());
        return {};
    }
    // The name appears twice: base /data and name demo give /data/demo/demo.
    const fs::path dir = base / name / name;
    MakePrivateFolders(dir);
    return dir;
#else
    (void)getenv;
    // Phones and the browser have one place of their own for it.
    char* pref = SDL_GetPrefPath(name.c_str(), name.c_str());
    if (!pref) {
        error = std::string("no folder for the player's data (") + SDL_GetError() + ")";
        return {};
    }
    fs::path dir = pref;
    // SDL allocated the string, so SDL frees it, after the path has copied it.
    SDL_free(pref);
    return dir;
#endif
}

std::string AbsoluteDataDir(const std::string& given, fs::path& out) {
    if (given.empty()) return "--data-dir must name a folder; it is empty";
    std::error_code ec;
    // Only joins the paths, so the folder need not exist: saves, started in /home/ann, becomes
    // /home/ann/saves.
    out = fs::absolute(given, ec);
    if (ec) {
        return "--data-dir " + EscapeForLog(given) +
               " cannot be made absolute (the working folder: " + ec.message() + ")";
    }
    return {};
}

}  // namespace pd
