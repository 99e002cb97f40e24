#pragma once

#include "platform/dialogs.h"

#include <functional>
#include <utility>

namespace kestrelbay::testing {

// Passes every dialog on to another double, and runs an action while the
// save panel is up, as a user's activity would go on behind a modal panel.
class SavePanelHook final : public Dialogs {
  public:
    SavePanelHook(Dialogs& inner, std::function<void()> whilePanelOpen)
        : inner_(inner), whilePanelOpen_(std::move(whilePanelOpen)) {}

    int runAlert(const Alert& alert) override { return inner_.runAlert(alert); }
    SavePanelResult runSavePanel(const SavePanelRequest& request) override {
        if (whilePanelOpen_)
            whilePanelOpen_();
        return inner_.runSavePanel(request);
    }
    void showNotice(const Notice& notice, QSystemTrayIcon* trayIcon) override {
        inner_.showNotice(notice, trayIcon);
    }

  private:
    Dialogs& inner_;
    std::function<void()> whilePanelOpen_;
};

} // namespace kestrelbay::testing
