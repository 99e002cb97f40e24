// The real binary when the compositor ends its connection and lives on: on a
// compositor of the test's own that can drop its clients, since none of the
// real ones lets a test pick a client without a window.
#include "child_process.h"
#include "compositor_session.h"
#include "panel_bus.h"
#include "test_environment.h"
#include "x11_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Drives a compositor process by lines on its input and follows it by the lines it answers
// ("ready", "bound 1", "dropped 1"). The app runs as a second child, whose printed lines are the
// switches it recorded.
class WlrootsReconnectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        logDirectory = TestEnvironment::current().makeDirectory("dropping");
        ChildProcess::Options options;
        // The compositor gets the log directory as its runtime folder, and startApp builds
        // WAYLAND_DISPLAY from the same folder and the name dropping-0, so the two must change
        // together.
        options.environment = {"XDG_RUNTIME_DIR=" + logDirectory};
        options.logFile = logDirectory + "/compositor.log";
        options.readOutput = true;
        options.writeInput = true;
        compositor = std::make_unique<ChildProcess>(
            std::vector<std::string>{TOPLEVEL_COMPOSITOR, "dropping-0"}, options);
        ASSERT_TRUE(waitFor(compositor->output(), "ready"));
        // e1 and e2 share one app id, so going from one to the other is no application switch.
        // start is in front before the app connects, so activating another application is the
        // first switch.
        for (const char* line :
             {"add start start.app", "add e1 org.example.Editor", "add e2 org.example.Editor",
              "add viewer ORG.EXAMPLE.VIEWER", "activate start"})
            send(line);
    }
    // The app is stopped while the compositor still runs, unless the test killed it. app is null
    // when SetUp failed, since TearDown runs even then.
    void TearDown() override {
        if (app)
            app->stop(SIGTERM);
    }

    void startApp(std::vector<std::string> environment = {}) {
        environment.insert(environment.end(), {"WAYLAND_DISPLAY=" + logDirectory + "/dropping-0",
                                               "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=sway"});
        app = std::make_unique<ChildProcess>(startPrivateKestrelbay(std::move(environment), logDirectory));
        // Returns only when the app monitors and the compositor has seen its first bind, so that a
        // test's next activation or drop meets a connected client.
        ASSERT_TRUE(waitFor(app->output(), "Kestrelbay: Monitoring started"));
        ASSERT_TRUE(waitFor(compositor->output(), "bound 1"));
    }
    void send(const std::string& line) {
        ASSERT_TRUE(compositor->writeInput(line + "\n")) << "the compositor no longer reads: " << line;
    }
    // Waits on both children's output, whichever of them the line is expected from.
    bool waitFor(LineReader& reader, const std::string& line) {
        return waitOnReaders(readers(), [&] { return reader.take(line); });
    }
    // Counts all lines since the app started, not new ones: after one switch before a drop and two
    // after it, the count to wait for is 3. The line startApp took is no longer among them.
    bool waitForPrinted(std::size_t count) {
        return waitOnReaders(readers(), [&] { return app->output().lines().size() >= count; });
    }
    std::vector<LineReader*> readers() {
        std::vector<LineReader*> all;
        // app is still null while SetUp waits for "ready".
        for (ChildProcess* child : {compositor.get(), app.get()})
            if (child)
                all.push_back(&child->output());
        return all;
    }
    // The names printed, without the quick-switch mark, which depends on timing.
    std::vector<std::string> printed() {
        std::vector<std::string> names(app->output().lines().begin(), app->output().lines().end());
        for (std::string& name : names)
            if (name.ends_with(" *"))
                name.resize(name.size() - 2);
        return names;
    }

    std::string logDirectory;
    std::unique_ptr<ChildProcess> compositor;
    std::unique_ptr<ChildProcess> app;
};

TEST_F(WlrootsReconnectTest, ConnectsAgainAndGoesOnRecording) {
    startApp();
    send("activate e1");
    ASSERT_TRUE(waitForPrinted(1));
    send("drop");
    ASSERT_TRUE(waitFor(compositor->output(), "dropped 1"));
    // The compositor numbers its binds, so "bound 2" is the new connection. The activations below
    // must come after it.
    ASSERT_TRUE(waitFor(compositor->output(), "bound 2")) << "it did not connect again";
    // The new connection's first burst (e1 in front) is where it starts from,
    // not a switch; what follows is recorded as before.
    for (const char* name : {"e2", "viewer", "start"})
        send(std::string("activate ") + name);
    // Three lines from four activations: e1 printed the first before the drop, e2 is the same
    // application and adds none, viewer and start add one each. A source that forgot which
    // application was in front would print Text Editor twice.
    ASSERT_TRUE(waitForPrinted(3));
    EXPECT_THAT(printed(), ElementsAre("Kestrelbay: Text Editor", "Kestrelbay: Picture Viewer",
                                       "Kestrelbay: start.app"));
    // A zero timeout only asks: -1 says that the app is still running.
    EXPECT_EQ(app->waitExit(0ms), -1) << "it ended";
    const std::string log = TestEnvironment::readFile(logDirectory + "/kestrelbay.log");
    EXPECT_EQ(occurrences(log, "the Wayland compositor dropped our connection"), 1u) << log;
    EXPECT_EQ(occurrences(log, "watching the Wayland compositor again"), 1u) << log;
}

