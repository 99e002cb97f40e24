// Where the user reaches the commands: the tray, a panel of the desktop's
// own, or, with neither, the events window carrying every command.
#include "controller_fixture.h"
#include "support/fake_status_panel.h"
#include "ui/texts.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;
using testing::ControllerFixture;
using testing::countText;
using testing::FakeStatusPanel;
using Reach = SimpleMenuBarController::Reach;

struct WithoutTray : ::testing::Test {
    WithoutTray() { f.trayHosts.present = false; }
    FakeStatusPanel panel; // outlives the controller, which takes its item away as it goes
    ControllerFixture f;
};

TEST_F(WithoutTray, TheWindowOpensWithEveryCommandAndIsToldOnce) {
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(controller.reach(), Reach::Window);
    EXPECT_FALSE(controller.statusItem);
    EXPECT_EQ(f.frontEnd.statusItemsMade, 0);
    ASSERT_TRUE(controller.eventsWindow && controller.eventsWindow->isOpen());
    EXPECT_TRUE(controller.eventsWindow->isStandalone());
    testing::FakeEventsWindow& view = *f.frontEnd.eventsWindow;
    EXPECT_EQ(view.commands, f.frontEnd.menu);
    EXPECT_EQ(view.notice, texts::standaloneNotice);
    EXPECT_EQ(f.menu().current().size(), 12u);

    // Asked for again (Ctrl+E in the window), it is the same window; ticks
    // that still find no tray say nothing more.
    controller.showEventsWindow();
    f.loop.advance(15000ms);
    EXPECT_EQ(f.frontEnd.eventsWindowsMade, 1);
    EXPECT_EQ(controller.reach(), Reach::Window);
    EXPECT_EQ(f.warnings.str(), texts::noTrayMessage);
    f.source.activate("Editor");
    EXPECT_EQ(controller.monitor->records.size(), 1u);
}

TEST_F(WithoutTray, ClosingTheWindowQuitsAsQuitDoes) {
    f.start();
    EXPECT_EQ(f.loop.quitRequested, 0);
    f.frontEnd.eventsWindow->close();
    EXPECT_EQ(f.loop.quitRequested, 1);
}

// A tray that starts later gets the icon, whether the session says so at
// once (a StatusNotifier host) or the next tick finds it (an XEmbed tray).
class LateTray : public WithoutTray, public ::testing::WithParamInterface<bool> {};

TEST_P(LateTray, GetsTheIconAndTheWindowBecomesAnOrdinaryOne) {
    const bool toldBySession = GetParam();
    SimpleMenuBarController& controller = f.start();
    f.warnings.str("");
    if (toldBySession) {
        f.trayHosts.set(true);
    } else {
        f.trayHosts.present = true;
        f.loop.advance(SimpleMenuBarController::menuRefreshInterval);
    }
    EXPECT_EQ(controller.reach(), Reach::Tray);
    ASSERT_TRUE(controller.statusItem);
    ASSERT_EQ(f.frontEnd.liveStatusItems, 1);
    EXPECT_EQ(&f.frontEnd.statusItem->menu, f.frontEnd.menu);
    EXPECT_EQ(f.warnings.str(), texts::trayFoundMessage);
    // Left open for whatever the user is doing in it.
    ASSERT_TRUE(controller.eventsWindow && controller.eventsWindow->isOpen());
    EXPECT_EQ(f.frontEnd.eventsWindowsMade, 1);
    EXPECT_FALSE(controller.eventsWindow->isStandalone());
    EXPECT_EQ(f.frontEnd.eventsWindow->commands, nullptr);

    // From now on closing it is what it is with a tray: nothing ends.
    f.frontEnd.eventsWindow->close();
    EXPECT_EQ(f.loop.quitRequested, 0);
}

INSTANTIATE_TEST_SUITE_P(HowItIsFound, LateTray, ::testing::Values(true, false), [](const auto& found) {
    return std::string(found.param ? "SessionSays" : "NextTick");
});

