/*
 * Checks how the monitor keeps its records and its registration with the activation source. An
 * activation adds a record at the front, trims the list to 200 and updates the last name and time,
 * from which the next one is judged quick or not. Changing the list directly touches neither of
 * these. The registration must be single, and must end on stop or when the monitor is destroyed.
 */
#include "support/monitor_fixture.h"

#include <gtest/gtest.h>

namespace kestrelbay {
namespace {

using testing::MonitorFixture;

// Writes to the list directly, so nothing is trimmed or logged and the list can exceed its limit
// until the next activation.
void insertTestEntry(SimpleFocusMonitor& monitor, double now) {
    monitor.records.push_front(
        FocusRecord{now, "TEST \u2014 Manual test entry", "com.kestrelbay.test", false});
}

TEST(Store, FreshMonitorState) {
    MonitorFixture f;
    EXPECT_TRUE(f.monitor->records.empty());
    EXPECT_FALSE(f.monitor->observer);
    EXPECT_FALSE(f.monitor->lastAppName);
    EXPECT_FALSE(f.monitor->lastSwitchTime);
    EXPECT_EQ(SimpleFocusMonitor::maxEvents, 200);
    EXPECT_EQ(SimpleFocusMonitor::suspiciousThreshold, 2.0);
}

TEST(Store, TwoHundredFirstActivationDropsTheOldest) {
    MonitorFixture f;
    f.monitor->startMonitoring();
    // Steps of three seconds stay above the threshold of two. App0 to App200 make 201 activations,
    // so only App0 has to go.
    for (int i = 0; i < 201; ++i) {
        f.clock.advance(3);
        f.source.activate("App" + std::to_string(i));
    }
    ASSERT_EQ(f.monitor->records.size(), 200u);
    EXPECT_EQ(f.monitor->records.front().appName, "App200");
    EXPECT_EQ(f.monitor->records.back().appName, "App1");
}

TEST(Store, TestEntryAboveCapacityIsTrimmedByTheNextActivation) {
    MonitorFixture f;
    f.monitor->startMonitoring();
    for (int i = 0; i < 200; ++i) {
        f.clock.advance(3);
        f.source.activate("App" + std::to_string(i));
    }
    insertTestEntry(*f.monitor, f.clock.now());
    ASSERT_EQ(f.monitor->records.size(), 201u);
    // The test entry does not move the quick-switch reference point.
    EXPECT_EQ(f.monitor->lastAppName, "App199");
    // One second after App199, so Other is flagged only if the reference time is still that of
    // App199.
    f.clock.advance(1);
    f.source.activate("Other");
    // 201 records and the new one make 202, so trimming must remove two, not just one. What stays
    // is Other, the test entry and the 198 records from App199 down to App2.
    ASSERT_EQ(f.monitor->records.size(), 200u);
    EXPECT_EQ(f.monitor->records[0].appName, "Other");
    EXPECT_TRUE(f.monitor->records[0].isQuickSwitch);
    EXPECT_EQ(f.monitor->records[1].bundleID, "com.kestrelbay.test");
    EXPECT_EQ(f.monitor->records.back().appName, "App2"); // App0 and App1 dropped together
}

TEST(Store, ClearKeepsTheLastActivation) {
    MonitorFixture f;
    f.monitor->startMonitoring();
    f.source.activate("A");
    // Only the list is emptied. B, one second after A, is still flagged although A's record is
    // gone.
    f.monitor->records.clear();
    EXPECT_EQ(f.monitor->lastAppName, "A");
    f.clock.advance(1);
    f.source.activate("B");
    ASSERT_EQ(f.monitor->records.size(), 1u);
    EXPECT_TRUE(f.monitor->records[0].isQuickSwitch);
}

TEST(Monitoring, DestructionRemovesTheRegistration) {
    // Declared outside the inner block so that the source outlives the monitor and can still be
    // asked for its observers.
    testing::FakeActivationSource source;
    testing::FakeClock clock;
    IcuDateFormatting dates("en_US", "UTC");
    IcuTextComparison text;
    std::ostringstream log;
    {
        auto monitor = SimpleFocusMonitor::create(source, clock, dates, text, log);
        monitor->startMonitoring();
        EXPECT_EQ(source.observerCount(), 1u);
    }
    EXPECT_EQ(source.observerCount(), 0u);
}

TEST(Monitoring, RegistrationDoesNotKeepTheMonitorAlive) {
    MonitorFixture f;
    f.monitor->startMonitoring();
    const std::weak_ptr<SimpleFocusMonitor> weak = f.monitor;
    f.monitor.reset();
    // Would fail if the registered callback owned the monitor, since the reset above would then
    // not release the last reference.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(f.source.observerCount(), 0u);
}

TEST(Monitoring, AnActivationThatOutlivesTheMonitorDoesNothing) {
    MonitorFixture f;
    // Called first, it ends the monitor in the middle of the delivery.
    f.source.addObserver([&](const ActivationNotification&) { f.monitor.reset(); });
    f.monitor->startMonitoring();
    f.log.str("");
    f.source.activate("A", "a");
    EXPECT_EQ(f.monitor, nullptr);
    // The log was emptied before the activation, so a line for A would mean that the monitor's
    // handling went on after its end.
    EXPECT_EQ(f.log.str(), "");
}

TEST(Monitoring, StartTwiceKeepsOneRegistrationAndLogsTwice) {
    MonitorFixture f;
    f.monitor->startMonitoring();
    f.monitor->startMonitoring();
    // A second registration would record A twice below. The repeated start shows only in the log.
    EXPECT_EQ(f.source.observerCount(), 1u);
    f.source.activate("A");
    EXPECT_EQ(f.monitor->records.size(), 1u);
    EXPECT_EQ(f.log.str(), "Kestrelbay: Monitoring started\nKestrelbay: Monitoring started\nKestrelbay: A\n");
}

TEST(Monitoring, StopEndsRecordingAndKeepsRecords) {
    MonitorFixture f;
    f.monitor->startMonitoring();
    f.source.activate("A");
    f.monitor->stopMonitoring();
    EXPECT_FALSE(f.monitor->observer);
    // Comes after the stop, so it must leave no record; the one counted below is A's.
    f.source.activate("B");
    EXPECT_EQ(f.monitor->records.size(), 1u);
    f.monitor->stopMonitoring(); // idle stop is harmless
    EXPECT_EQ(f.source.observerCount(), 0u);
}

} // namespace
} // namespace kestrelbay