TEST_F(WlrootsReconnectTest, EachDropIsToldOnceAndRecoveredFrom) {
    startApp();
    for (int drop = 1; drop <= 3; ++drop) {
        send("drop");
        ASSERT_TRUE(waitFor(compositor->output(), "bound " + std::to_string(drop + 1))) << "drop " << drop;
        // Each round must activate an application that is not in front, or nothing is printed.
        // start is in front at first, so rounds 1 and 3 take viewer and round 2 takes start.
        send(drop % 2 ? "activate viewer" : "activate start");
        ASSERT_TRUE(waitForPrinted(static_cast<std::size_t>(drop)))
            << "drop " << drop << "; " << TestEnvironment::readFile(logDirectory + "/kestrelbay.log");
    }
    EXPECT_THAT(printed(), ElementsAre("Kestrelbay: Picture Viewer", "Kestrelbay: start.app",
                                       "Kestrelbay: Picture Viewer"));
    const std::string log = TestEnvironment::readFile(logDirectory + "/kestrelbay.log");
    EXPECT_EQ(occurrences(log, "the Wayland compositor dropped our connection"), 3u) << log;
    EXPECT_EQ(occurrences(log, "watching the Wayland compositor again"), 3u) << log;
}

// With a tray and a save dialog, as a user has them (the tray and the
// windows on an X server of their own, which the drop leaves alone): every
// event before the drop is still there to export after it.
TEST_F(WlrootsReconnectTest, ExportsEveryEventAfterADrop) {
    PanelBus panel(logDirectory);
    X11Session display(logDirectory);
    // Qt draws on the X server through xcb, while the WAYLAND_DISPLAY that startApp adds still
    // leads the watch to the test's compositor. Only the watch is hit by the drop.
    startApp({"DBUS_SESSION_BUS_ADDRESS=" + panel.address(), "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.display(),
              "QT_QPA_PLATFORMTHEME=xdgdesktopportal"});
    send("activate e1");
    send("activate viewer");
    ASSERT_TRUE(waitForPrinted(2));
    send("drop");
    ASSERT_TRUE(waitFor(compositor->output(), "bound 2")) << "it did not connect again";
    send("activate start");
    ASSERT_TRUE(waitForPrinted(3));
    const std::string exported = logDirectory + "/after the drop.csv";
    // exportThroughTray returns an empty string on success.
    ASSERT_EQ(panel.exportThroughTray(exported), "")
        << TestEnvironment::readFile(logDirectory + "/kestrelbay.log");
    // The whole file must match, so a lost or doubled event fails. The viewer's id comes out as
    // org.example.Viewer although its window says ORG.EXAMPLE.VIEWER, and start.app serves as both
    // name and id. The last column may be either, as the mark depends on timing.
    EXPECT_THAT(TestEnvironment::readFile(exported),
                ::testing::MatchesRegex("Timestamp,App Name,Bundle ID,Quick Switch\n"
                                        "\"[^\"]+\",\"Text Editor\",\"org\\.example\\.Editor\",(true|false)\n"
                                        "\"[^\"]+\",\"Picture Viewer\",\"org\\.example\\.Viewer\",(true|false)\n"
                                        "\"[^\"]+\",\"start\\.app\",\"start\\.app\",(true|false)\n"));
    EXPECT_EQ(app->waitExit(0ms), -1) << "it ended";
}

TEST_F(WlrootsReconnectTest, IsLostWhenTheCompositorIsGone) {
    startApp();
    // Unlike "drop", this leaves no compositor to connect to again, so the app has to give up and
    // exit with 1.
    compositor->stop(SIGKILL);
    int status = -1;
    // Only the app's output is watched, as the compositor is dead. The condition stores the status
    // that ended the wait for the checks below.
    ASSERT_TRUE(waitOnReaders({&app->output()}, [&] { return (status = app->waitExit(0ms)) != -1; }))
        << "still running without the compositor";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string log = TestEnvironment::readFile(logDirectory + "/kestrelbay.log");
    EXPECT_THAT(log, ::testing::HasSubstr("Kestrelbay: lost the connection to the Wayland compositor"));
    EXPECT_THAT(log, ::testing::HasSubstr("connecting again failed"));
    // That message belongs to a drop the app recovered from, so it must not appear when connecting
    // again failed.
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("dropped our connection")));
}

} // namespace
} // namespace kestrelbay::testing
