#pragma once
// Included ahead of every file of the browser build: Debian's Emscripten
// (3.1.6) ships a C++ library older than the compiler, without std::bit_cast;
// the compiler's builtin is the same thing.
#include <version>
#if !defined(__cpp_lib_bit_cast)
#include <bit>
#include <type_traits>
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
