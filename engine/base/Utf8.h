#pragma once
// UTF-8 reading and writing for text that crosses into or out of the engine (host strings, the
// automation trace): anything that is not well-formed reads as U+FFFD, so what leaves is valid.
#include <string>
#include <string_view>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xfffd;

/// One code point of `s` at `i`, advancing `i`. A stray continuation byte, an overlong form such
/// as C0 80, a surrogate, a value past U+10FFFF or a sequence cut short reads as U+FFFD, one per
/// maximal ill-formed part (the byte that breaks a sequence starts the next character).
char32_t decode(std::string_view s, size_t& i);

/// Appends the UTF-8 form of the code point cp (a scalar value: not a surrogate, at most U+10FFFF).
void append(std::string& out, char32_t cp);

}  // namespace engine::utf8
