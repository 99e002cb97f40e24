#pragma once

#include "platform/front_end.h"

namespace kestrelbay {

class Win32MainLoop;
class Win32TrayHosts;

// The views as Win32 windows, on the loop's thread; the loop must outlive
// the front end and every view it made.
class Win32FrontEnd final : public FrontEnd {
  public:
    // Every tray icon it makes tells `hosts` (when given; it must outlive them) whether the shell took it.
    explicit Win32FrontEnd(Win32MainLoop& loop, Win32TrayHosts* hosts = nullptr);

    std::unique_ptr<MenuView> makeMenu(const std::string& title, MenuEvents& events) override;
    // The menu must be one this front end made.
    std::unique_ptr<StatusItemView> makeStatusItem(MenuView& menu, const std::string& toolTip,
                                                   StatusItemEvents& events) override;
    std::unique_ptr<EventsWindowView> makeEventsWindow(const EventsWindowTexts& texts,
                                                       EventsWindowEvents& events) override;
    std::unique_ptr<StealTestView> makeStealTestWindow(const StealTestTexts& texts) override;
    std::unique_ptr<WindowView> makeAbout(const AboutContent& content) override;

  private:
    Win32MainLoop& loop_;
    Win32TrayHosts* hosts_;
};

} // namespace kestrelbay
