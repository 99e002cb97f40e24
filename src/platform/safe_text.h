#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrelbay {

// Texts read from other programs' windows are untrusted: a value is cut at
// its first NUL, invalid UTF-8 and control characters become U+FFFD (a name
// is printed on a line of its own, so a line break must not pass), and the
// result is cut at a character boundary to at most maxBytes.
std::string safeText(std::string_view bytes, std::size_t maxBytes);

// Another program's text cleaned and capped at maxTextBytes; nothing when
// nothing is left of it.
std::optional<std::string> cleanText(std::string_view bytes);

// The length of the well-formed UTF-8 sequence at the start of bytes (1 to
// 4), or 0 when it does not start with one. bytes must not be empty.
std::size_t utf8SequenceLength(std::string_view bytes);

// The cap applied to every text taken from another program.
inline constexpr std::size_t maxTextBytes = 4096;

} // namespace kestrelbay
