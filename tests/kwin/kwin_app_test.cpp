// The real binary in a Plasma Wayland session of headless KWin: what it
// prints for a scripted session, and what it leaves in KWin when it ends.
#include "kwin_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Lines a child writes to a pipe, read with a deadline.
class LineReader {
  public:
    LineReader() {
        // Not inherited by KWin or the clients, which would hold it open.
        if (pipe2(fds_, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
    }
    ~LineReader() {
        close(fds_[0]);
        if (fds_[1] >= 0)
            close(fds_[1]);
    }
    int writeEnd() const { return fds_[1]; }
    void closeWriteEnd() { close(std::exchange(fds_[1], -1)); }
    std::optional<std::string> next(std::chrono::milliseconds timeout = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry{fds_[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = read(fds_[0], chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }
    // Everything until the writer closes its end.
    std::vector<std::string> rest() {
        std::vector<std::string> lines;
        while (std::optional<std::string> line = next())
            lines.push_back(*line);
        return lines;
    }

  private:
    int fds_[2] = {-1, -1};
    std::string buffer_;
};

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

    LineReader output;
    ChildProcess::Options options;
    options.environment = plasmaWayland(session->clientEnvironment());
    options.logFile = logDirectory + "/kestrelbay.log";
    options.stdoutPipe = output.writeEnd();
    ChildProcess app({KESTRELBAY_BINARY}, options);
    output.closeWriteEnd();
    // Said once our script runs in KWin.
    ASSERT_EQ(output.next(), "Kestrelbay: Monitoring started");
    ASSERT_TRUE(session->isScriptLoaded(QStringLiteral("kestrelbay_activations")));

    std::vector<std::string> lines;
    ASSERT_EQ(session->activate({"editor-one"}), "editor-one");
    lines.push_back(output.next().value_or("(nothing)"));
    // Part of the scenario, not a wait for a result: the next switch comes
    // after the quick-switch window has passed.
    std::this_thread::sleep_for(2200ms);
    // One script run: a window of the same application, a calm switch, two
    // quick ones, and an Xwayland window.
    ASSERT_EQ(session->activate({"editor-two", "viewer", "editor-one", "viewer", "mailx"}), "mailx");

    // KWin has sent its calls; they reach the binary in their own time.
    for (int i = 0; i < 4; ++i)
        if (std::optional<std::string> line = output.next())
            lines.push_back(*line);

    ASSERT_EQ(app.stop(GetParam().signal, 20s), 0) << TestEnvironment::readFile(options.logFile);
    // Nothing more, and no line that should not have been there.
    for (const std::string& line : output.rest())
        lines.push_back(line);
    EXPECT_THAT(lines, ElementsAre("Kestrelbay: Text Editor", "Kestrelbay: Picture Viewer",
                                   "Kestrelbay: Text Editor *", "Kestrelbay: Picture Viewer *",
                                   "Kestrelbay: Mail Reader *"))
        << TestEnvironment::readFile(options.logFile);
    EXPECT_FALSE(session->isScriptLoaded(QStringLiteral("kestrelbay_activations")));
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
    ChildProcess app({KESTRELBAY_BINARY}, options);
    const int status = app.waitExit(20s);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_THAT(TestEnvironment::readFile(options.logFile), HasSubstr("KWin script: cannot reach the session bus"));
}

} // namespace
} // namespace kestrelbay::testing
