#pragma once

#include "platform/front_end.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

namespace kestrelbay {

class Win32MainLoop;
class Win32Menu;
class Win32TrayHosts;

// Our icon in the notification area, on the loop's hidden window. A right
// click (or the context-menu key) opens the menu; a left click (or Enter)
// is the primary click. When Explorer restarts, the icon comes back.
class Win32StatusItem final : public StatusItemView {
  public:
    static constexpr UINT iconId = 1;
    static constexpr UINT callbackMessage = WM_APP + 1;

    // The loop and the menu (and `hosts`, when given) must outlive the item.
    // `hosts` hears what every add of the icon came to.
    Win32StatusItem(Win32MainLoop& loop, Win32Menu& menu, const std::string& toolTip,
                    StatusItemEvents& events, Win32TrayHosts* hosts = nullptr);
    ~Win32StatusItem() override;

    void setToolTip(const std::string& text) override;
    bool showMessage(const Notice& notice) override;

    // Whether the shell took the icon the last time it was added.
    bool shown() const { return shown_; }

  private:
    NOTIFYICONDATAW data(UINT flags) const;
    void add();
    LRESULT notified(WPARAM wParam, LPARAM lParam);

    Win32MainLoop& loop_;
    Win32Menu& menu_;
    StatusItemEvents& events_;
    Win32TrayHosts* hosts_;
    std::wstring toolTip_;
    HICON icon_;
    UINT taskbarCreated_;
    bool shown_ = false;
};

} // namespace kestrelbay
