#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace scores {

// A display name is 3 to 20 characters: letters and digits (any alphabet), spaces, and
// - _ . ' between them; no space at either end nor two in a row. Returns the reason a name is
// refused, or nothing when it is good.
std::optional<std::string> CheckDisplayName(std::string_view name);

inline constexpr size_t kNameMinChars = 3;
inline constexpr size_t kNameMaxChars = 20;

}  // namespace scores
