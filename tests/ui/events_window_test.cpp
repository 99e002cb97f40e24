#include "events_window_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;
using testing::EventsWindowFixture;

TEST(EventsWindow, MadeWithItsTitleAndButtons) {
    EventsWindowFixture f;
    const auto window = f.open();
    ASSERT_EQ(f.frontEnd.liveEventsWindows, 1);
    EXPECT_EQ(window->view(), f.frontEnd.eventsWindow);
    const EventsWindowTexts& texts = f.frontEnd.eventsWindow->texts;
    EXPECT_EQ(texts.title, "Kestrelbay - Focus Monitor");
    EXPECT_EQ(texts.buttons,
              (std::array<std::string, 3>{"\U0001F9EA Test Focus Steal", "\U0001F5D1 Clear Events",
                                          "\U0001F4E4 Export CSV"}));
    EXPECT_EQ(f.frontEnd.eventsWindow->presented, 1);
    EXPECT_TRUE(window->isOpen());
    EXPECT_FALSE(window->isStandalone());
}

TEST(EventsWindow, ShowsNothingUntilTheFirstTickThenTheReport) {
    EventsWindowFixture f;
    f.record("Editor");
    f.record("Mail", 1.0);
    const auto window = f.open();
    const auto timer = f.loop.info(window->refreshTimer());
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval, 1000ms);
    EXPECT_TRUE(timer->repeating);
    testing::FakeEventsWindow& view = *f.frontEnd.eventsWindow;

    f.loop.advance(999ms);
    EXPECT_TRUE(view.reports.empty());
    f.loop.advance(1ms);
    ASSERT_EQ(view.reports.size(), 1u);
    EXPECT_EQ(view.shownReport(), f.report());

    // Later activations show up at a later tick.
    f.record("Browser");
    f.tick();
    EXPECT_EQ(view.reports.size(), 2u);
    EXPECT_EQ(view.shownReport(), f.report());
}

TEST(EventsWindow, ClearEmptiesTheListAtOnceButKeepsTheLastSwitch) {
    EventsWindowFixture f;
    f.record("Editor");
    f.record("Mail");
    const auto window = f.open();
    f.tick();
    const auto lastApp = f.monitor->lastAppName;
    const auto lastTime = f.monitor->lastSwitchTime;

    f.frontEnd.eventsWindow->events.clearEvents();
    EXPECT_TRUE(f.monitor->records.empty());
    EXPECT_EQ(f.frontEnd.eventsWindow->reports.size(), 2u);
    EXPECT_EQ(f.frontEnd.eventsWindow->shownReport(), f.report());
    EXPECT_NE(f.frontEnd.eventsWindow->shownReport().find("No events recorded yet."), std::string::npos);
    EXPECT_EQ(f.monitor->lastAppName, lastApp);
    EXPECT_EQ(f.monitor->lastSwitchTime, lastTime);

    // The next switch is still measured against the last real one.
    f.record("Browser", 1.0);
    ASSERT_EQ(f.monitor->records.size(), 1u);
    EXPECT_TRUE(f.monitor->records.front().isQuickSwitch);
}

TEST(EventsWindow, WithoutItsMonitorClearAndRefreshChangeNothing) {
    EventsWindowFixture f;
    f.record("Editor");
    std::shared_ptr<SimpleFocusMonitor> owned = std::move(f.monitor);
    std::unique_ptr<FocusWindow> window;
    presentEventsWindow(window, owned, f.services());
    f.tick();
    testing::FakeEventsWindow& view = *f.frontEnd.eventsWindow;
    ASSERT_EQ(view.reports.size(), 1u);

    owned.reset();
    view.events.clearEvents();
    window->refreshContent();
    f.tick();
    EXPECT_EQ(view.reports.size(), 1u);
}

TEST(EventsWindow, TheExportButtonRunsTheWindowsExport) {
    EventsWindowFixture f;
    const auto window = f.open();
    f.frontEnd.eventsWindow->events.exportCSV();
    ASSERT_EQ(f.scripted.alerts.size(), 1u);
    EXPECT_EQ(f.scripted.alerts[0].messageText, "No Events to Export");
    EXPECT_EQ(
        f.scripted.alerts[0].informativeText,
        "There are no focus events recorded yet. Use Kestrelbay for a while, then try exporting again.");
}

