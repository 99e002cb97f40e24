// The real binary in a Plasma Wayland session of headless KWin: what it
// prints for a scripted session, and what it leaves in KWin when it ends.
#include "kestrelbay_process.h"
#include "kwin_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <thread>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> plasmaWayland(std::vector<std::string> environment) {
    environment.insert(environment.end(),
                       {"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE", "QT_QPA_PLATFORM=wayland",
                        // In the sanitizer build: stacks through libwayland-client are
                        // unwound only this way (see tests/lsan.supp).
                        "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0"});
    return environment;
}

struct EndCase {
    const char* label;
    int signal;
};

class KWinAppTest : public KWinFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(KWinAppTest, PrintsOneLinePerApplicationSwitchAndLeavesNoScriptBehind) {
    openWayland("start", "org.example.Start");
    openWayland("editor-one", "org.example.Editor");
    openWayland("editor-two", "org.example.Editor");
    openWayland("viewer", "org.example.Viewer");
    openX11("mailx", "MailWindow");
    ASSERT_EQ(session->activate({"start"}), "start");

    ChildProcess::Options options;
    options.environment = plasmaWayland(session->clientEnvironment());
    options.logFile = logDirectory + "/kestrelbay.log";
    ChildProcess app = startKestrelbay(options);
    // Said once our script runs in KWin.
    ASSERT_EQ(app.output().next(20s), "Kestrelbay: Monitoring started");
    ASSERT_TRUE(session->isScriptLoaded(QStringLiteral("kestrelbay_activations")));

    std::vector<std::string> lines;
    ASSERT_EQ(session->activate({"editor-one"}), "editor-one");
    lines.push_back(app.output().next(20s).value_or("(nothing)"));
    // Part of the scenario, not a wait for a result: the next switch comes
    // after the quick-switch window has passed.
    std::this_thread::sleep_for(2200ms);
    // One script run: a window of the same application, a calm switch, two
    // quick ones, and an Xwayland window.
    ASSERT_EQ(session->activate({"editor-two", "viewer", "editor-one", "viewer", "mailx"}), "mailx");

    // KWin has sent its calls; they reach the binary in their own time.
    for (int i = 0; i < 4; ++i)
        if (std::optional<std::string> line = app.output().next(20s))
            lines.push_back(*line);

    ASSERT_EQ(app.stop(GetParam().signal, 20s), 0) << TestEnvironment::readFile(options.logFile);
    // Nothing more, and no line that should not have been there.
    while (std::optional<std::string> line = app.output().next(20s))
        lines.push_back(*line);
    EXPECT_THAT(lines, ElementsAre("Kestrelbay: Text Editor", "Kestrelbay: Picture Viewer",
                                   "Kestrelbay: Text Editor *", "Kestrelbay: Picture Viewer *",
                                   "Kestrelbay: Mail Reader *"))
        << TestEnvironment::readFile(options.logFile);
    EXPECT_FALSE(session->isScriptLoaded(QStringLiteral("kestrelbay_activations")));
}

// Told to end the moment it says it monitors, before the desktop is shown
// anything: it still ends as asked and takes its script back.
TEST_P(KWinAppTest, EndsCleanlyWhenToldAtOnce) {
    openWayland("start", "org.example.Start");
    ASSERT_EQ(session->activate({"start"}), "start");
    ChildProcess::Options options;
    options.environment = plasmaWayland(session->clientEnvironment());
    options.logFile = logDirectory + "/kestrelbay.log";
    for (int round = 0; round < 5; ++round) {
        ChildProcess app = startKestrelbay(options);
        ASSERT_EQ(app.output().next(20s), "Kestrelbay: Monitoring started");
        ASSERT_EQ(app.stop(GetParam().signal, 20s), 0) << "round " << round << "\n"
                                                       << TestEnvironment::readFile(options.logFile);
        EXPECT_FALSE(session->isScriptLoaded(QStringLiteral("kestrelbay_activations")));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, KWinAppTest,
                         ::testing::Values(EndCase{"Terminated", SIGTERM}, EndCase{"Interrupted", SIGINT}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(KWinAppWithoutKWin, ExitsWithCodeTwoAndSaysWhy) {
    const std::string directory = TestEnvironment::current().makeDirectory("nokwin");
    ChildProcess::Options options;
    options.logFile = directory + "/stderr.log";
    options.environment = plasmaWayland({"DBUS_SESSION_BUS_ADDRESS=unix:path=" + directory + "/no-bus",
                                         "WAYLAND_DISPLAY=wayland-none", "XDG_RUNTIME_DIR=" + directory,
                                         "QT_QPA_PLATFORM=offscreen"});
    ChildProcess app = startKestrelbay(options);
    const int status = app.waitExit(20s);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_THAT(TestEnvironment::readFile(options.logFile), HasSubstr("KWin script: cannot reach the session bus"));
}

} // namespace
} // namespace kestrelbay::testing
