#include "platform/win32/win32_file_opener.h"

#include <windows.h>

#include <shellapi.h>

namespace kestrelbay {

void Win32FileOpener::openFile(const std::filesystem::path& path) {
    tryOpen(path);
}

bool Win32FileOpener::tryOpen(const std::filesystem::path& path) {
    // Values above 32 mean success; the rest are error codes of the old
    // shell API, which the caller does not report.
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace kestrelbay
