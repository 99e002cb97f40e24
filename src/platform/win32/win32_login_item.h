#pragma once

#include "platform/login_item_service.h"

#include <filesystem>
#include <string>

namespace kestrelbay {

// Launch at Login as a value under HKCU\...\CurrentVersion\Run holding the
// quoted executable path, which Explorer starts when the user signs in. Task
// Manager's switch for it lives in Explorer's StartupApproved\Run key: the
// user's "disabled" there means requires approval, and registering again
// does not override it. The program the value names gone: not found.
class Win32LoginItem final : public LoginItemService {
  public:
    // executable is what the value starts: the running exe.
    explicit Win32LoginItem(std::filesystem::path executable);
    // Under another value name, so that tests do not touch the real entry.
    Win32LoginItem(std::filesystem::path executable, std::wstring valueName);

    LoginItemStatus status() const override;
    std::optional<std::string> registerItem() override;
    std::optional<std::string> unregisterItem() override;

    static const wchar_t* const runKey;
    static const wchar_t* const approvedKey;

  private:
    std::filesystem::path executable_;
    std::wstring valueName_;
};

} // namespace kestrelbay
