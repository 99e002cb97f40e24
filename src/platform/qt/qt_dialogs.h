#pragma once

#include "platform/dialogs.h"

#include <memory>

class QMessageBox;

namespace kestrelbay {

// Alerts as QMessageBox and the save panel as QFileDialog, both modal for
// the whole application; notices in the tray or in a QMessageBox that waits
// for nothing.
class QtDialogs final : public Dialogs {
  public:
    QtDialogs();
    ~QtDialogs() override;

    int runAlert(const Alert& alert) override;
    SavePanelResult runSavePanel(const SavePanelRequest& request) override;
    void showNotice(const Notice& notice, QSystemTrayIcon* trayIcon) override;

  private:
    std::unique_ptr<QMessageBox> notice_; // where the tray cannot show a message
};

} // namespace kestrelbay
