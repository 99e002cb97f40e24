/*
 * Runs activations through a fake source and a fake clock to check when a switch counts as quick:
 * the name differs from the previous one and less than two seconds have passed since the previous
 * activation. For each step the clock moves first and the activation follows, so the monitor sees
 * the new time. The table compares flags and log lines, and a separate test checks the fallback
 * texts and the fields the monitor remembers.
 */
#include "support/monitor_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrelbay {
namespace {

struct Step {
    // Counted from the step before, so the values add up over a case. It may be negative, for a
    // clock that was set back.
    double afterSeconds; // clock movement before the activation
    std::optional<std::string> name;
    bool malformed = false; // a notification without an application
};

struct QuickSwitchCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; hence after1_9s for 1.9 seconds.
    const char* label;
    std::vector<Step> steps;
    // One flag for each record, not each step: a malformed step leaves no record, so its case has
    // three steps and two flags.
    std::vector<bool> expectedFlagsOldestFirst;
    std::string expectedLog;
    friend void PrintTo(const QuickSwitchCase& c, std::ostream* os) { *os << c.label; }
};

class QuickSwitchRule : public ::testing::TestWithParam<QuickSwitchCase> {};

TEST_P(QuickSwitchRule, FlagsAndLogLines) {
    const QuickSwitchCase& c = GetParam();
    testing::MonitorFixture f;
    f.monitor->startMonitoring();
    // Starting writes a log line of its own, which is removed so that expectedLog holds the
    // activations alone.
    f.log.str("");
    for (const Step& step : c.steps) {
        f.clock.advance(step.afterSeconds);
        if (step.malformed)
            f.source.post(ActivationNotification{});
        else
            f.source.activate(step.name);
    }
    std::vector<bool> flags;
    // Records are newest first, so they are walked backwards to match the order of the steps.
    for (auto r = f.monitor->records.rbegin(); r != f.monitor->records.rend(); ++r)
        flags.push_back(r->isQuickSwitch);
    EXPECT_EQ(flags, c.expectedFlagsOldestFirst);
    EXPECT_EQ(f.log.str(), c.expectedLog);
}

// The same visible name with a composed letter and with a plain e plus combining accent. The bytes
// differ, yet the switch must count as staying in one application, while the log keeps each
// spelling.
const std::string eAcute = "Caf\u00e9";
const std::string eCombining = "Cafe\u0301";

// In timedFromReactivation B comes 2.0 seconds after the first A but 1.5 after the second, and is
// flagged, so repeating a name restarts the time. In malformedChangesNothing B comes 0.5 + 1.9 =
// 2.4 seconds after A and is not flagged, as it would be had the malformed notification restarted
// it. A clock set back gives -3600, which is also below two.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickSwitchRule,
    ::testing::Values(
        QuickSwitchCase{"first", {{0, "A"}}, {false}, "Kestrelbay: A\n"},
        QuickSwitchCase{
            "after1_9s", {{0, "A"}, {1.9, "B"}}, {false, true}, "Kestrelbay: A\nKestrelbay: B *\n"},
        QuickSwitchCase{
            "exactly2s", {{0, "A"}, {2.0, "B"}}, {false, false}, "Kestrelbay: A\nKestrelbay: B\n"},
        QuickSwitchCase{"later", {{0, "A"}, {30, "B"}}, {false, false}, "Kestrelbay: A\nKestrelbay: B\n"},
        QuickSwitchCase{"sameName", {{0, "A"}, {0.1, "A"}}, {false, false}, "Kestrelbay: A\nKestrelbay: A\n"},
        QuickSwitchCase{"timedFromReactivation",
                        {{0, "A"}, {0.5, "A"}, {1.5, "B"}},
                        {false, false, true},
                        "Kestrelbay: A\nKestrelbay: A\nKestrelbay: B *\n"},
        QuickSwitchCase{"bothUnknown",
                        {{0, std::nullopt}, {0.2, std::nullopt}},
                        {false, false},
                        "Kestrelbay: Unknown\nKestrelbay: Unknown\n"},
        QuickSwitchCase{"canonicallyEquivalent",
                        {{0, eAcute}, {0.2, eCombining}},
                        {false, false},
                        "Kestrelbay: " + eAcute + "\nKestrelbay: " + eCombining + "\n"},
        QuickSwitchCase{
            "clockSetBack", {{0, "A"}, {-3600, "B"}}, {false, true}, "Kestrelbay: A\nKestrelbay: B *\n"},
        QuickSwitchCase{"malformedChangesNothing",
                        {{0, "A"}, {0.5, std::nullopt, true}, {1.9, "B"}},
                        {false, false},
                        "Kestrelbay: A\nKestrelbay: B\n"}),
    [](const ::testing::TestParamInfo<QuickSwitchCase>& p) { return std::string(p.param.label); });

TEST(Activation, FallbacksAndRecordFields) {
    testing::MonitorFixture f;
    f.monitor->startMonitoring();
    // An application without name or bundle ID is recorded with fallback texts, unlike a
    // notification with no application, which is dropped.
    f.source.post(ActivationNotification{RunningApplication{std::nullopt, std::nullopt}});
    f.clock.advance(1);
    f.source.activate("Editor", "test.editor");
    ASSERT_EQ(f.monitor->records.size(), 2u);
    EXPECT_EQ(f.monitor->records[1].appName, "Unknown");
    EXPECT_EQ(f.monitor->records[1].bundleID, "unknown.app");
    EXPECT_EQ(f.monitor->records[0].bundleID, "test.editor");
    // The clock has not moved since the activation, so its present reading is the recorded time.
    EXPECT_DOUBLE_EQ(f.monitor->records[0].timestamp, f.clock.now());
    EXPECT_EQ(f.monitor->lastAppName, "Editor");
    EXPECT_EQ(f.monitor->lastSwitchTime, f.clock.now());
}

} // namespace
} // namespace kestrelbay
