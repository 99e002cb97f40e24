#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// True when two UTF-8 texts are canonically equivalent (equal after NFC).
bool sameText(std::string_view a, std::string_view b);

// The NFC form of a UTF-8 text; invalid sequences become U+FFFD.
std::string canonicalText(std::string_view text);

} // namespace kestrelbay
