#include "tray_desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrelbay {
namespace {

using testing::ChildProcess;
using testing::TrayDesktop;
using testing::waitUntil;

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The real binary on a private desktop: Xvfb, openbox and a trayer panel.
class TrayDocking : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrelbay-tray-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        work = pattern;
        desktop = std::make_unique<TrayDesktop>(work);
        ASSERT_EQ(desktop->error(), "");
    }
    void TearDown() override {
        app.stop();
        desktop.reset();
        if (!work.empty() && !HasFailure())
            std::filesystem::remove_all(work);
    }

    void startApp() {
        ASSERT_TRUE(app.start({KESTRELBAY_BINARY}, desktop->environment(), output()));
        ASSERT_TRUE(waitUntil([this] {
            return readFile(output()).find("Kestrelbay: Monitoring started\n") != std::string::npos;
        })) << readFile(output());
    }
    std::string output() const { return work + "/kestrelbay.log"; }

    std::string work;
    std::unique_ptr<TrayDesktop> desktop;
    ChildProcess app;
};

TEST_F(TrayDocking, IconDocksAndEitherClickOpensTheMenu) {
    ASSERT_TRUE(desktop->startTray());
    startApp();
    std::optional<testing::ScreenPoint> icon;
    ASSERT_TRUE(waitUntil([&] { return (icon = desktop->windows().dockedIcon(app.pid())).has_value(); }));

    for (const char* button : {"1", "3"}) {
        SCOPED_TRACE(std::string("mouse button ") + button);
        const std::set<xcb_window_t> before = desktop->windows().popups(app.pid());
        ASSERT_TRUE(desktop->run(
            {"xdotool", "mousemove", std::to_string(icon->x), std::to_string(icon->y), "click", button}));
        std::set<xcb_window_t> after;
        EXPECT_TRUE(waitUntil([&] {
            after = desktop->windows().popups(app.pid());
            return after.size() > before.size();
        }));
        ASSERT_TRUE(desktop->run({"xdotool", "key", "Escape"}));
        EXPECT_TRUE(waitUntil([&] { return desktop->windows().popups(app.pid()).empty(); }));
    }
    EXPECT_TRUE(app.running());
}

TEST_F(TrayDocking, IconDocksWhenTheTrayStartsLater) {
    startApp();
    const std::string noTray = "no system tray is available";
    EXPECT_TRUE(waitUntil([&] { return occurrences(readFile(output()), noTray) == 1; }))
        << readFile(output());
    EXPECT_FALSE(desktop->windows().dockedIcon(app.pid()));

    ASSERT_TRUE(desktop->startTray());
    EXPECT_TRUE(waitUntil([&] { return desktop->windows().dockedIcon(app.pid()).has_value(); }));
    EXPECT_EQ(occurrences(readFile(output()), noTray), 1u);
}

} // namespace
} // namespace kestrelbay
