// The real binary under Xvfb and openbox: what it prints for a scripted session.
#include "child_process.h"
#include "kestrelbay_process.h"
#include "test_client.h"
#include "test_environment.h"
#include "x11_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <thread>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;

class AppSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        logDirectory = TestEnvironment::current().makeDirectory("app");
        session = std::make_unique<X11Session>(logDirectory);
        session->startWindowManager();
        // As in a user's session: without a tray the app would open its window and take the focus.
        session->startTray();
        client = std::make_unique<TestClient>(session->display());
    }

    void startApp() { app = startKestrelbay(session->clientOptions(logDirectory + "/kestrelbay.log")); }

    xcb_window_t window(const std::string& instance, const std::string& className,
                        std::optional<std::string> gtkId = std::nullopt) {
        WindowSpec spec;
        spec.instance = instance;
        spec.className = className;
        spec.gtkApplicationId = std::move(gtkId);
        return client->map(spec);
    }

    std::string logDirectory;
    std::unique_ptr<X11Session> session;
    std::unique_ptr<TestClient> client;
    ChildProcess app;
};

TEST_F(AppSessionTest, PrintsOneLinePerApplicationSwitch) {
    const xcb_window_t start = window("start", "Start");
    const xcb_window_t editor = window("editor", "Editor", "org.example.Editor");
    const xcb_window_t editorToo = window("editor", "Editor", "org.example.Editor");
    const xcb_window_t mail = window("mail-bin", "MailWindow");
    const xcb_window_t calc = window("calcpad", "CalcPad");
    client->activate(start);
    ASSERT_TRUE(client->waitActive(start));
    startApp();
    ASSERT_EQ(app.output().next(10s), "Kestrelbay: Monitoring started");

    std::vector<std::string> lines;
    const auto step = [&](xcb_window_t target, int expectedLines) {
        client->activate(target);
        ASSERT_TRUE(client->waitActive(target));
        for (int i = 0; i < expectedLines; ++i)
            if (auto line = app.output().next(10s))
                lines.push_back(*line);
    };
    step(editor, 1);
    step(editorToo, 0); // the same application: no line
    step(mail, 1);
    step(calc, 1);
    // A 5 ms steal: the editor takes the focus and the calculator gets it back.
    client->activate(editor);
    std::this_thread::sleep_for(5ms); // the steal's length, not a wait for a result
    step(calc, 2);
    step(mail, 1);

    EXPECT_THAT(lines, ::testing::ElementsAre("Kestrelbay: Text Editor", "Kestrelbay: Mail Reader *",
                                              "Kestrelbay: Calc Pad *", "Kestrelbay: Text Editor *",
                                              "Kestrelbay: Calc Pad *", "Kestrelbay: Mail Reader *"));
}

TEST_F(AppSessionTest, EndsWithAMessageWhenTheDisplayGoes) {
    startApp();
    // Generous deadlines: a sanitizer build on a loaded machine can take tens
    // of seconds to start, and to run its leak check on the way out.
    ASSERT_EQ(app.output().next(60s), "Kestrelbay: Monitoring started");
    session->stopServer();
    const int status = app.waitExit(60s);
    ASSERT_NE(status, -1) << "still running without its display";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    // Qt's own connection may notice first and end the process itself; the
    // user reads the same one line either way.
    const std::string log = TestEnvironment::readFile(logDirectory + "/kestrelbay.log");
    const std::string message = "Kestrelbay: lost the connection to the X display: ";
    const std::size_t first = log.find(message);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(message, first + 1), std::string::npos) << log;
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("The X11 connection broke")));
}

struct SignalCase {
    const char* label;
    int signal;
};

class EndOnSignalTest : public AppSessionTest, public ::testing::WithParamInterface<SignalCase> {};

// Told to end the moment it monitors, again and again: each time it ends as
// asked (status 0, through the usual tidying up) and gives its instance lock
// back, or the next start would hand over to it and not monitor.
TEST_P(EndOnSignalTest, EndsAsAskedAndTheNextStartMonitors) {
    for (int round = 0; round < 5; ++round) {
        startApp();
        ASSERT_EQ(app.output().next(20s), "Kestrelbay: Monitoring started") << "round " << round;
        ASSERT_EQ(app.stop(GetParam().signal, 20s), 0)
            << "round " << round << "\n"
            << TestEnvironment::readFile(logDirectory + "/kestrelbay.log");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndOnSignalTest,
                         ::testing::Values(SignalCase{"Terminated", SIGTERM}, SignalCase{"Interrupted", SIGINT}),
                         [](const auto& param) { return std::string(param.param.label); });

struct NoDisplayCase {
    const char* label;
    const char* display;
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, ExitsWithCodeTwo) {
    const std::string log = TestEnvironment::current().makeDirectory("nodisplay") + "/stderr.log";
    ChildProcess::Options options;
    options.logFile = log;
    options.environment = {std::string("DISPLAY=") + GetParam().display, "QT_QPA_PLATFORM=xcb"};
    ChildProcess app = startKestrelbay(options);
    const int status = app.waitExit(10s);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_THAT(TestEnvironment::readFile(log), ::testing::HasSubstr("X11 session"));
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"Unset", ""}, NoDisplayCase{"Unreachable", ":65534"}),
                         [](const auto& param) { return std::string(param.param.label); });

} // namespace
} // namespace kestrelbay::testing
