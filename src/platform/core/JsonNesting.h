#pragma once
#include <string_view>

namespace pd {

// Reading, checking and copying JSON values all recurse as deep as the brackets nest, so a
// hostile file of nothing but '[' would overflow the stack: files nested deeper than this are
// refused before they are read. Real scene and settings files stay far below it.
inline constexpr int kMaxJsonNesting = 128;
// How deep the brackets of a JSON text nest, strings skipped; no recursion of its own.
int JsonNestingDepth(std::string_view text);

}  // namespace pd
