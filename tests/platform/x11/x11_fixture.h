#pragma once

#include "platform/x11/x11_activation_source.h"
#include "support/manual_socket_poller.h"
#include "test_client.h"
#include "x11_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// Each test gets its own X server and openbox, a test client, and a watcher
// whose activations are collected in `recorded`.
class X11Test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Override to start without a window manager.
    virtual bool withWindowManager() const { return true; }

    void connectSource();
    // Runs the GLib main context, with the watcher's fd in it as in the app,
    // until done() holds or the timeout passes. The test client's fd is in it
    // too, so that conditions on the client's view are seen when they change.
    bool pumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitForRecords(std::size_t count);
    // The test client's steps, with the watcher handling its events meanwhile
    // as the app's event loop would.
    xcb_window_t map(const WindowSpec& spec);
    bool waitActive(xcb_window_t window);
    // Puts `window` in front before the watcher connects. openbox can publish
    // a switch of a moment ago in _NET_ACTIVE_WINDOW even past a sync; a
    // watcher that read the older value first would record that switch as a
    // new one. So this waits for the property as well as the server's focus.
    bool frontBeforeWatching(xcb_window_t window);
    // Activates a window of an application nothing else uses and waits for
    // it: everything the watcher was sent before has been handled then.
    void settleWith(const std::string& sentinelName);

    // A window whose application is known by WM_CLASS only: name `name`.
    static WindowSpec app(const std::string& name);
    std::vector<std::string> recordedNames() const;
    // The names of the windows that got the focus since entry `from` of the
    // client's focus log, one per change of application: what must be recorded.
    std::vector<std::string> focusHistory(const std::map<xcb_window_t, std::string>& names,
                                          std::size_t from = 0) const;

    std::string logDirectory;
    std::unique_ptr<X11Session> session;
    std::unique_ptr<TestClient> client;
    ManualSocketPoller poller;
    std::unique_ptr<X11ActivationSource> source;
    std::ostringstream warnings;
    std::vector<RunningApplication> recorded;
    bool connectionLost = false;
};

} // namespace kestrelbay::testing
