// When the menu is rebuilt and what its host is sent then.
#include "controller_fixture.h"
#include "support/fake_status_panel.h"
#include "ui/status_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <streambuf>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;
using testing::ControllerFixture;
using testing::countText;
using Reach = SimpleMenuBarController::Reach;

std::vector<std::size_t> everyIndex(std::size_t count) {
    std::vector<std::size_t> all(count);
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
}

TEST(MenuRefresh, TheFirstModelComesWholeThenOnlyWhatChanged) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    ASSERT_EQ(f.menu().shown.size(), 1u);
    EXPECT_EQ(f.menu().shown[0].changed, everyIndex(12));
    EXPECT_EQ(f.menu().current(), controller.menuModel());

    f.source.activate("Editor");
    controller.updateMenu();
    ASSERT_EQ(f.menu().shown.size(), 2u);
    EXPECT_EQ(f.menu().shown[1].changed, std::vector<std::size_t>{1});
    EXPECT_EQ(f.countLine(), countText(false, 1));

    controller.updateMenu();
    EXPECT_EQ(f.menu().shown.size(), 2u) << "a rebuild that changes nothing sends nothing";

    f.loginItem.current = LoginItemStatus::Enabled;
    f.source.activate("Mail");
    controller.updateMenu();
    ASSERT_EQ(f.menu().shown.size(), 3u);
    EXPECT_EQ(f.menu().shown[2].changed, (std::vector<std::size_t>{1, 9}));
    EXPECT_EQ(f.menu().current(), statusMenu({2, false, LoginItemStatus::Enabled}));
    EXPECT_EQ(f.menu().current(), controller.menuModel());
}

TEST(MenuRefresh, TheTimerRebuildsEveryFiveSeconds) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    const auto timer = f.loop.info(controller.menuRefreshTimer.get());
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval, 5000ms);
    EXPECT_TRUE(timer->repeating);

    f.source.activate("Editor");
    f.loop.advance(4999ms);
    EXPECT_EQ(f.countLine(), countText(false, 0)); // nothing pushes a record to the menu
    f.loop.advance(1ms);
    EXPECT_EQ(f.countLine(), countText(false, 1));
    f.source.activate("Mail");
    f.loop.advance(5000ms);
    EXPECT_EQ(f.countLine(), countText(false, 2));
}

// A rebuild under an open menu would change it in the user's hands (and
// some hosts close it), so the tick waits for the menu to close.
TEST(MenuRefresh, ATickWhileTheMenuIsOpenWaitsForItToClose) {
    ControllerFixture f;
    f.start();
    f.menuEvents().menuOpened();
    f.source.activate("Editor");
    f.loop.advance(5000ms);
    f.loop.runPosted();
    EXPECT_EQ(f.menu().shown.size(), 1u);

    f.menuEvents().menuClosed();
    EXPECT_EQ(f.menu().shown.size(), 1u) << "the catch-up runs after the closing event";
    f.loop.runPosted();
    ASSERT_EQ(f.menu().shown.size(), 2u);
    EXPECT_EQ(f.menu().shown[1].changed, std::vector<std::size_t>{1});
    EXPECT_EQ(f.countLine(), countText(false, 1));
}

TEST(MenuRefresh, ClosingWithoutAMissedTickRebuildsNothing) {
    ControllerFixture f;
    f.start();
    f.source.activate("Editor");
    f.menuEvents().menuOpened();
    f.menuEvents().menuClosed();
    f.loop.runPosted();
    EXPECT_EQ(f.menu().shown.size(), 1u);
    EXPECT_EQ(f.countLine(), countText(false, 0));
}

// Each modal dialog of the controller, with what it needs scripted.
struct DialogCase {
    std::string title;
    bool savePanel;
    friend void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.title; }
};

class TickDuringADialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(TickDuringADialog, WaitsForTheLastDialogToClose) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    f.source.activate("Editor"); // something to export
    std::size_t shownDuringDialog = 0;
    auto behindTheDialog = [&] {
        f.source.activate("Mail");
        f.loop.advance(5000ms);
        shownDuringDialog = f.menu().shown.size();
    };
    if (GetParam().savePanel) {
        f.hook.whilePanelOpen = behindTheDialog;
        f.dialogs.savePanelAnswers.push_back(SavePanelResult{}); // cancelled
        controller.exportEvents();
    } else {
        f.hook.whileAlertOpen = behindTheDialog;
        controller.runTest();
    }
    EXPECT_EQ(shownDuringDialog, 1u);
    EXPECT_EQ(f.menu().shown.size(), 1u);

    f.loop.runPosted();
    ASSERT_EQ(f.menu().shown.size(), 2u);
    EXPECT_EQ(controller.menuModel().at(1).title, countText(false, controller.monitor->records.size()));
    EXPECT_EQ(f.countLine(), controller.menuModel().at(1).title);
}

TEST_P(TickDuringADialog, NoMissedTickNoCatchUp) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    f.source.activate("Editor");
    if (GetParam().savePanel) {
        f.dialogs.savePanelAnswers.push_back(SavePanelResult{});
        controller.exportEvents();
    } else {
        controller.runTest();
    }
    f.loop.runPosted();
    EXPECT_EQ(f.menu().shown.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, TickDuringADialog,
                         ::testing::Values(DialogCase{"Alert", false}, DialogCase{"SavePanel", true}),
                         [](const auto& param) { return param.param.title; });

