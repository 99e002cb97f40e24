// The real binary in a Wayland session of headless sway: what it prints.
#include "child_process.h"
#include "test_environment.h"
#include "wayland_fixture.h"
#include "x11_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class WaylandAppTest : public SwayTest {
  protected:
    void SetUp() override {
        if (pipe2(output_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        fcntl(output_[0], F_SETFL, fcntl(output_[0], F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override {
        app.stop(SIGTERM);
        if (trayHostInput_ >= 0)
            ::close(trayHostInput_);
        trayHost.stop(SIGTERM);
        SwayTest::TearDown();
        ::close(output_[0]);
        if (output_[1] >= 0)
            ::close(output_[1]);
    }

    // A desktop whose panel hosts tray items over D-Bus, as waybar does:
    // without one the app opens its events window, which would take the focus.
    std::string startTrayHost() {
        int fromHost[2];
        int toHost[2];
        if (pipe2(fromHost, O_CLOEXEC) != 0 || pipe2(toHost, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        ChildProcess::Options options;
        options.logFile = logDirectory + "/tray.log";
        options.stdoutPipe = fromHost[1];
        options.stdinPipe = toHost[0];
        trayHost = ChildProcess({"/usr/bin/python3", TRAY_SESSION}, options);
        ::close(fromHost[1]);
        ::close(toHost[0]);
        trayHostInput_ = toHost[1];
        std::string address;
        pollfd readable{fromHost[0], POLLIN, 0};
        char c = 0;
        while (poll(&readable, 1, 30000) > 0 && read(fromHost[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(fromHost[0]);
        if (address.empty())
            throw std::runtime_error("the tray host did not start; see tray.log");
        return address;
    }

    void startApp(const std::vector<std::string>& environment) {
        ChildProcess::Options options;
        options.environment = environment;
        options.environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + startTrayHost());
        options.logFile = logDirectory + "/kestrelbay.log";
        options.stdoutPipe = output_[1];
        app = ChildProcess({KESTRELBAY_BINARY}, options);
        ::close(output_[1]);
        output_[1] = -1;
    }

    int extraDescriptor() override { return output_[0]; }
    void onExtraReadable() override {
        char chunk[4096];
        for (ssize_t got; (got = read(output_[0], chunk, sizeof chunk)) > 0;)
            partial_.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
            lines.push_back(partial_.substr(0, end));
            partial_.erase(0, end + 1);
        }
    }
    bool waitForLines(std::size_t count) {
        return pumpUntil([&] { return lines.size() >= count; });
    }

    ChildProcess trayHost;
    ChildProcess app;
    std::vector<std::string> lines;

  private:
    int trayHostInput_ = -1;
    int output_[2] = {-1, -1};
    std::string partial_;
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
        {{"e1"}, 1},
        {{"e2"}, 0}, // another window of the same application
        {{"mail"}, 1},
        {{"viewer"}, 1},
        {{"notes"}, 1},
        {{"calc", "e1"}, 2}, // a steal inside one command
        {{"e2"}, 0},
        {{"start"}, 1},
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

TEST_F(WaylandAppTest, EndsWithAMessageWhenTheCompositorGoes) {
    startSway();
    open("start", "start.app");
    startApp(sway->clientEnvironment());
    ASSERT_TRUE(waitForLines(1));
    sway->kill();
    int status = -1;
    ASSERT_TRUE(pumpUntil([&] { return (status = app.waitExit(0ms)) != -1; })) << "still running without sway";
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
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    ChildProcess::Options options;
    options.environment = {"XDG_RUNTIME_DIR=" + logDirectory};
    options.logFile = logDirectory + "/compositor.log";
    options.stdoutPipe = ready[1];
    ChildProcess compositor({BARE_COMPOSITOR, "bare-0"}, options);
    ::close(ready[1]);
    pollfd readable{ready[0], POLLIN, 0};
    char buffer[16];
    ASSERT_GT(poll(&readable, 1, 30000), 0);
    ASSERT_GT(read(ready[0], buffer, sizeof buffer), 0);
    ::close(ready[0]);

    startApp({"WAYLAND_DISPLAY=" + logDirectory + "/bare-0", "DISPLAY=" + x11.display(), "XDG_SESSION_TYPE=wayland",
              "XDG_CURRENT_DESKTOP=Weston", "QT_QPA_PLATFORM=offscreen"});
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
