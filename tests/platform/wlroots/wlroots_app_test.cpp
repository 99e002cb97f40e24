// The real binary in a Wayland session of headless sway: what it prints.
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
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;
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

TEST_F(WaylandAppTest, PrintsOneLinePerApplicationSwitch) {
    startSway(true);
    open("start", "start.app");
    open("e1", "org.example.Editor");
    open("e2", "org.example.Editor");
    open("viewer", "ORG.EXAMPLE.VIEWER");
    open("notes", "org.example.Notes");
    open("calc", "calcpad");
    openX("mail", "mail-bin", "MailWindow");
    focus({"start"});
    startApp(sway->clientEnvironment());
    ASSERT_TRUE(waitForLines(1));
    ASSERT_EQ(lines[0], "Kestrelbay: Monitoring started");
    lines.clear();

    // Each step, then the lines it adds. Every switch after the first comes
    // within two seconds of the one before: a quick switch, marked " *".
    const std::vector<std::pair<std::vector<std::string>, std::size_t>> steps{
        {{"e1"}, 1},   {{"e2"}, 0}, // another window of the same application
        {{"mail"}, 1}, {{"viewer"}, 1}, {{"notes"}, 1}, {{"calc", "e1"}, 2}, // a steal inside one command
        {{"e2"}, 0},   {{"start"}, 1},
    };
    std::size_t expected = 0;
    for (const auto& [names, added] : steps) {
        focus(names);
        expected += added;
        // A step that adds nothing is checked by the next one's lines.
        ASSERT_TRUE(waitForLines(expected)) << "after focusing " << names.back();
    }
    EXPECT_THAT(lines, ElementsAreArray({"Kestrelbay: Text Editor", "Kestrelbay: Mail Reader *",
                                         "Kestrelbay: Picture Viewer *", "Kestrelbay: Field Notes *",
                                         "Kestrelbay: Calc Pad *", "Kestrelbay: Text Editor *",
                                         "Kestrelbay: start.app *"}));
}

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
        return TestEnvironment::readFile(log).find("watching application switches (Wayland toplevel protocols)") !=
               std::string::npos;
    })) << TestEnvironment::readFile(log);
    focus({"editor"});
    ASSERT_TRUE(waitForLines(1));
    focus({"notes", "start"});
    ASSERT_TRUE(waitForLines(3));
    const std::string time = R"(\{"time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}",)";
    EXPECT_THAT(lines, ElementsAre(MatchesRegex(time + R"("name":"Text Editor","id":"org\.example\.Editor",)"
                                                       R"("quickSwitch":false,"title":"editor"\})"),
                                   MatchesRegex(time + R"("name":"Field Notes","id":"org\.example\.Notes",)"
                                                       R"("quickSwitch":true,"title":"notes"\})"),
                                   MatchesRegex(time + R"("name":"start\.app","id":"start\.app",)"
                                                       R"("quickSwitch":true,"title":"start"\})")));
    EXPECT_EQ(app.stop(SIGINT, 20s), 0) << TestEnvironment::readFile(log);
}

struct SignalCase {
    const char* label;
    int signal;
};

class EndOnSignalTest : public WaylandAppTest, public ::testing::WithParamInterface<SignalCase> {};

// Told to end the moment it monitors, again and again: each time it ends as
// asked and gives its bus name back, or the next start would hand over to it.
TEST_P(EndOnSignalTest, EndsAsAskedAndTheNextStartMonitors) {
    startSway();
    open("start", "start.app");
    ChildProcess::Options options;
    options.environment = sway->clientEnvironment();
    options.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + startTrayHost());
    options.logFile = logDirectory + "/kestrelbay.log";
    for (int round = 0; round < 5; ++round) {
        app = startKestrelbay(options);
        ASSERT_EQ(app.output().next(20s), "Kestrelbay: Monitoring started") << "round " << round;
        ASSERT_EQ(app.stop(GetParam().signal, 20s), 0)
            << "round " << round << "\n"
            << TestEnvironment::readFile(options.logFile);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndOnSignalTest,
                         ::testing::Values(SignalCase{"Terminated", SIGTERM}, SignalCase{"Interrupted", SIGINT}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(WaylandAppTest, EndsWithAMessageWhenTheCompositorGoes) {
    startSway();
    open("start", "start.app");
    startApp(sway->clientEnvironment());
    ASSERT_TRUE(waitForLines(1));
    sway->kill();
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] { return (status = app.waitExit(0ms)) != -1; }))
        << "still running without sway";
    ASSERT_TRUE(WIFEXITED(status));
    // Qt's own Wayland connection breaks at the same moment, and when it reads
    // first Qt ends the process itself, with a status of its own: 1 in Qt 6.4,
    // 255 in Qt 6.8. Ours is 1. Either way the run failed.
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_THAT(TestEnvironment::readFile(logDirectory + "/kestrelbay.log"),
                ::testing::AnyOf(HasSubstr("Kestrelbay: lost the connection to the Wayland compositor: "
                                           "the compositor closed the connection"),
                                 HasSubstr("The Wayland connection broke. Did the Wayland compositor die?")));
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
    EXPECT_THAT(log, HasSubstr("Wayland toplevel protocols: the compositor offers none of the protocols looked for"));
    onExtraReadable();
    EXPECT_THAT(lines, ::testing::IsEmpty()) << "it monitored something";
}

} // namespace
} // namespace kestrelbay::testing
