#pragma once

#include "platform/dialogs.h"

#include <functional>

namespace kestrelbay {

// The dialogs as the user interface runs them: an alert always has a button
// ("OK" when none was given), and while any modal dialog runs its own loop
// the interface counts as busy, so that what must wait for it (the menu
// rebuild) can.
class ModalDialogs {
  public:
    explicit ModalDialogs(Dialogs& dialogs) : dialogs_(dialogs) {}
    ModalDialogs(const ModalDialogs&) = delete;
    ModalDialogs& operator=(const ModalDialogs&) = delete;

    int runAlert(Alert alert);
    SavePanelResult runSavePanel(const SavePanelRequest& request);
    void showNotice(const Notice& notice) { dialogs_.showNotice(notice); }

    bool busy() const { return running_ > 0; }
    // Called each time the last modal dialog has closed.
    std::function<void()> whenIdle;

  private:
    class Running;

    Dialogs& dialogs_;
    int running_ = 0;
};

} // namespace kestrelbay
