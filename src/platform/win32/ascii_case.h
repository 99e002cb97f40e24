#pragma once

#include <string_view>

namespace kestrelbay {

// Windows compares file names and our shortcut letters without case, but
// only ASCII's: a locale's rules (a Turkish dotless i) would be wrong there,
// and the other bytes of UTF-8 must stay as they are.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

} // namespace kestrelbay
