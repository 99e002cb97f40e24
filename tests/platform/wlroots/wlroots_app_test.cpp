// The real binary in a Wayland session of headless sway, in what only the
// wlroots family shows: the watch without processes, and a compositor that
// lacks the protocol. The cases of every desktop are in tests/e2e/scenario_test.cpp.
#include "bare_compositor_session.h"
#include "child_process.h"
#include "kestrelbay_process.h"
#include "test_desktop.h"
#include "test_environment.h"
#include "wayland_fixture.h"
#include "x11_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

class WaylandAppTest : public SwayTest {
  protected:
    void TearDown() override {
        app.stop(SIGTERM);
        trayHost.reset();
        SwayTest::TearDown();
    }

    // A desktop whose panel hosts tray items over D-Bus, as waybar does:
    // without one the app opens its events window, which would take the focus.
    std::string startTrayHost() {
        const std::vector<std::string> arguments{"bus", "--watcher", "--log-dir", logDirectory};
        trayHost = std::make_unique<TestDesktop>(arguments, logDirectory + "/tray.log");
        return trayHost->variable("DBUS_SESSION_BUS_ADDRESS");
    }

    void startApp(const std::vector<std::string>& environment,
                  const std::vector<std::string>& arguments = {}) {
        ChildProcess::Options options;
        options.environment = environment;
        options.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + startTrayHost());
        options.logFile = logDirectory + "/kestrelbay.log";
        app = startKestrelbay(options, arguments);
    }

    int extraDescriptor() override { return app.readsOutput() ? app.output().descriptor() : -1; }
    void onExtraReadable() override {
        app.output().readAvailable();
        while (std::optional<std::string> line = app.output().next(0ms))
            lines.push_back(*line);
    }
    bool waitForLines(std::size_t count) {
        return pumpUntil([&] { return lines.size() >= count; });
    }

    std::unique_ptr<TestDesktop> trayHost;
    ChildProcess app;
    std::vector<std::string> lines;
};

// wlr-foreign-toplevel tells no process: the watch's objects leave it out,
// and carry the name, id, mark and title. Ctrl+C ends the watch cleanly.
TEST_F(WaylandAppTest, WatchShowsNoProcessOnWlroots) {
    startSway();
    open("start", "start.app");
    open("editor", "org.example.Editor");
    open("notes", "org.example.Notes");
    focus({"start"});
    startApp(sway->clientEnvironment(), {"--watch", "--json"});
    const std::string log = logDirectory + "/kestrelbay.log";
    ASSERT_TRUE(pumpUntil([&] {
        return TestEnvironment::readFile(log).find(
                   "watching application switches (Wayland toplevel protocols)") != std::string::npos;
    })) << TestEnvironment::readFile(log);
    focus({"editor"});
    ASSERT_TRUE(waitForLines(1));
    focus({"notes", "start"});
    ASSERT_TRUE(waitForLines(3));
    const std::string time =
        R"(\{"time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}",)";
    EXPECT_THAT(lines,
                ::testing::ElementsAre(
                    ::testing::MatchesRegex(time + R"("name":"Text Editor","id":"org\.example\.Editor",)"
                                                   R"("quickSwitch":false,"title":"editor"\})"),
                    ::testing::MatchesRegex(time + R"("name":"Field Notes","id":"org\.example\.Notes",)"
                                                   R"("quickSwitch":true,"title":"notes"\})"),
                    ::testing::MatchesRegex(time + R"("name":"start\.app","id":"start\.app",)"
                                                   R"("quickSwitch":true,"title":"start"\})")));
    EXPECT_EQ(app.stop(SIGINT, 20s), 0) << TestEnvironment::readFile(log);
}

// A Wayland session whose compositor lacks the protocol: the binary says so
// and exits 2, although DISPLAY leads to a working X server (an Xwayland
// would see only the few X11 applications).
TEST_F(WaylandAppTest, ExitsWithCodeTwoWhenTheCompositorLacksTheProtocol) {
    logDirectory = TestEnvironment::current().makeDirectory("bare");
    X11Session x11(logDirectory);
    x11.startWindowManager();
    BareCompositorSession compositor(logDirectory);

    startApp({"WAYLAND_DISPLAY=" + compositor.waylandSocket(), "DISPLAY=" + x11.display(),
              "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=Weston", "QT_QPA_PLATFORM=offscreen"});
    const int status = app.waitExit(30s);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string log = TestEnvironment::readFile(logDirectory + "/kestrelbay.log");
    EXPECT_THAT(log, HasSubstr("XDG_SESSION_TYPE=wayland"));
    EXPECT_THAT(
        log, HasSubstr("Wayland toplevel protocols: the compositor offers none of the protocols looked for"));
    onExtraReadable();
    EXPECT_THAT(lines, ::testing::IsEmpty()) << "it monitored something";
}

} // namespace
} // namespace kestrelbay::testing
