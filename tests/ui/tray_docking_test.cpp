// The real binary on a private desktop: Xvfb, openbox and a trayer panel.
#include "child_process.h"
#include "test_client.h"
#include "test_environment.h"
#include "x11_session.h"
#include "x_window_queries.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestrelbay::testing {
namespace {

using namespace std::chrono_literals;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Members are declared in the order they start, so that the app ends first
// and the X server last.
class TrayDocking : public ::testing::Test {
  protected:
    void SetUp() override {
        logDirectory = TestEnvironment::current().makeDirectory("tray");
        session = std::make_unique<X11Session>(logDirectory);
        session->startWindowManager();
        client = std::make_unique<TestClient>(session->display());
        windows = std::make_unique<XWindowQueries>(client->connection());
    }

    // The limit only keeps a broken run from hanging.
    bool waitUntil(const std::function<bool()>& condition) { return client->waitUntil(condition, 20s); }

    void startApp() {
        app = ChildProcess({KESTRELBAY_BINARY}, session->clientOptions(logDirectory + "/kestrelbay.log"));
        ASSERT_TRUE(waitUntil([this] {
            return output().find("Kestrelbay: Monitoring started\n") != std::string::npos;
        })) << output();
    }
    // What the app has written so far.
    std::string output() const { return TestEnvironment::readFile(logDirectory + "/kestrelbay.log"); }

    // Runs a helper such as xdotool on the desktop to its end; true when it succeeded.
    bool run(const std::vector<std::string>& argv) {
        ChildProcess helper(argv, session->clientOptions(logDirectory + "/helpers.log"));
        const int status = helper.waitExit(20s);
        return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string logDirectory;
    std::unique_ptr<X11Session> session;
    std::unique_ptr<TestClient> client;
    std::unique_ptr<XWindowQueries> windows;
    ChildProcess app;
};

TEST_F(TrayDocking, IconDocksAndEitherClickOpensTheMenu) {
    ASSERT_NO_THROW(session->startTray());
    startApp();
    std::optional<ScreenPoint> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = windows->dockedIcon(app.pid())).has_value(); }));

    for (const char* button : {"1", "3"}) {
        SCOPED_TRACE(std::string("mouse button ") + button);
        const std::set<xcb_window_t> before = windows->popups(app.pid());
        ASSERT_TRUE(
            run({"xdotool", "mousemove", std::to_string(icon->x), std::to_string(icon->y), "click", button}));
        std::set<xcb_window_t> after;
        EXPECT_TRUE(waitUntil([&] {
            after = windows->popups(app.pid());
            return after.size() > before.size();
        }));
        ASSERT_TRUE(run({"xdotool", "key", "Escape"}));
        EXPECT_TRUE(waitUntil([&] { return windows->popups(app.pid()).empty(); }));
    }
    EXPECT_TRUE(app.running());
}

TEST_F(TrayDocking, IconDocksWhenTheTrayStartsLater) {
    startApp();
    const std::string noTray = "no system tray is available";
    EXPECT_TRUE(waitUntil([&] { return occurrences(output(), noTray) == 1; })) << output();
    EXPECT_FALSE(windows->dockedIcon(app.pid()));

    ASSERT_NO_THROW(session->startTray());
    EXPECT_TRUE(waitUntil([&] { return windows->dockedIcon(app.pid()).has_value(); }));
    EXPECT_EQ(occurrences(output(), noTray), 1u);
}

} // namespace
} // namespace kestrelbay::testing
