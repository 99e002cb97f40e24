#include "platform/win32/win32_login_item.h"

#include "platform/win32/run_key_entry.h"
#include "platform/win32/system_message.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <vector>

namespace kestrelbay {

const wchar_t* const Win32LoginItem::runKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const Win32LoginItem::approvedKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

namespace {

// The value's bytes (a REG_EXPAND_SZ one expanded), read in a loop because another program may change it
// between asking for the size and reading it. Absent for a missing value or
// one of another type.
std::optional<std::vector<unsigned char>> readValue(const wchar_t* key, const std::wstring& name,
                                                    DWORD types) {
    std::vector<unsigned char> data(512);
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD size = static_cast<DWORD>(data.size());
        const LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), types, nullptr, data.data(), &size);
        if (status == ERROR_SUCCESS) {
            data.resize(size);
            return data;
        }
        if (status != ERROR_MORE_DATA)
            return std::nullopt;
        data.resize(size + 2);
    }
    return std::nullopt;
}

std::optional<std::string> readRunData(const std::wstring& name) {
    const auto data = readValue(Win32LoginItem::runKey, name, RRF_RT_REG_SZ);
    if (!data)
        return std::nullopt;
    std::wstring text(reinterpret_cast<const wchar_t*>(data->data()), data->size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return narrow(text);
}

bool programExists(const std::string& program) {
    if (program.empty())
        return false;
    const std::wstring wide = widen(program);
    std::wstring found = wide;
    // A bare name starts from the search path, as Explorer would start it.
    if (!std::filesystem::path(wide).is_absolute()) {
        std::vector<wchar_t> buffer(MAX_PATH);
        const DWORD length = SearchPathW(nullptr, wide.c_str(), L".exe", static_cast<DWORD>(buffer.size()),
                                         buffer.data(), nullptr);
        if (length == 0 || length >= buffer.size())
            return false;
        found.assign(buffer.data(), length);
    }
    const DWORD attributes = GetFileAttributesW(found.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string failure(const wchar_t* key, LSTATUS status) {
    return "HKEY_CURRENT_USER\\" + narrow(key) + ": " + systemMessage(static_cast<unsigned long>(status));
}

} // namespace

Win32LoginItem::Win32LoginItem(std::filesystem::path executable)
    : Win32LoginItem(std::move(executable), L"Kestrelbay") {}

Win32LoginItem::Win32LoginItem(std::filesystem::path executable, std::wstring valueName)
    : executable_(std::move(executable)), valueName_(std::move(valueName)) {}

LoginItemStatus Win32LoginItem::status() const {
    const std::optional<std::string> runData = readRunData(valueName_);
    const bool disabled = startupDisabledByUser(
        readValue(approvedKey, valueName_, RRF_RT_REG_BINARY).value_or(std::vector<unsigned char>{}));
    const bool exists = runData && programExists(programOfRunValue(*runData));
    return loginItemStatus(runData, disabled, exists);
}

std::optional<std::string> Win32LoginItem::registerItem() {
    const std::string executable = narrow(executable_.native());
    const RunValue value = runValueFor(executable);
    if (!value.problem.empty())
        return value.problem;
    if (!programExists(executable))
        return executable + ": " + systemMessage(ERROR_FILE_NOT_FOUND);

    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return failure(runKey, status);
    const std::wstring data = widen(value.data);
    status = RegSetValueExW(key, valueName_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return failure(runKey, status);
    // The value is in place, but the user's "disabled" in Task Manager
    // stands; saying so is the only way the user learns why it stays off.
    if (startupDisabledByUser(
            readValue(approvedKey, valueName_, RRF_RT_REG_BINARY).value_or(std::vector<unsigned char>{})))
        return std::string(startupDisabledMessage);
    return std::nullopt;
}

std::optional<std::string> Win32LoginItem::unregisterItem() {
    // The StartupApproved entry is the user's and stays: should the item be
    // registered again, the user's choice still holds.
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, runKey, valueName_.c_str());
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    return failure(runKey, status);
}

} // namespace kestrelbay
