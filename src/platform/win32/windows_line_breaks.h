#pragma once

#include <string>
#include <string_view>

namespace kestrelbay {

// The text with every line break as "\r\n", the only one a multiline EDIT
// control draws as a break: a lone "\n" or "\r" becomes "\r\n", an "\r\n"
// stays as it is.
std::string withWindowsLineBreaks(std::string_view text);

} // namespace kestrelbay
