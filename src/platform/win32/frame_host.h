#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrelbay {

// A UWP app's window is a frame of ApplicationFrameHost.exe around a child
// window that the app's own process owns.
bool isFrameHost(std::string_view imagePath);

// The process a frame host's window stands for: that of the first child
// window owned by another process (0 is a window that has gone). The host
// itself when there is none, as while the app is minimised or suspended.
std::uint32_t framedProcess(std::uint32_t hostProcess, std::span<const std::uint32_t> childProcesses);

} // namespace kestrelbay
