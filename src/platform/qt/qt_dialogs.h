#pragma once

#include "platform/dialogs.h"

namespace kestrelbay {

// Alerts as QMessageBox and the save panel as QFileDialog, both modal for
// the whole application.
class QtDialogs final : public Dialogs {
public:
    int runAlert(const Alert& alert) override;
    SavePanelResult runSavePanel(const SavePanelRequest& request) override;
};

} // namespace kestrelbay