TEST(EventsWindow, TheReportFollowsTheStoreBehindAModalDialog) {
    EventsWindowFixture f;
    f.record("Editor");
    const auto window = f.open();
    testing::FakeEventsWindow& view = *f.frontEnd.eventsWindow;
    std::string behindThePanel;
    f.hook.whilePanelOpen = [&] {
        f.record("Mail");
        f.tick();
        behindThePanel = view.reports.empty() ? "" : view.shownReport();
    };
    f.scripted.savePanelAnswers.push_back(SavePanelResult{}); // cancelled
    view.events.exportCSV();
    // A switch made while the panel is up is in the report behind it.
    EXPECT_EQ(behindThePanel, f.report());
    EXPECT_NE(behindThePanel.find("Mail"), std::string::npos);
}

TEST(EventsWindow, AClosedWindowNoLongerRefreshes) {
    EventsWindowFixture f;
    f.record("Editor");
    const auto window = f.open();
    testing::FakeEventsWindow& view = *f.frontEnd.eventsWindow;
    f.tick();
    ASSERT_EQ(view.reports.size(), 1u);

    view.close();
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(window->refreshTimer(), nullptr);
    EXPECT_EQ(f.loop.liveTimers(), 0u);
    f.record("Mail");
    f.loop.advance(5000ms);
    EXPECT_EQ(view.reports.size(), 1u);
}

TEST(EventsWindow, PresentingReusesAnOpenWindowAndReplacesAClosedOne) {
    EventsWindowFixture f;
    f.record("Editor");
    std::unique_ptr<FocusWindow> slot;
    presentEventsWindow(slot, f.monitor, f.services());
    ASSERT_NE(slot, nullptr);
    const FocusWindow* first = slot.get();
    testing::FakeEventsWindow* firstView = f.frontEnd.eventsWindow;
    f.tick();

    presentEventsWindow(slot, f.monitor, f.services());
    EXPECT_EQ(slot.get(), first);
    EXPECT_EQ(f.frontEnd.eventsWindowsMade, 1);
    EXPECT_EQ(firstView->presented, 2);
    EXPECT_EQ(firstView->reports.size(), 1u); // not made afresh

    firstView->close();
    presentEventsWindow(slot, f.monitor, f.services());
    EXPECT_EQ(f.frontEnd.eventsWindowsMade, 2);
    EXPECT_EQ(f.frontEnd.liveEventsWindows, 1); // the closed one went
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->isOpen());
    testing::FakeEventsWindow& fresh = *f.frontEnd.eventsWindow;
    EXPECT_EQ(fresh.presented, 1);
    EXPECT_TRUE(fresh.reports.empty());
    f.tick();
    ASSERT_EQ(fresh.reports.size(), 1u);
    EXPECT_EQ(fresh.shownReport(), f.report());
    EXPECT_EQ(f.loop.liveTimers(), 1u);
}

TEST(EventsWindow, DestroyingItStopsItsTimer) {
    EventsWindowFixture f;
    auto window = f.open();
    ASSERT_EQ(f.loop.liveTimers(), 1u);
    window.reset();
    EXPECT_EQ(f.loop.liveTimers(), 0u);
    EXPECT_EQ(f.frontEnd.liveEventsWindows, 0);
    f.tick();
}

// The menu's events, for a menu view that nobody opens here.
struct UnusedMenuEvents final : MenuEvents {
    void menuOpened() override {}
    void menuClosed() override {}
    void chosen(Command) override {}
};

TEST(EventsWindow, StandaloneItCarriesTheCommandsAndClosingCallsBack) {
    EventsWindowFixture f;
    UnusedMenuEvents menuEvents;
    testing::FakeMenuView commands("Kestrelbay", menuEvents, f.frontEnd.liveMenus);
    int closings = 0;

    const auto standalone = f.open();
    testing::FakeEventsWindow& standaloneView = *f.frontEnd.eventsWindow;
    standalone->setStandalone(&commands, [&] { ++closings; });
    EXPECT_TRUE(standalone->isStandalone());
    EXPECT_EQ(standaloneView.commands, &commands);
    EXPECT_EQ(standaloneView.notice, "There is no system tray on this desktop, so this window holds every "
                                     "command of Kestrelbay. Closing it quits Kestrelbay.");
    standaloneView.close();
    EXPECT_EQ(closings, 1);

    // Made ordinary again, its closing is an ordinary one.
    const auto ordinary = f.open();
    testing::FakeEventsWindow& ordinaryView = *f.frontEnd.eventsWindow;
    ordinary->setStandalone(&commands, [&] { ++closings; });
    ordinary->setStandalone(nullptr, [&] { ++closings; });
    EXPECT_FALSE(ordinary->isStandalone());
    EXPECT_EQ(ordinaryView.commands, nullptr);
    EXPECT_EQ(ordinaryView.notice, "");
    ordinaryView.close();
    EXPECT_EQ(closings, 1);
}

} // namespace
} // namespace kestrelbay
