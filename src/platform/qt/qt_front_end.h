#pragma once

#include "platform/front_end.h"

namespace kestrelbay {

// The views as Qt Widgets. Needs a QApplication for as long as it and its
// views exist.
class QtFrontEnd final : public FrontEnd {
  public:
    QtFrontEnd();
    ~QtFrontEnd() override;

    std::unique_ptr<MenuView> makeMenu(const std::string& title, MenuEvents& events) override;
    // The menu must be one this front end made.
    std::unique_ptr<StatusItemView> makeStatusItem(MenuView& menu, const std::string& toolTip,
                                                   StatusItemEvents& events) override;
    std::unique_ptr<EventsWindowView> makeEventsWindow(const EventsWindowTexts& texts,
                                                       EventsWindowEvents& events) override;
    std::unique_ptr<StealTestView> makeStealTestWindow(const StealTestTexts& texts) override;
    std::unique_ptr<WindowView> makeAbout(const AboutContent& content) override;
};

} // namespace kestrelbay
