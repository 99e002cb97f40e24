#include "bench_output.h"

#include <cstdio>
#include <vector>

namespace kestrelbay {

std::uint64_t preciseTime() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

std::string windowTitle(HWND window) {
    wchar_t wide[256] = {};
    const int length = GetWindowTextW(window, wide, 256);
    if (length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::vector<char> utf8(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), size, nullptr, nullptr);
    return std::string(utf8.data(), utf8.size());
}

void writeLine(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
}

std::string foregroundLine(std::uint64_t time, HWND window) {
    char head[64];
    std::snprintf(head, sizeof head, "%llu 0x%llx ", static_cast<unsigned long long>(time),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    return head + windowTitle(window);
}

} // namespace kestrelbay
