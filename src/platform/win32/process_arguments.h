#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrelbay {

// A command line's arguments as Windows splits them, converted and cleaned;
// the cap holds for all of them together: the argument that meets it is cut
// and the rest are left out. An argument that cleaning empties stays, to keep the positions.
std::vector<std::string> processArguments(std::span<const std::u16string_view> arguments);

} // namespace kestrelbay
