#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace scores {

// A build id names a folder: 1 to 64 of A-Z a-z 0-9 . _ -, not starting with a dot.
bool IsValidBuildId(std::string_view id);

// The builds the service accepts proofs of: <dir>/<build id>/ holds that build's `paddledunk`
// and its `assets/`. A build is looked up at each proof, so one registered while the service
// runs counts from then on.
class BuildRegistry {
public:
    explicit BuildRegistry(std::filesystem::path dir) : dir_(std::move(dir)) {}

    const std::filesystem::path& Dir() const { return dir_; }
    std::optional<std::filesystem::path> Game(const std::string& buildId) const;

    // Asks the game for its build id and copies it with the assets beside it into the folder.
    // Returns the id; throws std::runtime_error with the reason.
    std::string Register(const std::filesystem::path& game) const;

private:
    std::filesystem::path dir_;
};

}  // namespace scores
