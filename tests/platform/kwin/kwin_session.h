#pragma once

#include "child_process.h"
#include "panel_bus.h"
#include "test_desktop.h"

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// Handles the Qt event loop (D-Bus included) until done() or the deadline.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A private session bus and a headless KWin on it (virtual output, Xwayland),
// in a runtime folder of their own, as scripts/lib/wayland_desktops.py starts
// it. Both are stopped by pid. The test talks
// to KWin on its own bus connection.
class KWinSession {
  public:
    explicit KWinSession(std::string logDirectory);
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    // Returns once Wayland, Xwayland and KWin's scripting all answer.
    void startKWin();
    // SIGTERM, and waits for the exit.
    void stopKWin();

    const std::string& busAddress() const { return busAddress_; }
    const std::string& runtimeDirectory() const { return runtimeDirectory_; }
    const std::string& waylandSocket() const { return waylandSocket_; }
    const std::string& xDisplay() const { return xDisplay_; }
    QDBusConnection& bus() { return *bus_; }
    // What a client of this session needs in its environment.
    std::vector<std::string> clientEnvironment() const;

    bool isScriptLoaded(const QString& pluginName);
    // Runs body as a KWin script of the test's own and returns once it has
    // run: its calls to our object have been handled by then. body may call
    // activate(handle), where a handle is a Wayland window's title or an
    // X11 window's WM_CLASS instance; the result is the handle of the
    // window active afterwards ("" when none is).
    std::string runScript(const std::string& body);
    // Makes the windows active one after the other, in one script run.
    std::string activate(const std::vector<std::string>& handles);

    // The session bus's panel: a tray host and the save dialog's portal.
    PanelBus& panel() { return *panelBus_; }

  private:
    class Driver;

    void command(const std::string& line);

    std::string logDirectory_;
    std::string runtimeDirectory_;
    std::string busAddress_;
    std::string waylandSocket_;
    std::string xDisplay_;
    int scriptRuns_ = 0;
    std::unique_ptr<PanelBus> panelBus_;
    std::unique_ptr<TestDesktop> kwin_;
    QString connectionName_;
    std::unique_ptr<QDBusConnection> bus_;
    std::unique_ptr<Driver> driver_;
};

} // namespace kestrelbay::testing
