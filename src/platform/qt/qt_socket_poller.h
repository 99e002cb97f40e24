#pragma once

#include "platform/linux/socket_poller.h"

namespace kestrelbay {

// Drives socket sources from the Qt event loop.
class QtSocketPoller final : public SocketPoller {
  public:
    std::unique_ptr<Watch> watch(int fd, std::function<void()> onReadable) override;
};

} // namespace kestrelbay
