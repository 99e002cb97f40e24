// The real binary on a private desktop: Xvfb, openbox and a trayer panel.
#include "child_process.h"
#include "kestrelbay_process.h"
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
        app = startKestrelbay(session->clientOptions(logDirectory + "/kestrelbay.log"));
        ASSERT_TRUE(waitUntil([this] {
            app.output().readAvailable();
            return app.output().take("Kestrelbay: Monitoring started");
        })) << output();
    }
    // What the app has written to its standard error so far.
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

// What a click on the docked icon opens: the left button the events window,
// the right one the menu.
struct IconClick {
    const char* button;
    bool opensMenu;
};

TEST_F(TrayDocking, IconDocksAndEachButtonOpensItsOwnThing) {
    ASSERT_NO_THROW(session->startTray());
    startApp();
    std::optional<xcb_window_t> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = windows->dockedIconWindow(app.pid())).has_value(); }));
    EXPECT_TRUE(windows->managedWindows(app.pid()).empty()); // with a tray, no window at startup

    for (const IconClick click : {IconClick{"3", true}, IconClick{"1", false}}) {
        SCOPED_TRACE(std::string("mouse button ") + click.button);
        // Relative to the icon's window, wherever the panel has put it by now.
        ASSERT_TRUE(run(
            {"xdotool", "mousemove", "--window", std::to_string(*icon), "4", "4", "click", click.button}));
        if (click.opensMenu) {
            EXPECT_TRUE(waitUntil([&] { return !windows->popups(app.pid()).empty(); }));
            ASSERT_TRUE(run({"xdotool", "key", "Escape"}));
            EXPECT_TRUE(waitUntil([&] { return windows->popups(app.pid()).empty(); }));
        } else {
            EXPECT_TRUE(waitUntil([&] { return windows->managedWindows(app.pid()).size() == 1; }));
        }
    }
    EXPECT_TRUE(app.running());
}

TEST_F(TrayDocking, WithoutATrayTheWindowOpensAndTheIconDocksWhenOneStarts) {
    startApp();
    const std::string noTray = "no system tray found";
    EXPECT_TRUE(waitUntil([&] { return occurrences(output(), noTray) == 1; })) << output();
    EXPECT_TRUE(waitUntil([&] { return windows->managedWindows(app.pid()).size() == 1; }));
    EXPECT_FALSE(windows->dockedIcon(app.pid()));

    ASSERT_NO_THROW(session->startTray());
    EXPECT_TRUE(waitUntil([&] { return windows->dockedIcon(app.pid()).has_value(); }));
    EXPECT_EQ(occurrences(output(), noTray), 1u);
}

} // namespace
} // namespace kestrelbay::testing
