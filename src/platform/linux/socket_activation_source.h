#pragma once

#include "platform/activation_source.h"
#include "socket_poller.h"

#include <memory>
#include <string>

namespace kestrelbay {

// A source that reads its desktop over a connection of its own (the X
// server, the Wayland compositor). Once it runs, every readable wake drains
// the whole queue; a connection that breaks loses the source.
class SocketActivationSource : public ActivationSource {
  public:
    // Handles every queued event; false once the connection is lost.
    bool dispatch();
    // Why dispatch() returned false.
    const std::string& lastError() const { return lastError_; }

  protected:
    // peer names what the connection goes to, for the message when it is lost.
    SocketActivationSource(SocketPoller& poller, std::string peer);

    // The descriptor that becomes readable when there is something to handle.
    virtual int fileDescriptor() const = 0;
    // Handles everything queued without blocking; false, and why in error,
    // once the connection cannot be used any more.
    virtual bool handleQueued(std::string& error) = 0;

  private:
    void started() override;

    SocketPoller& poller_;
    std::string peer_;
    std::unique_ptr<SocketPoller::Watch> watch_;
    std::string lastError_;
};

} // namespace kestrelbay
