#pragma once

#include <functional>
#include <memory>

namespace kestrelbay {

// Tells a source that owns a connection of its own when that connection has
// something to read, from the event loop that drives the application, so
// that sources need not know which loop that is.
class SocketPoller {
  public:
    // Ends the calls when stopped or destroyed.
    class Watch {
      public:
        virtual ~Watch() = default;
        // Safe from inside the call itself, where destroying the watch is not.
        virtual void stop() = 0;
    };

    SocketPoller() = default;
    SocketPoller(const SocketPoller&) = delete;
    SocketPoller& operator=(const SocketPoller&) = delete;
    virtual ~SocketPoller() = default;

    // Calls onReadable on the main thread each time fd is readable.
    virtual std::unique_ptr<Watch> watch(int fd, std::function<void()> onReadable) = 0;
};

} // namespace kestrelbay
