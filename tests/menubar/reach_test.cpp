// Where the user reaches the commands: the tray, a panel of the desktop's
// own, or, with neither, the events window carrying every command.
#include "controller_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using testing::ControllerFixture;
using testing::menuRows;
using Reach = SimpleMenuBarController::Reach;

// A panel that shows the item whenever it is able to.
class FakePanel final : public StatusPanel {
  public:
    bool show(QMenu& menu) override {
        shownMenu = able ? &menu : nullptr;
        return able;
    }
    void hide() override { shownMenu = nullptr; }
    void setAble(bool nowAble) {
        able = nowAble;
        if (!able)
            shownMenu = nullptr;
        availabilityChanged(able);
    }

    bool able = true;
    QMenu* shownMenu = nullptr;
};

// Runs the event loop until the application is told to quit; 99 when nothing quits it.
int exitStatusAfter(const std::function<void()>& action) {
    QTimer::singleShot(0, action);
    QTimer::singleShot(10000, [] { QApplication::exit(99); });
    return QApplication::exec();
}

struct WithoutTray : ::testing::Test {
    WithoutTray() { f.trayHosts.present = false; }
    FakePanel panel; // outlives the controller, which takes its item away as it goes
    ControllerFixture f;
};

TEST_F(WithoutTray, TheWindowOpensWithEveryCommandAndSaysClosingQuits) {
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(controller.reach(), Reach::Window);
    EXPECT_FALSE(controller.statusItem);
    EXPECT_EQ(f.warnings.str(), SimpleMenuBarController::noTrayMessage);
    ASSERT_TRUE(controller.eventsWindow && controller.eventsWindow->isVisible());
    ASSERT_TRUE(controller.eventsWindow->isStandalone());
    const QList<QAction*> bar = controller.eventsWindow->commandBar()->actions();
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(bar.first()->menu(), controller.menu.get()); // the twelve entries, as the tray has them
    EXPECT_EQ(menuRows(*controller.menu).size(), 12u);
    EXPECT_TRUE(controller.eventsWindow->standaloneNotice()->text().contains("Closing it quits Kestrelbay"));
    // The report keeps its room under the band.
    EXPECT_GE(controller.eventsWindow->textView()->geometry().top(),
              controller.eventsWindow->standaloneNotice()->geometry().bottom());

    // Asked for again (Ctrl+E in the window), it is the same window, told once.
    FocusWindow* window = controller.eventsWindow.get();
    controller.showEventsWindow();
    EXPECT_EQ(controller.eventsWindow.get(), window);
    f.source.activate("Editor");
    EXPECT_EQ(controller.monitor->records.size(), 1u);
}

TEST_F(WithoutTray, ClosingTheWindowQuitsAsQuitDoes) {
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(exitStatusAfter([&] { controller.eventsWindow->close(); }), 0);
}

// The window's shortcuts are the menu's: each runs its command from the window.
struct Shortcut {
    const char* label;
    Qt::Key key;
};

class WindowShortcuts : public WithoutTray, public ::testing::WithParamInterface<Shortcut> {};

