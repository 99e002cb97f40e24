// The real binary when the compositor ends its connection and lives on, over
// each protocol the Wayland source speaks: on our COSMIC test compositor,
// which lists its toplevels over either and can drop its clients, since none
// of the real compositors lets a test end one chosen client that has no
// window.
#include "child_process.h"
#include "compositor_session.h"
#include "cosmic_compositor.h"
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

struct ProtocolCase {
    const char* label;
    const char* offer;   // the globals the compositor offers
    const char* desktop; // XDG_CURRENT_DESKTOP of such a session
    friend void PrintTo(const ProtocolCase& c, std::ostream* out) { *out << c.label; }
};

class ToplevelReconnectTest : public ::testing::TestWithParam<ProtocolCase> {
  protected:
    void SetUp() override {
        logDirectory = TestEnvironment::current().makeDirectory("dropping");
        compositor =
            std::make_unique<CosmicCompositor>(logDirectory, CosmicCompositor::Options{GetParam().offer});
        for (const char* line :
             {"open start start.app start", "open e1 org.example.Editor e1", "open e2 org.example.Editor e2",
              "open viewer ORG.EXAMPLE.VIEWER viewer", "focus start"})
            compositor->run(line);
    }
    void TearDown() override {
        if (app)
            app->stop(SIGTERM);
    }

    void startApp(std::vector<std::string> environment = {}) {
        environment.insert(environment.end(),
                           {"WAYLAND_DISPLAY=" + compositor->waylandSocket(), "XDG_SESSION_TYPE=wayland",
                            std::string("XDG_CURRENT_DESKTOP=") + GetParam().desktop});
        app = std::make_unique<ChildProcess>(startPrivateKestrelbay(std::move(environment), logDirectory));
        ASSERT_TRUE(
            waitOnReaders(readers(), [&] { return app->output().take("Kestrelbay: Monitoring started"); }));
        ASSERT_TRUE(waitForBound(1));
    }
    // Until the binary has had every toplevel on its connection, the count-th so far.
    bool waitForBound(int count) {
        return waitOnReaders(readers(), [&] { return compositor->clientsBound() >= count; });
    }
    bool waitForPrinted(std::size_t count) {
        return waitOnReaders(readers(), [&] { return app->output().lines().size() >= count; });
    }
    std::vector<LineReader*> readers() {
        std::vector<LineReader*> all{&compositor->output()};
        if (app)
            all.push_back(&app->output());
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
    std::string log() const { return TestEnvironment::readFile(logDirectory + "/kestrelbay.log"); }

    std::string logDirectory;
    std::unique_ptr<CosmicCompositor> compositor;
    std::unique_ptr<ChildProcess> app;
};

TEST_P(ToplevelReconnectTest, ConnectsAgainAndGoesOnRecording) {
    startApp();
    compositor->run("focus e1");
    ASSERT_TRUE(waitForPrinted(1));
    ASSERT_EQ(compositor->drop(), 1);
    ASSERT_TRUE(waitForBound(2)) << "it did not connect again; " << log();
    // The new connection's first description (e1 in front) is where it
    // starts from, not a switch; what follows is recorded as before.
    for (const char* name : {"e2", "viewer", "start"})
        compositor->run(std::string("focus ") + name);
    ASSERT_TRUE(waitForPrinted(3));
    EXPECT_THAT(printed(), ElementsAre("Kestrelbay: Text Editor", "Kestrelbay: Picture Viewer",
                                       "Kestrelbay: start.app"));
    EXPECT_EQ(app->waitExit(0ms), -1) << "it ended";
    EXPECT_EQ(occurrences(log(), "the Wayland compositor dropped our connection"), 1u) << log();
    EXPECT_EQ(occurrences(log(), "watching the Wayland compositor again"), 1u) << log();
}

TEST_P(ToplevelReconnectTest, EachDropIsToldOnceAndRecoveredFrom) {
    startApp();
    for (int drop = 1; drop <= 3; ++drop) {
        ASSERT_EQ(compositor->drop(), 1) << "drop " << drop;
        ASSERT_TRUE(waitForBound(drop + 1)) << "drop " << drop << "; " << log();
        compositor->run(drop % 2 ? "focus viewer" : "focus start");
        ASSERT_TRUE(waitForPrinted(static_cast<std::size_t>(drop))) << "drop " << drop << "; " << log();
    }
    EXPECT_THAT(printed(), ElementsAre("Kestrelbay: Picture Viewer", "Kestrelbay: start.app",
                                       "Kestrelbay: Picture Viewer"));
    EXPECT_EQ(occurrences(log(), "the Wayland compositor dropped our connection"), 3u) << log();
    EXPECT_EQ(occurrences(log(), "watching the Wayland compositor again"), 3u) << log();
}

// With a tray and a save dialog, as a user has them (the tray and the
// windows on an X server of their own, which the drop leaves alone): every
// event before the drop is still there to export after it.
TEST_P(ToplevelReconnectTest, ExportsEveryEventAfterADrop) {
    PanelBus panel(logDirectory);
    X11Session display(logDirectory);
    startApp({"DBUS_SESSION_BUS_ADDRESS=" + panel.address(), "QT_QPA_PLATFORM=xcb",
              "DISPLAY=" + display.display(), "QT_QPA_PLATFORMTHEME=xdgdesktopportal"});
    compositor->run("focus e1");
    compositor->run("focus viewer");
    ASSERT_TRUE(waitForPrinted(2));
    ASSERT_EQ(compositor->drop(), 1);
    ASSERT_TRUE(waitForBound(2)) << "it did not connect again; " << log();
    compositor->run("focus start");
    ASSERT_TRUE(waitForPrinted(3));
    const std::string exported = logDirectory + "/after the drop.csv";
    ASSERT_EQ(panel.exportThroughTray(exported), "") << log();
    EXPECT_THAT(
        TestEnvironment::readFile(exported),
        ::testing::MatchesRegex("Timestamp,App Name,Bundle ID,Quick Switch\n"
                                "\"[^\"]+\",\"Text Editor\",\"org\\.example\\.Editor\",(true|false)\n"
                                "\"[^\"]+\",\"Picture Viewer\",\"org\\.example\\.Viewer\",(true|false)\n"
                                "\"[^\"]+\",\"start\\.app\",\"start\\.app\",(true|false)\n"));
    EXPECT_EQ(app->waitExit(0ms), -1) << "it ended";
}

TEST_P(ToplevelReconnectTest, IsLostWhenTheCompositorIsGone) {
    startApp();
    compositor->kill();
    int status = -1;
    ASSERT_TRUE(waitOnReaders({&app->output()}, [&] { return (status = app->waitExit(0ms)) != -1; }))
        << "still running without the compositor";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(log(), ::testing::HasSubstr("Kestrelbay: lost the connection to the Wayland compositor"));
    EXPECT_THAT(log(), ::testing::HasSubstr("connecting again failed"));
    EXPECT_THAT(log(), ::testing::Not(::testing::HasSubstr("dropped our connection")));
}

INSTANTIATE_TEST_SUITE_P(Protocols, ToplevelReconnectTest,
                         ::testing::Values(ProtocolCase{"Wlroots", "wlr", "sway"},
                                           ProtocolCase{"Cosmic", "ext,cosmic", "COSMIC"}),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay::testing
