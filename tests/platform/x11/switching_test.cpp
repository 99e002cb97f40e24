// Which focus changes are activations, and that short steals and floods are
// recorded in order.
#include "core/simple_focus_monitor.h"
#include "platform/clock.h"
#include "platform/icu/icu_date_formatting.h"
#include "platform/icu/icu_text_comparison.h"
#include "x11_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <thread>

namespace kestrelbay::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using SwitchingTest = X11Test;

TEST_F(SwitchingTest, WindowsOfOneApplicationAreOneApplication) {
    WindowSpec editor = app("Editor");
    editor.gtkApplicationId = "org.example.Editor";
    connectSource();
    const xcb_window_t first = map(editor);
    const xcb_window_t second = map(editor);
    client->activate(first);
    ASSERT_TRUE(waitActive(first));
    client->activate(second);
    ASSERT_TRUE(waitActive(second));
    client->activate(first);
    ASSERT_TRUE(waitActive(first));
    settleWith("Sentinel");
    EXPECT_THAT(recordedNames(), ElementsAre("Text Editor", "Sentinel"));
}

TEST_F(SwitchingTest, NoActiveWindowThenTheSameApplicationIsNoActivation) {
    connectSource();
    const xcb_window_t alone = map(app("Alone"));
    client->activate(alone);
    ASSERT_TRUE(waitActive(alone));
    // openbox may focus a new window before the watcher selects its focus
    // events; then only _NET_ACTIVE_WINDOW tells, and it must be read before
    // the focus leaves.
    ASSERT_TRUE(waitForRecords(1));
    ASSERT_TRUE(client->syncWithWindowManager());
    client->iconify(alone);
    ASSERT_TRUE(waitActive(XCB_WINDOW_NONE));
    client->activate(alone);
    ASSERT_TRUE(waitActive(alone));
    settleWith("Sentinel");
    EXPECT_THAT(recordedNames(), ElementsAre("Alone", "Sentinel"));
}

TEST_F(SwitchingTest, TheApplicationInFrontAtStartIsNoActivation) {
    const xcb_window_t front = map(app("Front"));
    ASSERT_TRUE(frontBeforeWatching(front));
    connectSource();
    client->activate(map(app("Other")));
    ASSERT_TRUE(waitForRecords(1));
    client->activate(front);
    ASSERT_TRUE(waitForRecords(2));
    settleWith("Sentinel");
    EXPECT_THAT(recordedNames(), ElementsAre("Other", "Front", "Sentinel"));
}

TEST_F(SwitchingTest, ForgetsAWindowWhenItIsDestroyed) {
    connectSource();
    const xcb_window_t window = map(app("Brief"));
    client->activate(window);
    ASSERT_TRUE(waitForRecords(1));
    ASSERT_EQ(source->cachedIdentityCount(), 1u);
    client->destroy(window);
    EXPECT_TRUE(pumpUntil([&] { return source->cachedIdentityCount() == 0; }));
}

// A→B→A with B in front for the parameter's length. openbox may drop one of
// two requests that arrive together, so what must be recorded is what the
// server's own focus events to our client say happened.
class StealTest : public X11Test, public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(StealTest, EveryStealIsRecordedInOrder) {
    constexpr int rounds = 10;
    const xcb_window_t victim = map(app("Victim"));
    const xcb_window_t thief = map(app("Thief"));
    ASSERT_TRUE(frontBeforeWatching(thief));
    connectSource();
    const std::size_t start = client->focusLog().size();
    for (int round = 0; round < rounds; ++round) {
        // Each round starts with the victim in front, whatever the last one left.
        for (int attempt = 0; client->focusLog().back() != victim; ++attempt) {
            ASSERT_LT(attempt, 10) << "openbox does not give the victim the focus back";
            client->activate(victim);
            ASSERT_TRUE(client->syncWithWindowManager());
        }
        client->queueActivate(thief);
        if (GetParam().count() > 0) {
            client->flush();
            std::this_thread::sleep_for(GetParam()); // the steal's length, not a wait for a result
        }
        client->activate(victim);
        ASSERT_TRUE(client->syncWithWindowManager());
    }
    settleWith("Sentinel");
    std::vector<std::string> happened = focusHistory({{victim, "Victim"}, {thief, "Thief"}}, start);
    happened.push_back("Sentinel");
    ASSERT_GT(std::count(happened.begin(), happened.end(), "Thief"), 0) << "openbox performed no steal";
    EXPECT_THAT(recordedNames(), ElementsAreArray(happened));
}

INSTANTIATE_TEST_SUITE_P(Lengths, StealTest,
                         ::testing::Values(std::chrono::milliseconds(0), std::chrono::milliseconds(1)),
                         [](const auto& param) { return std::to_string(param.param.count()) + "ms"; });

TEST_F(SwitchingTest, EverySwitchOfAFloodIsRecordedAndTheStoreStaysFull) {
    const std::array<xcb_window_t, 3> windows = {map(app("North")), map(app("East")), map(app("West"))};
    ASSERT_TRUE(frontBeforeWatching(windows[2]));
    connectSource();
    SystemClock clock;
    IcuDateFormatting dates("en_US", "UTC");
    IcuTextComparison text;
    std::ostringstream log;
    auto monitor = SimpleFocusMonitor::create(*source, clock, dates, text, log);
    monitor->startMonitoring();
    const std::size_t start = client->focusLog().size();
    for (int i = 0; i < 1000; ++i)
        client->queueActivate(windows[static_cast<std::size_t>(i) % windows.size()]);
    client->flush();
    ASSERT_TRUE(client->syncWithWindowManager()); // openbox has handled the whole flood
    settleWith("Sentinel");
    std::vector<std::string> happened =
        focusHistory({{windows[0], "North"}, {windows[1], "East"}, {windows[2], "West"}}, start);
    happened.push_back("Sentinel");
    EXPECT_THAT(recordedNames(), ElementsAreArray(happened));
    EXPECT_EQ(monitor->records.size(), static_cast<std::size_t>(SimpleFocusMonitor::maxEvents));
    EXPECT_EQ(monitor->records.front().appName, "Sentinel");
}

} // namespace
} // namespace kestrelbay::testing
