#include "platform/win32/win32_file_opener.h"

#include "platform/win32/runnable_file.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <shellapi.h>

#include <utility>

namespace kestrelbay {
namespace {

bool shellOpen(const std::wstring& file, const std::wstring& parameters) {
    // Values above 32 mean success; the rest are error codes of the old
    // shell API, which the caller does not report.
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                      nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

std::wstring pathExt() {
    const DWORD size = GetEnvironmentVariableW(L"PATHEXT", nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(L"PATHEXT", value.data(), size));
    return value;
}

} // namespace

Win32FileOpener::Win32FileOpener() : launch_(shellOpen) {}

Win32FileOpener::Win32FileOpener(Launch launch) : launch_(std::move(launch)) {}

void Win32FileOpener::openFile(const std::filesystem::path& path) {
    tryOpen(path);
}

bool Win32FileOpener::tryOpen(const std::filesystem::path& path) {
    if (isRunnableFile(narrow(path.native()), narrow(pathExt()))) {
        // Quoted whole: a Windows path cannot hold a quote to end it early.
        return launch_(L"explorer.exe", L"/select,\"" + path.native() + L"\"");
    }
    return launch_(path.native(), std::wstring());
}

} // namespace kestrelbay
