#pragma once

#include "child_process.h"

#include <string>

namespace kestrelbay::testing {

// bare_compositor, a Wayland server that offers nothing but wl_shm: a session
// whose compositor lacks every protocol a source looks for. Its socket is in
// a folder of the test's; it is stopped by pid.
class BareCompositorSession {
  public:
    // Returns once it accepts clients; its output goes to compositor.log in
    // runtimeDirectory.
    explicit BareCompositorSession(const std::string& runtimeDirectory);

    // The socket as an absolute path, good for WAYLAND_DISPLAY.
    const std::string& waylandSocket() const { return waylandSocket_; }

  private:
    std::string waylandSocket_;
    ChildProcess process_;
};

} // namespace kestrelbay::testing
