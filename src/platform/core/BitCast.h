#pragma once
#include <bit>
#include <type_traits>

// std::bit_cast where the standard library lacks it (Emscripten's libc++ 3.1.x); its compiler
// has the builtin the standard one is made of.
#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
