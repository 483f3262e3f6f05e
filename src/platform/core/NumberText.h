#pragma once
#include <charconv>

namespace pd {

// std::to_chars / std::from_chars for floating point, with their results: the shortest text
// that reads back as the same value, and a reader that takes exactly that grammar (no leading
// space or '+', no hex). Standard libraries without the floating-point overloads (Emscripten's
// libc++ 3.1.x) get an equivalent built on printf and strtod.
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);

// The printf/strtod forms, built everywhere so they are tested where the standard ones exist.
namespace portable {
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
}  // namespace portable

}  // namespace pd
