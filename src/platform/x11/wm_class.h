#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrelbay {

// The two names in a window's WM_CLASS, cleaned for use as text.
struct WmClass {
    std::string instance;
    std::string className;
};

// WM_CLASS is two NUL-terminated strings; a missing terminator or a missing
// second string is tolerated rather than read past. Nothing when both names
// are empty.
std::optional<WmClass> parseWmClass(std::string_view raw);

} // namespace kestrelbay
