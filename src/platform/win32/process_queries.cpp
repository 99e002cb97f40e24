#include "platform/win32/process_queries.h"

#include "platform/win32/system_function.h"

#include <vector>

namespace kestrelbay {
namespace {

// The longest path Windows handles, in UTF-16 units.
constexpr DWORD maxPathUnits = 32768;
// appmodel.h's APPLICATION_USER_MODEL_ID_MAX_LENGTH, with its NUL.
constexpr UINT32 maxAppUserModelIdUnits = 130;

using GetApplicationUserModelIdFunction = LONG(WINAPI*)(HANDLE, UINT32*, PWSTR);

} // namespace

std::optional<std::wstring> processImagePath(HANDLE process) {
    std::wstring path(maxPathUnits, L'\0');
    DWORD size = maxPathUnits;
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &size) || size == 0 || size >= maxPathUnits)
        return std::nullopt;
    path.resize(size);
    return path;
}

std::optional<std::u16string> processAppUserModelId(HANDLE process) {
    // Windows 8 has it in kernel32; Wine has it nowhere.
    static const auto getApplicationUserModelId =
        systemFunction<GetApplicationUserModelIdFunction>(L"kernel32.dll", "GetApplicationUserModelId");
    if (!getApplicationUserModelId)
        return std::nullopt;
    std::vector<wchar_t> id(maxAppUserModelIdUnits);
    UINT32 length = maxAppUserModelIdUnits;
    LONG result = getApplicationUserModelId(process, &length, id.data());
    // The documented maximum should hold; a longer id is read once more at its own size.
    if (result == ERROR_INSUFFICIENT_BUFFER && length > maxAppUserModelIdUnits && length <= maxPathUnits) {
        id.resize(length);
        result = getApplicationUserModelId(process, &length, id.data());
    }
    // An unpackaged process gets APPMODEL_ERROR_NO_APPLICATION.
    if (result != ERROR_SUCCESS || length == 0 || length > id.size())
        return std::nullopt;
    // length counts the NUL; the text is cut at the first one anyway.
    return std::u16string(reinterpret_cast<const char16_t*>(id.data()), length);
}

std::optional<std::uint64_t> processCreationTime(HANDLE process) {
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(process, &creation, &exit, &kernel, &user))
        return std::nullopt;
    return std::uint64_t{creation.dwHighDateTime} << 32 | creation.dwLowDateTime;
}

bool processRuns(HANDLE process) {
    DWORD code = 0;
    return GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
}

} // namespace kestrelbay
