#pragma once

#include "platform/dialogs.h"

#include <QString>

#include <memory>
#include <string>

class QMessageBox;

namespace kestrelbay {

// Alerts as QMessageBox and the save panel as QFileDialog, both modal for
// the whole application; notices in a QMessageBox that waits for nothing.
class QtDialogs final : public Dialogs {
  public:
    // windowTitle titles every alert and notice (the application's name).
    explicit QtDialogs(const std::string& windowTitle);
    ~QtDialogs() override;

    int runAlert(const Alert& alert) override;
    SavePanelResult runSavePanel(const SavePanelRequest& request) override;
    void showNotice(const Notice& notice) override;

  private:
    QString windowTitle_;
    std::unique_ptr<QMessageBox> notice_;
};

} // namespace kestrelbay
