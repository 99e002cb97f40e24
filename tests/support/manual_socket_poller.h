#pragma once

#include "platform/linux/socket_poller.h"

namespace kestrelbay::testing {

// Watches nothing: the test calls the source's dispatch() itself, from the
// loop it runs, when the source's descriptor is readable.
class ManualSocketPoller final : public SocketPoller {
  public:
    std::unique_ptr<Watch> watch(int, std::function<void()>) override { return std::make_unique<NoWatch>(); }

  private:
    struct NoWatch final : Watch {
        void stop() override {}
    };
};

} // namespace kestrelbay::testing
