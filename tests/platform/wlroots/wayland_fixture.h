#pragma once

#include "platform/wayland/wayland_toplevel_source.h"
#include "platform/wlroots/wlroots_toplevels.h"
#include "sway_session.h"
#include "test_client.h"
#include "wayland_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// A headless sway of the test's own, our Wayland client (and on request an
// X client on its Xwayland), and windows named by the test, each with a sway
// criterion that picks it alone.
class SwayTest : public ::testing::Test {
  protected:
    void TearDown() override;

    void startSway(bool xwayland = false);
    // Opens a Wayland toplevel with this app id ("-" for none) and waits until
    // the compositor has it mapped.
    void open(const std::string& name, const std::string& appId);
    // Maps an Xwayland window with this WM_CLASS.
    void openX(const std::string& name, const std::string& instance, const std::string& className);
    void close(const std::string& name);
    // One sway command that focuses each window in turn.
    void focus(const std::vector<std::string>& names);
    // Runs what the test waits on (the client's answers, and whatever
    // `alsoWatch` returns a descriptor for) until done() or the timeout.
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Called when the extra descriptor is readable.
    virtual int extraDescriptor() { return -1; }
    virtual void onExtraReadable() {}

    std::string logDirectory;
    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<WaylandClient> client;
    std::unique_ptr<TestClient> xClient;
    std::map<std::string, std::string> criteria; // window name → sway criterion
    bool clientGone = false;
};

} // namespace kestrelbay::testing
