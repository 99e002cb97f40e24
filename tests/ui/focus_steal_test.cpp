#include "events_window_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrelbay {
namespace {

using namespace std::chrono_literals;
using testing::EventsWindowFixture;

TEST(FocusSteal, ShowsOneWindowForASecond) {
    EventsWindowFixture f;
    const auto window = f.open();
    EventsWindowEvents& buttons = f.frontEnd.eventsWindow->events;
    const std::size_t records = f.monitor->records.size();

    buttons.testFocusSteal();
    ASSERT_EQ(f.frontEnd.liveStealTests, 1);
    EXPECT_EQ(window->testStealer(), f.frontEnd.stealTest);
    EXPECT_EQ(f.frontEnd.stealTest->presented, 1);
    EXPECT_EQ(f.frontEnd.stealTest->texts.title, "Focus Steal Test");
    EXPECT_EQ(f.frontEnd.stealTest->texts.message,
              "Testing Focus Steal\n\nThis window will close automatically.");

    // A second press while it is up changes nothing, its time included.
    f.loop.advance(500ms);
    buttons.testFocusSteal();
    EXPECT_EQ(f.frontEnd.stealTestsMade, 1);
    EXPECT_EQ(f.frontEnd.stealTest->presented, 1);
    f.loop.advance(499ms);
    EXPECT_EQ(f.frontEnd.liveStealTests, 1);
    f.loop.advance(1ms);
    EXPECT_EQ(f.frontEnd.liveStealTests, 0);
    EXPECT_EQ(window->testStealer(), nullptr);
    EXPECT_EQ(f.monitor->records.size(), records);

    // Once it is over, the next press runs the test again.
    buttons.testFocusSteal();
    EXPECT_EQ(f.frontEnd.stealTestsMade, 2);
    EXPECT_EQ(f.frontEnd.liveStealTests, 1);
    f.loop.advance(FocusWindow::focusStealLifetime);
    EXPECT_EQ(f.frontEnd.liveStealTests, 0);
    EXPECT_EQ(f.loop.liveTimers(), 1u); // the refresh alone
}

TEST(FocusSteal, ClosingTheEventsWindowLeavesTheTestToFinish) {
    EventsWindowFixture f;
    const auto window = f.open();
    f.frontEnd.eventsWindow->events.testFocusSteal();
    f.frontEnd.eventsWindow->close();
    EXPECT_EQ(f.frontEnd.liveStealTests, 1);
    f.loop.advance(1000ms);
    EXPECT_EQ(f.frontEnd.liveStealTests, 0);
}

TEST(FocusSteal, DestroyingTheEventsWindowTakesItsTestAlong) {
    EventsWindowFixture f;
    auto doomed = f.open();
    doomed->testFocusSteal();
    const auto survivor = f.open();
    survivor->testFocusSteal();
    ASSERT_EQ(f.frontEnd.liveStealTests, 2);

    doomed.reset();
    EXPECT_EQ(f.frontEnd.liveStealTests, 1);
    // The destroyed window's test would have ended now and must find nothing to run on.
    f.loop.advance(1000ms);
    EXPECT_EQ(f.frontEnd.liveStealTests, 0);
    EXPECT_EQ(survivor->testStealer(), nullptr);
    EXPECT_EQ(f.loop.liveTimers(), 1u);
}

} // namespace
} // namespace kestrelbay
