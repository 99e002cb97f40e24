#include "qt_front_end.h"

#include "platform/qt/qt_about_dialog.h"
#include "platform/qt/qt_events_window.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_status_item.h"
#include "platform/qt/qt_steal_test_window.h"

namespace kestrelbay {

QtFrontEnd::QtFrontEnd() = default;
QtFrontEnd::~QtFrontEnd() = default;

std::unique_ptr<MenuView> QtFrontEnd::makeMenu(const std::string& title, MenuEvents& events) {
    return std::make_unique<QtMenu>(title, events);
}

std::unique_ptr<StatusItemView> QtFrontEnd::makeStatusItem(MenuView& menu, const std::string& toolTip,
                                                           StatusItemEvents& events) {
    return std::make_unique<QtStatusItem>(static_cast<QtMenu&>(menu), toolTip, events);
}

std::unique_ptr<EventsWindowView> QtFrontEnd::makeEventsWindow(const EventsWindowTexts& texts,
                                                               EventsWindowEvents& events) {
    return std::make_unique<QtEventsWindow>(texts, events);
}

std::unique_ptr<StealTestView> QtFrontEnd::makeStealTestWindow(const StealTestTexts& texts) {
    return std::make_unique<QtStealTestWindow>(texts);
}

std::unique_ptr<WindowView> QtFrontEnd::makeAbout(const AboutContent& content) {
    return std::make_unique<QtAboutDialog>(content);
}

} // namespace kestrelbay
