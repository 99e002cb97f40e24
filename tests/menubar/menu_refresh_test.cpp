#include "controller_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

namespace kestrelbay {
namespace {

using testing::ControllerFixture;
using testing::menuRows;

std::string countLine(const SimpleMenuBarController& controller) {
    return menuRows(*controller.menu).at(1).title;
}

// Delivers one tick, as the timer's expiry would.
void tick(QTimer& timer) {
    ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout"));
}

TEST(MenuRefresh, TimerRebuildsEveryFiveSeconds) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    ASSERT_TRUE(controller.menuRefreshTimer);
    EXPECT_EQ(controller.menuRefreshTimer->interval(), 5000);
    EXPECT_FALSE(controller.menuRefreshTimer->isSingleShot());
    EXPECT_TRUE(controller.menuRefreshTimer->isActive());

    f.source.activate("Editor");
    EXPECT_EQ(countLine(controller), "Monitoring Active \u2022 0 events"); // no push to the menu
    tick(*controller.menuRefreshTimer);
    EXPECT_EQ(countLine(controller), "Monitoring Active \u2022 1 events");
}

TEST(MenuRefresh, NoRebuildWhileTheMenuIsOpen) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    controller.menu->popup(QPoint(10, 10));
    ASSERT_TRUE(controller.menu->isVisible());
    const QList<QAction*> shown = controller.menu->actions();

    f.source.activate("Editor");
    tick(*controller.menuRefreshTimer);
    QCoreApplication::processEvents();
    EXPECT_EQ(countLine(controller), "Monitoring Active \u2022 0 events");

    controller.menu->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(countLine(controller), "Monitoring Active \u2022 1 events");
    EXPECT_EQ(controller.menu->actions(), shown);
}

TEST(MenuRefresh, ClosingWithoutAMissedTickDoesNotRebuild) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    f.source.activate("Editor");
    controller.menu->popup(QPoint(10, 10));
    controller.menu->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(countLine(controller), "Monitoring Active \u2022 0 events");
}

TEST(MenuRefresh, TickAfterTheControllerIsGoneDoesNothing) {
    ControllerFixture f;
    f.start();
    // Keep the timer beyond its owner, as a late tick would need.
    std::unique_ptr<QTimer> timer = std::move(f.controller->menuRefreshTimer);
    f.controller.reset();
    const int statusReads = f.loginItem.statusReads; // every rebuild reads it
    tick(*timer);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.loginItem.statusReads, statusReads);
}

TEST(MenuRefresh, TeardownStopsTheTimerAndTheMonitor) {
    ControllerFixture f;
    f.start();
    QPointer<QTimer> timer = f.controller->menuRefreshTimer.get();
    std::weak_ptr<SimpleFocusMonitor> monitor = f.controller->monitor;
    f.controller.reset();
    EXPECT_TRUE(timer.isNull());
    EXPECT_TRUE(monitor.expired());
    EXPECT_EQ(f.source.observerCount(), 0u);
}

// The startup order: the menu is complete before monitoring starts. The
// probe looks at the menu when the monitor says it started.
class StartupProbe final : public std::stringbuf {
  public:
    qsizetype menuItemsAtStart = -1;

  protected:
    int sync() override {
        if (menuItemsAtStart < 0 && str().find("Monitoring started") != std::string::npos)
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* menu = qobject_cast<QMenu*>(widget))
                    menuItemsAtStart = menu->actions().size();
        return 0;
    }
};

TEST(Startup, MenuAndIconExistBeforeMonitoringStarts) {
    ControllerFixture f;
    StartupProbe probe;
    std::ostream probedLog(&probe);
    PlatformServices services = f.services();
    PlatformServices probed{services.activations, services.clock,      services.dates,
                            services.dialogs,     services.fileOpener, probedLog,
                            services.warnings,    services.loginItem,  services.trayHosts};
    SimpleMenuBarController controller(probed);

    EXPECT_EQ(probe.menuItemsAtStart, 12);
    EXPECT_TRUE(controller.statusItem);
    EXPECT_EQ(f.source.observerCount(), 1u);
    EXPECT_EQ(probe.str(), "Kestrelbay: Monitoring started\n");
}

TEST(Startup, StatusItemCarriesTheIconAndName) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    ASSERT_TRUE(controller.statusItem);
    EXPECT_FALSE(controller.statusItem->icon().isNull());
    EXPECT_EQ(controller.statusItem->toolTip(), "Kestrelbay");
    EXPECT_EQ(controller.menu->accessibleName(), "Kestrelbay");
    EXPECT_EQ(controller.statusItem->contextMenu(), controller.menu.get());
}

// What each way of activating the icon opens: a left click the events
// window (some trays cannot show the menu), the others nothing of ours (the
// tray shows the context menu itself).
struct IconClick {
    const char* label;
    QSystemTrayIcon::ActivationReason reason;
    bool opensEventsWindow;
};

class IconActivation : public ::testing::TestWithParam<IconClick> {};

TEST_P(IconActivation, OpensWhatTheClickAsksFor) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    emit controller.statusItem->activated(GetParam().reason);
    EXPECT_EQ(controller.eventsWindow && controller.eventsWindow->isVisible(), GetParam().opensEventsWindow);
    EXPECT_FALSE(controller.menu->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Clicks, IconActivation,
                         ::testing::Values(IconClick{"Left", QSystemTrayIcon::Trigger, true},
                                           IconClick{"Right", QSystemTrayIcon::Context, false},
                                           IconClick{"Double", QSystemTrayIcon::DoubleClick, false},
                                           IconClick{"Middle", QSystemTrayIcon::MiddleClick, false}),
                         [](const auto& click) { return std::string(click.param.label); });

TEST(Startup, OneMonitorForTheControllersLife) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    const SimpleFocusMonitor* first = controller.monitor.get();
    tick(*controller.menuRefreshTimer);
    controller.toggleLaunchAtLogin();
    controller.toggleLaunchAtLogin();
    controller.showAbout();
    controller.updateMenu();
    EXPECT_EQ(controller.monitor.get(), first);
    EXPECT_EQ(f.source.observerCount(), 1u);
    EXPECT_EQ(f.log.str(), "Kestrelbay: Monitoring started\n");
}

} // namespace
} // namespace kestrelbay
