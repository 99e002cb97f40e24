#include "modal_dialogs.h"

#include "ui/texts.h"

namespace kestrelbay {

// Counts one modal dialog for as long as it runs, however it ends.
class ModalDialogs::Running {
  public:
    explicit Running(ModalDialogs& dialogs) : dialogs_(dialogs) { ++dialogs_.running_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() {
        if (--dialogs_.running_ == 0 && dialogs_.whenIdle)
            dialogs_.whenIdle();
    }

  private:
    ModalDialogs& dialogs_;
};

int ModalDialogs::runAlert(Alert alert) {
    // An alert the user could not close would hold the whole application.
    if (alert.buttons.empty())
        alert.buttons.emplace_back(texts::ok);
    const Running running(*this);
    return dialogs_.runAlert(alert);
}

SavePanelResult ModalDialogs::runSavePanel(const SavePanelRequest& request) {
    const Running running(*this);
    return dialogs_.runSavePanel(request);
}

} // namespace kestrelbay
