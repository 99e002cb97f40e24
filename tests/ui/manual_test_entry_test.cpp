#include "support/monitor_fixture.h"
#include "support/scripted_dialogs.h"
#include "ui/manual_test_entry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrelbay {
namespace {

using testing::MonitorFixture;
using testing::ScriptedDialogs;

class ManualTestEntry : public ::testing::TestWithParam<int> {};

TEST_P(ManualTestEntry, GoesInFrontWithoutTrimmingAndIsExplained) {
    const auto before = static_cast<std::size_t>(GetParam());
    MonitorFixture f;
    for (std::size_t i = 0; i < before; ++i) {
        f.clock.advance(3);
        f.monitor->handleActivation({RunningApplication{i % 2 ? "Editor" : "Mail", "b"}});
    }
    const auto lastApp = f.monitor->lastAppName;
    const auto lastTime = f.monitor->lastSwitchTime;
    f.clock.advance(0.5);
    ScriptedDialogs scripted;
    ModalDialogs dialogs(scripted);

    addManualTestEntry(*f.monitor, dialogs);

    ASSERT_EQ(f.monitor->records.size(), before + 1);
    const FocusRecord& entry = f.monitor->records.front();
    EXPECT_EQ(entry.timestamp, f.clock.now());
    EXPECT_EQ(entry.appName, "TEST \u2014 Manual test entry");
    EXPECT_EQ(entry.bundleID, "com.kestrelbay.test");
    EXPECT_FALSE(entry.isQuickSwitch);
    EXPECT_EQ(f.monitor->lastAppName, lastApp);
    EXPECT_EQ(f.monitor->lastSwitchTime, lastTime);

    ASSERT_EQ(scripted.alerts.size(), 1u);
    const Alert& alert = scripted.alerts[0];
    EXPECT_EQ(alert.messageText, "Test Entry Added");
    EXPECT_EQ(alert.informativeText,
              "A test event was added to the log.\n\nTo see real focus detection:\n"
              "1. Click OK to close this dialog\n2. Switch to a few other apps (Alt+Tab or the taskbar)\n"
              "3. Open \"Show Events & Stats\" to see the log\n\nQuick switches under 2 seconds are marked "
              "with *.");
    EXPECT_EQ(alert.style, AlertStyle::Informational);
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK \u2014 Got it!"});

    // The next recorded activation applies the capacity again.
    f.monitor->handleActivation({RunningApplication{"Browser", "b"}});
    EXPECT_EQ(f.monitor->records.size(), std::min<std::size_t>(before + 2, SimpleFocusMonitor::maxEvents));
}

INSTANTIATE_TEST_SUITE_P(StoreSizes, ManualTestEntry, ::testing::Values(0, 1, 200));

} // namespace
} // namespace kestrelbay
