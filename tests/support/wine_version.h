#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kestrelbay {

// The major version of the Wine a Windows test runs under; nothing on
// Windows itself. Wine's ntdll says it through a function of its own.
inline std::optional<int> wineMajorVersion() {
    using GetVersion = const char*(__cdecl*)();
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get =
        ntdll
            ? reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
            : nullptr;
    if (!get)
        return std::nullopt;
    return std::stoi(get());
}

} // namespace kestrelbay
