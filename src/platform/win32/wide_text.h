#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// The UTF-16 conversions on Windows' own string type (wchar_t is 16 bits
// there); neither fails, see utf16_text.h.
std::string narrow(std::wstring_view wide);
std::wstring widen(std::string_view utf8);

} // namespace kestrelbay
