#include "platform/win32/frame_host.h"

#include "platform/win32/application_naming.h"
#include "platform/win32/ascii_case.h"

namespace kestrelbay {

bool isFrameHost(std::string_view imagePath) {
    constexpr std::string_view host = "applicationframehost.exe";
    return equalsIgnoringAsciiCase(imageFileName(imagePath), host);
}

std::uint32_t framedProcess(std::uint32_t hostProcess, std::span<const std::uint32_t> childProcesses) {
    for (const std::uint32_t child : childProcesses)
        if (child != 0 && child != hostProcess)
            return child;
    return hostProcess;
}

} // namespace kestrelbay