TEST_P(WindowShortcuts, RunTheirCommandFromTheWindow) {
    SimpleMenuBarController& controller = f.start();
    FocusWindow& window = *controller.eventsWindow;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const Qt::Key key = GetParam().key;
    if (key == Qt::Key_Q) {
        EXPECT_EQ(exitStatusAfter([&] { QTest::keyClick(&window, key, Qt::ControlModifier); }), 0);
        return;
    }
    f.source.activate("Editor");                             // something to export
    f.dialogs.savePanelAnswers.push_back(SavePanelResult{}); // Ctrl+X: the user cancels
    QTest::keyClick(&window, key, Qt::ControlModifier);
    if (key == Qt::Key_T) {
        ASSERT_EQ(f.dialogs.alerts.size(), 1u);
        EXPECT_EQ(f.dialogs.alerts.front().messageText, "Test Entry Added");
    } else if (key == Qt::Key_X) {
        EXPECT_EQ(f.dialogs.savePanels.size(), 1u);
    } else {
        EXPECT_EQ(controller.eventsWindow.get(), &window);
        EXPECT_TRUE(window.isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, WindowShortcuts,
                         ::testing::Values(Shortcut{"ShowEvents", Qt::Key_E},
                                           Shortcut{"TestEntry", Qt::Key_T}, Shortcut{"Export", Qt::Key_X},
                                           Shortcut{"Quit", Qt::Key_Q}),
                         [](const auto& shortcut) { return std::string(shortcut.param.label); });

// A tray that starts later gets the icon, whether the bus says so at once
// (a StatusNotifier host) or the next tick finds it (an XEmbed tray).
class LateTray : public WithoutTray, public ::testing::WithParamInterface<bool> {};

TEST_P(LateTray, GetsTheIconAndTheWindowBecomesAnOrdinaryOne) {
    const bool toldByTheBus = GetParam();
    SimpleMenuBarController& controller = f.start();
    f.warnings.str("");
    if (toldByTheBus) {
        f.trayHosts.set(true);
    } else {
        f.trayHosts.present = true;
        ASSERT_TRUE(QMetaObject::invokeMethod(controller.menuRefreshTimer.get(), "timeout"));
    }
    EXPECT_EQ(controller.reach(), Reach::Tray);
    ASSERT_TRUE(controller.statusItem);
    EXPECT_EQ(controller.statusItem->contextMenu(), controller.menu.get());
    EXPECT_EQ(f.warnings.str(), SimpleMenuBarController::trayFoundMessage);
    ASSERT_TRUE(controller.eventsWindow);
    EXPECT_TRUE(controller.eventsWindow->isVisible()); // left open for whatever the user is doing in it
    EXPECT_FALSE(controller.eventsWindow->isStandalone());
    EXPECT_EQ(controller.eventsWindow->commandBar(), nullptr);

    // From now on closing it is what it is with a tray: nothing ends. A quit
    // asked for by the close would end the loop before the second event runs.
    QTimer::singleShot(0, [&] { controller.eventsWindow->close(); });
    QTimer::singleShot(0, [] { QApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 7);
}

INSTANTIATE_TEST_SUITE_P(HowItIsFound, LateTray, ::testing::Values(true, false), [](const auto& found) {
    return std::string(found.param ? "BusSignal" : "NextTick");
});

TEST_F(WithoutTray, APanelShowsTheItemInsteadOfTheWindow) {
    f.panel = &panel;
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(controller.reach(), Reach::Panel);
    EXPECT_EQ(panel.shownMenu, controller.menu.get());
    EXPECT_FALSE(controller.eventsWindow);
    EXPECT_EQ(f.warnings.str(), "");

    // The panel goes (its extension turned off): the window takes over, with every command.
    panel.setAble(false);
    EXPECT_EQ(f.warnings.str(), SimpleMenuBarController::noPanelMessage);
    EXPECT_EQ(controller.reach(), Reach::Window);
    ASSERT_TRUE(controller.eventsWindow && controller.eventsWindow->isStandalone());

    // It comes back: the item again, and the window an ordinary one.
    panel.setAble(true);
    EXPECT_EQ(controller.reach(), Reach::Panel);
    EXPECT_EQ(panel.shownMenu, controller.menu.get());
    EXPECT_FALSE(controller.eventsWindow->isStandalone());

    // A tray host starts: its icon serves, and the panel's item goes.
    f.trayHosts.set(true);
    EXPECT_EQ(controller.reach(), Reach::Tray);
    EXPECT_EQ(panel.shownMenu, nullptr);
}

TEST(WithTray, NoWindowNoPanelItemAndClosingTheWindowEndsNothing) {
    FakePanel panel;
    ControllerFixture f;
    f.panel = &panel;
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(controller.reach(), Reach::Tray);
    EXPECT_EQ(panel.shownMenu, nullptr);
    EXPECT_FALSE(controller.eventsWindow);
    controller.showEventsWindow();
    EXPECT_FALSE(controller.eventsWindow->isStandalone());
}

} // namespace
} // namespace kestrelbay
