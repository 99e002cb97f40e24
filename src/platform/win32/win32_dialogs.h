#pragma once

#include "platform/dialogs.h"

#include <windows.h>

#include <memory>
#include <string>

namespace kestrelbay {

class Win32NoticeWindow;

// Alerts as task dialogs with the alert's own button titles (common
// controls 6, from the exe's manifest; without them a message box whose
// standard buttons stand for the alert's, named in its text), the save
// panel as the shell's IFileSaveDialog (COM initialised apartment-threaded
// on this thread; without COM the classic GetSaveFileNameW), and notices in
// one window that the next notice updates. Alerts and the save panel are
// modal for all of the thread's windows.
class Win32Dialogs final : public Dialogs {
  public:
    // windowTitle titles every alert and notice (the application's name).
    explicit Win32Dialogs(const std::string& windowTitle);
    ~Win32Dialogs() override;

    int runAlert(const Alert& alert) override;
    SavePanelResult runSavePanel(const SavePanelRequest& request) override;
    void showNotice(const Notice& notice) override;

    // The notice window, once a notice was shown.
    HWND noticeWindow() const;

  private:
    std::wstring windowTitle_;
    std::unique_ptr<Win32NoticeWindow> notice_;
};

} // namespace kestrelbay
