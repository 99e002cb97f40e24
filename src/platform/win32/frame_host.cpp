#include "platform/win32/frame_host.h"

#include "platform/win32/application_naming.h"

#include <algorithm>

namespace kestrelbay {

bool isFrameHost(std::string_view imagePath) {
    constexpr std::string_view host = "applicationframehost.exe";
    const std::string_view name = imageFileName(imagePath);
    return name.size() == host.size() &&
           std::equal(name.begin(), name.end(), host.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

std::uint32_t framedProcess(std::uint32_t hostProcess, std::span<const std::uint32_t> childProcesses) {
    for (const std::uint32_t child : childProcesses)
        if (child != 0 && child != hostProcess)
            return child;
    return hostProcess;
}

} // namespace kestrelbay
