/*
 * Finds registered builds under the registry's folder and adds new ones to it. The same id check
 * stands on both ways in: a lookup runs it on the id it is handed, a registration on the id the
 * game prints. Nothing is cached, so the folder is the whole state.
 */
#include "Builds.h"

#include <unistd.h>

#include <stdexcept>

#include "Replay.h"

namespace scores {

bool IsValidBuildId(std::string_view id) {
    // A slash is not in the accepted set, so an id stays one folder name under dir_; refusing a
    // leading dot rules out ".." and the staging folders.
    if (id.empty() || id.size() > 64 || id[0] == '.') return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::filesystem::path> BuildRegistry::Game(const std::string& buildId) const {
    if (!IsValidBuildId(buildId)) return std::nullopt;
    const auto game = dir_ / buildId / "paddledunk";
    if (access(game.c_str(), X_OK) != 0) return std::nullopt;
    return game;
}

std::string BuildRegistry::Register(const std::filesystem::path& gameIn) const {
    namespace fs = std::filesystem;
    // RunChild changes folder before it starts the program, so a relative path would then point
    // elsewhere.
    const fs::path game = fs::absolute(gameIn);
    const ChildResult r =
        RunChild({game.string(), "--build-id"}, game.parent_path(),
                 {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, ChildLimits{10, 0, 4096});
    if (!r.started || r.exitCode != 0) {
        throw std::runtime_error(game.string() + " --build-id failed (exit " +
                                 std::to_string(r.exitCode) + ")");
    }
    std::string id = r.out;
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) {
        id.pop_back();
    }
    if (!IsValidBuildId(id)) throw std::runtime_error("the game printed no usable build id");
    const fs::path target = dir_ / id;
    // A build already there is kept as it is, and the call still succeeds.
    if (fs::exists(target / "paddledunk")) return id;
    // Copied aside first and renamed into place, so a half-copied build is never found.
    fs::create_directories(dir_);
    const fs::path staging = dir_ / (".staging-" + id + "-" + std::to_string(getpid()));
    fs::remove_all(staging);
    fs::create_directories(staging);
    fs::copy_file(game, staging / "paddledunk");
    if (fs::is_directory(game.parent_path() / "assets")) {
        fs::copy(game.parent_path() / "assets", staging / "assets", fs::copy_options::recursive);
    }
    fs::rename(staging, target);
    return id;
}

}  // namespace scores
