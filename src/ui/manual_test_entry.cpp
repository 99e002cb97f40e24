#include "manual_test_entry.h"

#include "ui/texts.h"

namespace kestrelbay {

FocusRecord manualTestEntry(double now) {
    return FocusRecord{now, texts::testEntryName, texts::testEntryId, false};
}

Alert manualTestEntryAlert() {
    Alert alert;
    alert.messageText = texts::testEntryAddedMessage;
    alert.informativeText = texts::testEntryAddedDetails;
    alert.style = AlertStyle::Informational;
    alert.buttons = {texts::testEntryButton};
    return alert;
}

void addManualTestEntry(SimpleFocusMonitor& monitor, ModalDialogs& dialogs) {
    monitor.records.push_front(manualTestEntry(monitor.clock().now()));
    dialogs.runAlert(manualTestEntryAlert());
}

} // namespace kestrelbay
