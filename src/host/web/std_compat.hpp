// What the web toolchain's C++ library (libc++ 13) lacks of C++20 and the
// program uses, from the compiler's own builtins. Included ahead of every
// source of the web build; a newer library makes it empty.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <type_traits>

namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast needs types of one size");
    static_assert(is_trivially_copyable_v<To> && is_trivially_copyable_v<From>,
                  "bit_cast needs trivially copyable types");
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
