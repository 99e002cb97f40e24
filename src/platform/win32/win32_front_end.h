#pragma once

#include "platform/front_end.h"

namespace kestrelbay {

class Win32MainLoop;

// The views as Win32 windows, on the loop's thread; the loop must outlive
// the front end and every view it made.
class Win32FrontEnd final : public FrontEnd {
  public:
    explicit Win32FrontEnd(Win32MainLoop& loop);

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
};

} // namespace kestrelbay
