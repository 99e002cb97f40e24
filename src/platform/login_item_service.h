#pragma once

#include <optional>
#include <string>

namespace kestrelbay {

// Numbered as the macOS login-item states they stand for.
enum class LoginItemStatus { NotRegistered = 0, Enabled = 1, RequiresApproval = 2, NotFound = 3 };

// Whether the utility starts when the user logs in.
class LoginItemService {
  public:
    LoginItemService() = default;
    LoginItemService(const LoginItemService&) = delete;
    LoginItemService& operator=(const LoginItemService&) = delete;
    virtual ~LoginItemService() = default;

    // Read afresh on every call; never fails.
    virtual LoginItemStatus status() const = 0;
    // Each returns the system's description of a failure (UTF-8), or nothing on success.
    virtual std::optional<std::string> registerItem() = 0;
    virtual std::optional<std::string> unregisterItem() = 0;
};

} // namespace kestrelbay
