#pragma once

#include "core/focus_record.h"
#include "core/simple_focus_monitor.h"
#include "ui/modal_dialogs.h"

namespace kestrelbay {

// The recognisable entry the user adds by hand, made at `now`.
FocusRecord manualTestEntry(double now);

// The alert that tells the user how to see real detection at work.
Alert manualTestEntryAlert();

// Puts the manual test entry at the front of the store and shows its alert.
// The store is not trimmed and the last application and switch time stay as
// they were, so the entry never changes a quick-switch decision.
void addManualTestEntry(SimpleFocusMonitor& monitor, ModalDialogs& dialogs);

} // namespace kestrelbay
