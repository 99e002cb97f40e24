#pragma once

#include "platform/dialogs.h"

#include <functional>
#include <utility>

namespace kestrelbay::testing {

// Passes every dialog on to another double, and runs an action while a
// modal dialog is up, as the user's activity and the main loop's timers go
// on behind it.
class SavePanelHook final : public Dialogs {
  public:
    explicit SavePanelHook(Dialogs& inner, std::function<void()> panelAction = nullptr)
        : whilePanelOpen(std::move(panelAction)), inner_(inner) {}

    std::function<void()> whilePanelOpen;
    std::function<void()> whileAlertOpen;

    int runAlert(const Alert& alert) override {
        if (whileAlertOpen)
            whileAlertOpen();
        return inner_.runAlert(alert);
    }
    SavePanelResult runSavePanel(const SavePanelRequest& request) override {
        if (whilePanelOpen)
            whilePanelOpen();
        return inner_.runSavePanel(request);
    }
    void showNotice(const Notice& notice) override { inner_.showNotice(notice); }

  private:
    Dialogs& inner_;
};

} // namespace kestrelbay::testing
