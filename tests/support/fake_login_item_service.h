#pragma once

#include "platform/login_item_service.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// A login item whose status is set by the test. Registering and
// unregistering are recorded; they succeed and move the status unless a
// failure description is scripted, in which case the status stays.
class FakeLoginItemService final : public LoginItemService {
  public:
    enum class Call { Register, Unregister };

    LoginItemStatus current = LoginItemStatus::NotRegistered;
    std::optional<std::string> failure;
    std::vector<Call> calls;
    mutable int statusReads = 0;

    LoginItemStatus status() const override {
        ++statusReads;
        return current;
    }
    std::optional<std::string> registerItem() override {
        return answer(Call::Register, LoginItemStatus::Enabled);
    }
    std::optional<std::string> unregisterItem() override {
        return answer(Call::Unregister, LoginItemStatus::NotRegistered);
    }

  private:
    std::optional<std::string> answer(Call call, LoginItemStatus onSuccess) {
        calls.push_back(call);
        if (!failure)
            current = onSuccess;
        return failure;
    }
};

} // namespace kestrelbay::testing
