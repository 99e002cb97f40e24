#include "manual_test_entry.h"

namespace kestrelbay {

FocusRecord manualTestEntry(double now) {
    return FocusRecord{now, "TEST \u2014 Manual test entry", "com.kestrelbay.test", false};
}

Alert manualTestEntryAlert() {
    Alert alert;
    alert.messageText = QStringLiteral("Test Entry Added");
    alert.informativeText = QStringLiteral("A test event was added to the log.\n\n"
                                           "To see real focus detection:\n"
                                           "1. Click OK to close this dialog\n"
                                           "2. Switch to a few other apps (Alt+Tab or the taskbar)\n"
                                           "3. Open \"Show Events & Stats\" to see the log\n\n"
                                           "Quick switches under 2 seconds are marked with *.");
    alert.style = AlertStyle::Informational;
    alert.buttons = {QStringLiteral("OK \u2014 Got it!")};
    return alert;
}

void addManualTestEntry(SimpleFocusMonitor& monitor, Dialogs& dialogs) {
    monitor.records.push_front(manualTestEntry(monitor.clock().now()));
    dialogs.runAlert(manualTestEntryAlert());
}

} // namespace kestrelbay
