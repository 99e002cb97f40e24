#pragma once

#include "child_process.h"
#include "compositor_session.h"
#include "cosmic_compositor.h"
#include "kwin_session.h"
#include "test_client.h"
#include "wayland_client.h"
#include "x11_session.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// An application the tests pose as: its Wayland app id, and what its X11
// windows claim. Both lead to the same desktop entry, so that every desktop
// prints the same name for it.
struct TestApp {
    std::string appId;
    WindowSpec x11;
};

// How a session of this desktop tells that it has gone, in the binary's log.
struct LossMessage {
    std::string told;    // said exactly once
    std::string notTold; // another message that would say the same; empty for none
    // The exit status, or -1 for any failure: where Qt's own connection to the
    // display may notice first and end the process with a status of its own.
    int status = 1;
};

// A desktop as the end-to-end tests drive it: started on construction and
// ended by pid on destruction; windows of the test's own, named by the test,
// made active the desktop's own way.
class Desktop {
  public:
    virtual ~Desktop() = default;

    // The binary's options as a session of this desktop starts it, its
    // standard error in logFile.
    virtual ChildProcess::Options appOptions(const std::string& logFile) const = 0;
    // Opens a native window of the app and returns once the desktop lists it.
    virtual void open(const std::string& name, const TestApp& app) = 0;
    // Opens an X11 window of the app (through Xwayland on a Wayland desktop).
    virtual void openX11(const std::string& name, const TestApp& app);
    // Makes the windows active one after the other inside one turn of the
    // desktop, and returns once the last one is active.
    virtual void activate(const std::vector<std::string>& names) = 0;
    // Ends the desktop at once, as a crash would.
    virtual void end();
    virtual LossMessage lossMessage() const;
    // Whether what the binary puts into the desktop while it runs (KWin's
    // script) is there; none for a desktop it leaves untouched.
    virtual std::optional<bool> appStateLoaded() { return std::nullopt; }
};

// Xvfb, openbox and a tray host, as a user's X11 session has them: without a
// tray the binary would open its window and take the focus.
class X11Desktop final : public Desktop {
  public:
    explicit X11Desktop(const std::string& logDirectory,
                        const std::vector<std::string>& serverArguments = {});

    ChildProcess::Options appOptions(const std::string& logFile) const override;
    void open(const std::string& name, const TestApp& app) override;
    void openX11(const std::string& name, const TestApp& app) override { open(name, app); }
    // Inside one turn: each window but the last has the focus for 5 ms.
    void activate(const std::vector<std::string>& names) override;
    void end() override { session_.stopServer(); }
    LossMessage lossMessage() const override;

    // Maps a window as specified, for a test of what windows claim.
    xcb_window_t map(const WindowSpec& spec) { return client_.map(spec); }
    void activate(xcb_window_t window);

  private:
    X11Session session_;
    TestClient client_;
    std::map<std::string, xcb_window_t> windows_;
};

// A headless wlroots-family compositor of the recipe, the focus moved with
// the protocol's own activate request (toplevel_focus). The binary runs as
// the test's own, with Qt offscreen: its windows take no focus.
class WlrootsDesktop final : public Desktop {
  public:
    WlrootsDesktop(const CompositorRecipe& recipe, const std::string& logDirectory);

    ChildProcess::Options appOptions(const std::string& logFile) const override;
    void open(const std::string& name, const TestApp& app) override;
    void activate(const std::vector<std::string>& names) override;
    void end() override { compositor_.kill(); }
    LossMessage lossMessage() const override;

    // Asks for the windows to be activated one after the other, in one
    // flush, and returns once asked, whatever the compositor makes of it.
    void requestActivation(const std::vector<std::string>& names);
    // What a client of the session has in its environment.
    std::vector<std::string> sessionEnvironment() const { return compositor_.clientEnvironment(); }
    void close(const std::string& name);
    // The titles the compositor marks activated now, space-separated.
    std::string activeNow();

  private:
    // Sends a line to toplevel_focus and waits for its answer.
    void command(const std::string& line, const std::string& answer);

    std::string logDirectory_;
    CompositorSession compositor_;
    WaylandClient windows_;
    ChildProcess focus_;
};

// What the binary needs beside KWin's session to run as in Plasma's Wayland session.
std::vector<std::string> plasmaWaylandEnvironment(std::vector<std::string> environment);

// Headless KWin on its private bus; Wayland windows are named by their
// title, Xwayland ones by their WM_CLASS instance, which is their name here
// (KWin's resourceName is lower-case: so are the names).
class KWinDesktop final : public Desktop {
  public:
    explicit KWinDesktop(const std::string& logDirectory);

    ChildProcess::Options appOptions(const std::string& logFile) const override;
    void open(const std::string& name, const TestApp& app) override;
    void openX11(const std::string& name, const TestApp& app) override;
    void activate(const std::vector<std::string>& names) override;
    std::optional<bool> appStateLoaded() override;

    KWinSession& session() { return session_; }

  private:
    std::string logDirectory_;
    KWinSession session_;
    std::unique_ptr<WaylandClient> wayland_;
    std::unique_ptr<TestClient> x11_;
};

// COSMIC, with our test compositor in place of cosmic-comp; the binary runs
// with Qt offscreen, so that its windows are no toplevels of the compositor's.
class CosmicDesktop final : public Desktop {
  public:
    explicit CosmicDesktop(const std::string& logDirectory);

    ChildProcess::Options appOptions(const std::string& logFile) const override;
    void open(const std::string& name, const TestApp& app) override;
    // One batch of the compositor's.
    void activate(const std::vector<std::string>& names) override;
    void end() override { compositor_.kill(); }
    LossMessage lossMessage() const override;

    // Runs a line of the compositor's script (see cosmic_test_compositor.c).
    void run(const std::string& line) { compositor_.run(line); }

  private:
    std::string logDirectory_;
    CosmicCompositor compositor_;
};

} // namespace kestrelbay::testing