TEST_F(WithoutTray, APanelShowsTheItemInsteadOfTheWindow) {
    f.panel = &panel;
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(controller.reach(), Reach::Panel);
    EXPECT_TRUE(panel.showing());
    EXPECT_EQ(panel.current(), controller.menuModel());
    EXPECT_FALSE(controller.eventsWindow);
    EXPECT_EQ(f.frontEnd.eventsWindowsMade, 0);
    EXPECT_EQ(f.warnings.str(), "");

    // The panel goes (its extension turned off): the window takes over, with every command.
    panel.setAble(false);
    EXPECT_EQ(f.warnings.str(), texts::noPanelMessage);
    EXPECT_EQ(controller.reach(), Reach::Window);
    ASSERT_TRUE(controller.eventsWindow && controller.eventsWindow->isOpen());
    EXPECT_TRUE(controller.eventsWindow->isStandalone());
    EXPECT_EQ(f.frontEnd.eventsWindow->commands, f.frontEnd.menu);

    // It comes back: the item again, and the window an ordinary one that closes quitting nothing.
    panel.setAble(true);
    EXPECT_EQ(controller.reach(), Reach::Panel);
    EXPECT_TRUE(panel.showing());
    EXPECT_FALSE(controller.eventsWindow->isStandalone());
    EXPECT_EQ(f.frontEnd.eventsWindow->commands, nullptr);
    f.frontEnd.eventsWindow->close();
    EXPECT_EQ(f.loop.quitRequested, 0);

    // A tray host starts: its icon serves, and the panel's item goes.
    f.trayHosts.set(true);
    EXPECT_EQ(controller.reach(), Reach::Tray);
    EXPECT_FALSE(panel.showing());
    EXPECT_EQ(f.frontEnd.liveStatusItems, 1);
}

TEST_F(WithoutTray, APanelThatCannotShowTheItemLeavesItToTheWindow) {
    panel.able = false;
    f.panel = &panel;
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(controller.reach(), Reach::Window);
    ASSERT_TRUE(controller.eventsWindow);
    EXPECT_TRUE(controller.eventsWindow->isStandalone());
    EXPECT_EQ(f.warnings.str(), texts::noTrayMessage);
}

TEST(WithTray, NoWindowNoPanelItemAndTheEventsWindowIsAnOrdinaryOne) {
    FakeStatusPanel panel;
    ControllerFixture f;
    f.panel = &panel;
    SimpleMenuBarController& controller = f.start();
    EXPECT_EQ(controller.reach(), Reach::Tray);
    EXPECT_FALSE(panel.showing());
    EXPECT_FALSE(controller.eventsWindow);
    EXPECT_EQ(f.warnings.str(), "");
    controller.showEventsWindow();
    EXPECT_FALSE(controller.eventsWindow->isStandalone());
    EXPECT_EQ(f.frontEnd.eventsWindow->commands, nullptr);
}

// Every host of the menu gets the same model, and after a rebuild only what changed.
class MenuHost : public ::testing::TestWithParam<Reach> {};

TEST_P(MenuHost, GetsTheModelAndItsChanges) {
    FakeStatusPanel panel;
    ControllerFixture f;
    SimpleMenuBarController& controller = f.startIn(GetParam(), panel);
    ASSERT_EQ(controller.reach(), GetParam());
    f.source.activate("Editor");
    f.loop.advance(SimpleMenuBarController::menuRefreshInterval);

    switch (GetParam()) {
    case Reach::Tray:
        ASSERT_TRUE(controller.statusItem);
        EXPECT_EQ(&f.frontEnd.statusItem->menu, f.frontEnd.menu);
        break;
    case Reach::Panel:
        EXPECT_EQ(panel.shownTo, &f.menuEvents());
        EXPECT_EQ(panel.current(), controller.menuModel());
        ASSERT_FALSE(panel.changes.empty());
        EXPECT_EQ(panel.changes.back(), std::vector<std::size_t>{1});
        break;
    case Reach::Window:
        EXPECT_EQ(f.frontEnd.eventsWindow->commands, f.frontEnd.menu);
        break;
    }
    EXPECT_EQ(f.menu().current(), controller.menuModel());
    EXPECT_EQ(f.menu().shown.back().changed, std::vector<std::size_t>{1});
    EXPECT_EQ(f.countLine(), countText(false, 1));
}

INSTANTIATE_TEST_SUITE_P(EveryReach, MenuHost, ::testing::Values(Reach::Tray, Reach::Panel, Reach::Window),
                         [](const auto& param) { return testing::reachName(param.param); });

} // namespace
} // namespace kestrelbay
