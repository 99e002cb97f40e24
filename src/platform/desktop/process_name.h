#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelbay {

// The kernel's short name of a local process (/proc/<pid>/comm), or nothing
// when there is no such process.
std::optional<std::string> processName(std::uint32_t pid);

} // namespace kestrelbay
