/*
 * Starts the bare compositor as a child with the test's folder as its runtime directory and blocks
 * until its first output line, so a constructed session has a socket that clients can already
 * reach.
 */
#include "bare_compositor_session.h"

#include <chrono>
#include <stdexcept>

namespace kestrelbay::testing {

BareCompositorSession::BareCompositorSession(const std::string& runtimeDirectory)
    : waylandSocket_(runtimeDirectory + "/bare-0") {
    ChildProcess::Options options;
    options.environment = {"XDG_RUNTIME_DIR=" + runtimeDirectory};
    options.logFile = runtimeDirectory + "/compositor.log";
    options.readOutput = true;
    process_ = ChildProcess({BARE_COMPOSITOR, "bare-0"}, options);
    if (process_.output().next(std::chrono::seconds(30)) != "ready")
        throw std::runtime_error("bare_compositor did not start; see " + options.logFile);
}

} // namespace kestrelbay::testing