// A command chosen in the menu is reported right after its closing, in the
// same event: it runs first, and the catch-up only once it is done.
TEST(MenuRefresh, ACommandChosenInTheMenuRunsBeforeTheCatchUp) {
    ControllerFixture f;
    f.start();
    f.menuEvents().menuOpened();
    f.source.activate("Editor");
    f.loop.advance(5000ms);
    std::vector<std::size_t> shownAtAlert;
    f.hook.whileAlertOpen = [&] { shownAtAlert.push_back(f.menu().shown.size()); };

    f.menuEvents().menuClosed();
    f.menuEvents().chosen(Command::RunTest);
    EXPECT_EQ(shownAtAlert, std::vector<std::size_t>{1});
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(f.dialogs.alerts[0].messageText, "Test Entry Added");
    EXPECT_EQ(f.menu().shown.size(), 1u);

    f.loop.runPosted();
    ASSERT_EQ(f.menu().shown.size(), 2u) << "one rebuild, however many catch-ups were posted";
    EXPECT_EQ(f.countLine(), countText(false, 2)); // the activation and the test entry
}

TEST(MenuRefresh, NothingRunsForAControllerThatIsGone) {
    ControllerFixture f;
    f.start();
    // A missed tick leaves a catch-up posted at the closing, to run after the controller went.
    f.menuEvents().menuOpened();
    f.loop.advance(5000ms);
    f.menuEvents().menuClosed();
    ASSERT_GT(f.loop.postedCount(), 0u);
    f.controller.reset();
    const int statusReads = f.loginItem.statusReads; // every rebuild reads it

    f.loop.runPosted();
    f.loop.advance(5000ms);
    EXPECT_EQ(f.loginItem.statusReads, statusReads);
    EXPECT_EQ(f.loop.liveTimers(), 0u);
}

// Looks at what the front end has made when the monitor says it started.
class StartupProbe final : public std::stringbuf {
  public:
    explicit StartupProbe(const testing::FakeFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
    bool seen = false;
    std::size_t modelsShown = 0;
    std::size_t entries = 0;
    int statusItems = 0;

  protected:
    int sync() override {
        if (!seen && str().find("Monitoring started") != std::string::npos) {
            seen = true;
            statusItems = frontEnd_.liveStatusItems;
            if (frontEnd_.liveMenus == 1) {
                modelsShown = frontEnd_.menu->shown.size();
                entries = frontEnd_.menu->current().size();
            }
        }
        return 0;
    }

  private:
    const testing::FakeFrontEnd& frontEnd_;
};

TEST(Startup, TheMenuIsCompleteAndTheItemShownBeforeMonitoringStarts) {
    ControllerFixture f;
    StartupProbe probe(f.frontEnd);
    std::ostream probedLog(&probe);
    PlatformServices services = f.services();
    PlatformServices probed{services.activations, services.clock,      services.dates,      services.text,
                            services.dialogs,     services.fileOpener, services.fileWriter, probedLog,
                            services.warnings,    services.loginItem,  services.trayHosts,  services.frontEnd,
                            services.loop};
    SimpleMenuBarController controller(probed);

    ASSERT_TRUE(probe.seen);
    EXPECT_EQ(probe.modelsShown, 1u);
    EXPECT_EQ(probe.entries, 12u);
    EXPECT_EQ(probe.statusItems, 1);
    EXPECT_EQ(probe.str(), "Kestrelbay: Monitoring started\n");
    EXPECT_EQ(f.frontEnd.menusMade, 1);
    EXPECT_EQ(f.frontEnd.menu->title, "Kestrelbay");
    EXPECT_EQ(f.frontEnd.statusItem->toolTip, "Kestrelbay");
    EXPECT_EQ(&f.frontEnd.statusItem->menu, f.frontEnd.menu);
    EXPECT_EQ(f.source.observerCount(), 1u);
}

TEST(Startup, OneMonitorForTheControllersLife) {
    ControllerFixture f;
    SimpleMenuBarController& controller = f.start();
    const SimpleFocusMonitor* first = controller.monitor.get();
    f.loop.advance(5000ms);
    controller.toggleLaunchAtLogin();
    controller.toggleLaunchAtLogin();
    controller.showAbout();
    controller.showEventsWindow();
    controller.updateMenu();
    EXPECT_EQ(controller.monitor.get(), first);
    EXPECT_EQ(f.source.observerCount(), 1u);
    EXPECT_EQ(f.log.str(), "Kestrelbay: Monitoring started\n");
}

class Teardown : public ::testing::TestWithParam<Reach> {};

TEST_P(Teardown, TakesEverythingAlong) {
    testing::FakeStatusPanel panel; // outlives the controller, which takes its item away as it goes
    ControllerFixture f;
    SimpleMenuBarController& controller = f.startIn(GetParam(), panel);
    ASSERT_EQ(controller.reach(), GetParam());
    controller.showEventsWindow();
    controller.eventsWindow->testFocusSteal();
    std::weak_ptr<SimpleFocusMonitor> monitor = controller.monitor;

    f.controller.reset();
    EXPECT_EQ(f.loop.liveTimers(), 0u);
    EXPECT_TRUE(monitor.expired());
    EXPECT_EQ(f.source.observerCount(), 0u);
    EXPECT_EQ(f.frontEnd.liveStatusItems, 0);
    EXPECT_EQ(f.frontEnd.liveMenus, 0);
    EXPECT_EQ(f.frontEnd.liveEventsWindows, 0);
    EXPECT_EQ(f.frontEnd.liveStealTests, 0);
    EXPECT_FALSE(panel.showing());
    EXPECT_EQ(f.loop.quitRequested, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryReach, Teardown, ::testing::Values(Reach::Tray, Reach::Panel, Reach::Window),
                         [](const auto& param) { return testing::reachName(param.param); });

} // namespace
} // namespace kestrelbay
