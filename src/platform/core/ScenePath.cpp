/*
 * Turns slash-separated object paths into name and sibling-index segments, and joins a relative
 * path onto a base.
 */
#include "platform/core/ScenePath.h"

namespace pd {

std::optional<std::vector<PathSegment>> SplitPath(const std::string& path) {
    std::vector<PathSegment> out;
    size_t start = 0;
    // The test is <= so that an empty path or a trailing slash still reaches the empty-segment
    // check: "", "a/" and "a//b" all give nullopt.
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string seg =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg.empty()) return std::nullopt;
        PathSegment ps{seg, 0};
        if (seg.back() == ']') {
            size_t open = seg.rfind('[');
            if (open == std::string::npos || open == 0) return std::nullopt;
            std::string digits = seg.substr(open + 1, seg.size() - open - 2);
            // Six digits at most keep std::stoul from overflowing. For "b[1]", open is 1 and
            // digits is "1", giving name "b" and index 1.
            if (digits.empty() || digits.size() > 6 ||
                digits.find_first_not_of("0123456789") != std::string::npos) {
                return std::nullopt;
            }
            ps.name = seg.substr(0, open);
            ps.index = std::stoul(digits);
        }
        out.push_back(ps);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

std::string JoinPath(const std::string& base, const std::string& path) {
    if (path.empty() || path == ".") return base;
    if (base.empty()) return path;
    return base + "/" + path;
}

}  // namespace pd
