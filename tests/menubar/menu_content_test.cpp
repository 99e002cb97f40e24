#include "controller_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

namespace kestrelbay {
namespace {

using testing::ControllerFixture;
using testing::MenuRow;
using testing::menuRows;

std::vector<MenuRow> expectedMenu(const std::string& count, bool launchAtLogin) {
    return {
        {"Kestrelbay - Focus Monitor", false, "", false},
        {"Monitoring Active \u2022 " + count + " events", false, "", false},
        {"-", true, "", false},
        {"Show Events & Stats", true, "Ctrl+E", false},
        {"Test Focus Detection", true, "Ctrl+T", false},
        {"Export Events to CSV", true, "Ctrl+X", false},
        {"-", true, "", false},
        {"About Kestrelbay", true, "", false},
        {"-", true, "", false},
        {"Launch at Login", true, "", launchAtLogin},
        {"-", true, "", false},
        {"Quit Kestrelbay", true, "Ctrl+Q", false},
    };
}

class MenuContent : public ::testing::TestWithParam<std::tuple<int, LoginItemStatus>> {};

TEST_P(MenuContent, RebuildShowsTheCountAndTheLoginState) {
    const auto [events, status] = GetParam();
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    for (int i = 0; i < events; ++i)
        controller.monitor->records.push_front(FocusRecord{f.clock.now(), "App", "app.id", false});
    f.loginItem.current = status;

    controller.updateMenu();

    EXPECT_EQ(menuRows(*controller.menu),
              expectedMenu(std::to_string(events), status == LoginItemStatus::Enabled));
}

INSTANTIATE_TEST_SUITE_P(
    EventCountsAndLoginStates, MenuContent,
    ::testing::Combine(::testing::Values(0, 1, 201),
                       ::testing::Values(LoginItemStatus::NotRegistered, LoginItemStatus::Enabled,
                                         LoginItemStatus::RequiresApproval, LoginItemStatus::NotFound)));

// While the source has paused, the count line says so and the user is told
// once, through the dialogs, with the tray icon to show it in: the twelve
// items stay.
TEST(PausedMonitoring, TheCountLineSaysSoAndTheUserIsToldOnce) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    const QList<QAction*> items = controller.menu->actions();
    controller.monitor->records.push_front(FocusRecord{f.clock.now(), "App", "app.id", false});

    controller.monitoringPaused(QStringLiteral("KWin left"));
    controller.monitoringPaused(QStringLiteral("KWin left again"));
    std::vector<MenuRow> paused = expectedMenu("1", false);
    paused[1].title = "Monitoring Paused \u2022 1 events";
    EXPECT_EQ(menuRows(*controller.menu), paused);
    EXPECT_EQ(controller.menu->actions(), items);
    EXPECT_TRUE(controller.isMonitoringPaused());
    ASSERT_EQ(f.dialogs.notices.size(), 1u);
    EXPECT_EQ(f.dialogs.notices[0].first.headline, "Kestrelbay paused monitoring");
    EXPECT_EQ(f.dialogs.notices[0].first.details, "KWin left");
    EXPECT_EQ(f.dialogs.notices[0].first.style, AlertStyle::Warning);
    ASSERT_TRUE(controller.statusItem);
    EXPECT_EQ(f.dialogs.notices[0].second, controller.statusItem.get());

    controller.monitoringResumed(QStringLiteral("KWin is back"));
    EXPECT_EQ(menuRows(*controller.menu), expectedMenu("1", false));
    EXPECT_FALSE(controller.isMonitoringPaused());
    ASSERT_EQ(f.dialogs.notices.size(), 2u);
    EXPECT_EQ(f.dialogs.notices[1].first.headline, "Kestrelbay is monitoring again");
    EXPECT_EQ(f.dialogs.notices[1].first.details, "KWin is back");
    EXPECT_EQ(f.dialogs.notices[1].first.style, AlertStyle::Informational);
    EXPECT_EQ(f.warnings.str(), "");
}

// Over D-Bus each item is known by an id that lives as long as its action,
// so a rebuild must change the items, not replace them.
TEST(MenuContent, RebuildsKeepTheItemsAndChangeThemInPlace) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    const QList<QAction*> before = controller.menu->actions();
    std::vector<QPointer<QAction>> watched(before.begin(), before.end());

    f.source.activate("Editor");
    f.loginItem.current = LoginItemStatus::Enabled;
    QMetaObject::invokeMethod(controller.menuRefreshTimer.get(), "timeout");
    EXPECT_EQ(menuRows(*controller.menu), expectedMenu("1", true));
    controller.toggleLaunchAtLogin();
    EXPECT_EQ(menuRows(*controller.menu), expectedMenu("1", false));
    controller.updateMenu();
    QCoreApplication::processEvents(); // a deferred deletion would happen here

    EXPECT_EQ(controller.menu->actions(), before);
    for (const QPointer<QAction>& action : watched)
        EXPECT_FALSE(action.isNull());
}

TEST(MenuContent, QuitEndsTheEventLoop) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    QTimer::singleShot(0, testing::menuItem(*controller.menu, "Quit Kestrelbay"), &QAction::trigger);
    // A loop that Quit failed to end is ended with another code instead of hanging.
    QTimer::singleShot(30000, [] { QApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
}

} // namespace
} // namespace kestrelbay
