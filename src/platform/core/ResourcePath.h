#pragma once
#include <string>

namespace pd {

// Resource paths, typed so a scene file says which kind of resource a field names.
struct SpritePath {
    std::string path;
    bool Empty() const { return path.empty(); }
    friend bool operator==(const SpritePath&, const SpritePath&) = default;
};
struct ClipPath {
    std::string path;
    bool Empty() const { return path.empty(); }
    friend bool operator==(const ClipPath&, const ClipPath&) = default;
};

}  // namespace pd
