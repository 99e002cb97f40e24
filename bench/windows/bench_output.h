#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace kestrelbay {

// The wall clock in 100 ns ticks since 1601: Wine takes it from the host's
// CLOCK_REALTIME, so the runner on Linux can set it beside its own stamps.
std::uint64_t preciseTime();

// A window's title in UTF-8; empty when it has none or is gone.
std::string windowTitle(HWND window);

// One line on standard output, written at once: the runner stamps lines as
// they arrive, so nothing may wait in a buffer.
void writeLine(const std::string& line);

// "<time> <window in hex> <title>", the line both watchers print.
std::string foregroundLine(std::uint64_t time, HWND window);

} // namespace kestrelbay
