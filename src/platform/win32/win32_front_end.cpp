#include "platform/win32/win32_front_end.h"

#include "platform/win32/win32_about_window.h"
#include "platform/win32/win32_events_window.h"
#include "platform/win32/win32_main_loop.h"
#include "platform/win32/win32_menu.h"
#include "platform/win32/win32_status_item.h"
#include "platform/win32/win32_steal_test_window.h"

namespace kestrelbay {

Win32FrontEnd::Win32FrontEnd(Win32MainLoop& loop, Win32TrayHosts* hosts) : loop_(loop), hosts_(hosts) {}

std::unique_ptr<MenuView> Win32FrontEnd::makeMenu(const std::string& title, MenuEvents& events) {
    return std::make_unique<Win32Menu>(title, events, loop_);
}

std::unique_ptr<StatusItemView> Win32FrontEnd::makeStatusItem(MenuView& menu, const std::string& toolTip,
                                                              StatusItemEvents& events) {
    return std::make_unique<Win32StatusItem>(loop_, dynamic_cast<Win32Menu&>(menu), toolTip, events, hosts_);
}

std::unique_ptr<EventsWindowView> Win32FrontEnd::makeEventsWindow(const EventsWindowTexts& texts,
                                                                  EventsWindowEvents& events) {
    return std::make_unique<Win32EventsWindow>(texts, events, loop_);
}

std::unique_ptr<StealTestView> Win32FrontEnd::makeStealTestWindow(const StealTestTexts& texts) {
    return std::make_unique<Win32StealTestWindow>(texts);
}

std::unique_ptr<WindowView> Win32FrontEnd::makeAbout(const AboutContent& content) {
    return std::make_unique<Win32AboutWindow>(content);
}

} // namespace kestrelbay
