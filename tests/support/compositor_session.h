#pragma once

#include "child_process.h"
#include "test_desktop.h"

#include <string>
#include <vector>

namespace kestrelbay::testing {

// How the tests run one wlroots-family compositor headless, and what it does
// with our focus requests.
struct CompositorRecipe {
    std::string name;    // as ctest and the suite lists name it: sway, labwc, mir
    std::string desktop; // what its sessions put in XDG_CURRENT_DESKTOP
    // Several activate requests in one flush come out as a state per request,
    // so a window activated and left again inside one turn is seen.
    bool keepsEveryActivation = true;
};

// The recipes of the compositors named, in that order; throws for a name it
// does not know.
std::vector<CompositorRecipe> compositorRecipes(const std::string& commaSeparatedNames);

// What the binary needs beside a session's variables to run as a test's
// own: a runtime folder under `directory` (its one-instance lock lives there,
// and tests run side by side), no session bus, and Qt's offscreen platform,
// so that its windows take no focus from the windows under test.
std::vector<std::string> privateAppEnvironment(const std::string& directory);

// The binary in a session of `environment`, as a test's own (the above under
// `directory`), its standard error in directory/kestrelbay.log.
ChildProcess startPrivateKestrelbay(std::vector<std::string> environment, const std::string& directory);

// A private headless compositor that the test starts and stops by pid, with
// a runtime folder of its own, as scripts/lib/wayland_desktops.py starts it.
// Ready once a client of ours has bound its wlr-foreign-toplevel manager and
// a seat.
class CompositorSession {
  public:
    CompositorSession(const CompositorRecipe& recipe, std::string logDirectory);
    CompositorSession(const CompositorSession&) = delete;
    CompositorSession& operator=(const CompositorSession&) = delete;

    // The compositor's socket as an absolute path, good for WAYLAND_DISPLAY.
    const std::string& waylandSocket() const { return socket_; }
    // The environment of a client of this session, as a login manager would describe it.
    std::vector<std::string> clientEnvironment() const;
    pid_t pid() const { return pid_; }
    // Ends the compositor at once, as a crash would.
    void kill();

  private:
    CompositorRecipe recipe_;
    std::string logDirectory_;
    TestDesktop desktop_;
    std::string socket_;
    pid_t pid_;
};

} // namespace kestrelbay::testing
