#include "process_name.h"

#include "platform/safe_text.h"

#include <fstream>

namespace kestrelbay {

std::optional<std::string> processName(std::uint32_t pid) {
    // _NET_WM_PID is whatever the client wrote; pids above 2^22 do not exist on Linux.
    if (pid == 0 || pid > (1u << 22))
        return std::nullopt;
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm", std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string bytes;
    bytes.resize(64);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    while (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    return cleanText(bytes);
}

} // namespace kestrelbay
