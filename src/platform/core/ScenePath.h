#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pd {

// "a/b[1]/c" into its segments, each with the index among same-named siblings.
struct PathSegment {
    std::string name;
    size_t index = 0;
};
std::optional<std::vector<PathSegment>> SplitPath(const std::string& path);
std::string JoinPath(const std::string& base, const std::string& path);

}  // namespace pd
