/*
 * Turns floating-point values into text and back in two ways. The portable functions try printf
 * precisions until strtod returns the same value, and read through a guarded strtod. The outer
 * functions forward to the standard library, except on a libc++ that does not announce
 * floating-point support, where they forward to the portable ones. The choice is made at compile
 * time.
 */
#include "platform/core/NumberText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace pd {

namespace {

// Writes no terminating zero: the returned pointer marks the end. When the text does not fit,
// nothing is written and last comes back with value_too_large.
std::to_chars_result Copy(char* first, char* last, const char* text) {
    const size_t n = std::strlen(text);
    if (static_cast<size_t>(last - first) < n) return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

// The fewest significant digits that read back as the value. %g picks fixed or scientific by
// the exponent where the standard picks the shorter text; both read back the same.
template <class T>
std::to_chars_result Shortest(char* first, char* last, T value, int maxDigits) {
    // NaN never equals itself, so the search below could not recognise a match. Its sign needs
    // signbit because value < 0 is false for NaN.
    if (std::isnan(value)) return Copy(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return Copy(first, last, value < 0 ? "-inf" : "inf");
    char buf[64];
    // For 0.1f the first try, "0.1", already reads back as the same float and ends the search.
    // With 17 digits for a double or 9 for a float the last try is exact, so buf is right even
    // when no shorter text was.
    for (int digits = 1; digits <= maxDigits; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
        if (static_cast<T>(std::strtod(buf, nullptr)) == value) break;
    }
    return Copy(first, last, buf);
}

}  // namespace

namespace portable {

std::to_chars_result ToChars(char* first, char* last, double value) {
    return Shortest(first, last, value, 17);
}
std::to_chars_result ToChars(char* first, char* last, float value) {
    return Shortest(first, last, value, 9);
}

// On any error value keeps what it held before. On success the returned pointer is the first
// character not read.
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // strtod would skip leading spaces and accept a '+', so the first character after an optional
    // '-' is checked here.
    const bool startsRight =
        p != last && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' ||
                      *p == 'I' || *p == 'n' || *p == 'N');
    if (!startsRight) return {first, std::errc::invalid_argument};
    // strtod would read "0x10" as hex; the standard reader takes the "0" and stops there.
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // "-0x10" gives -0.0 and a pointer to the 'x'.
        value = p == first ? 0.0 : -0.0;
        return {p + 1, std::errc()};
    }
    // The input range need not end in a zero, which strtod requires. The copy also stops it from
    // reading past last.
    const std::string text(first, last);
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it on success, so an old ERANGE would look
    // like a new one.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = v;
    return {stop, std::errc()};
}

}  // namespace portable

#if defined(__cpp_lib_to_chars) || !defined(_LIBCPP_VERSION)

std::to_chars_result ToChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

#else
std::to_chars_result ToChars(char* first, char* last, double value) {
    return portable::ToChars(first, last, value);
}
std::to_chars_result ToChars(char* first, char* last, float value) {
    return portable::ToChars(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
    return portable::FromChars(first, last, value);
}
#endif

}  // namespace pd
