#pragma once

#include "platform/dialogs.h"
#include "platform/menu_model.h"
#include "platform/own_window.h"

#include <array>
#include <memory>
#include <string>

namespace kestrelbay {

// What a toolkit draws for the user interface: views that show what they
// are given and report what the user did, deciding nothing themselves.
// Texts are UTF-8; a view converts them at its edge.

// One of our top-level windows.
class WindowView {
  public:
    WindowView() = default;
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;
    virtual ~WindowView() = default;

    // Shows the window, raises it and asks for it to become the active one,
    // which is all a client may do on some desktops.
    virtual void present() = 0;
    // The window as the desktop lists it to programs that watch windows.
    virtual OwnWindow ownWindow() const = 0;
    // done hears, once, whether the toolkit saw the window become the active
    // one within a few seconds.
    virtual void whenActive(OwnWindowRaiser::Done done) = 0;
};

// What the status item reports besides its menu's events.
class StatusItemEvents {
  public:
    StatusItemEvents() = default;
    StatusItemEvents(const StatusItemEvents&) = delete;
    StatusItemEvents& operator=(const StatusItemEvents&) = delete;

    // A primary (left) click on the item itself, which some hosts give
    // instead of showing the menu.
    virtual void primaryClicked() = 0;

  protected:
    ~StatusItemEvents() = default;
};

// Our icon in the system's tray or status area, with the menu it opens.
class StatusItemView {
  public:
    StatusItemView() = default;
    StatusItemView(const StatusItemView&) = delete;
    StatusItemView& operator=(const StatusItemView&) = delete;
    // Takes the item off the tray.
    virtual ~StatusItemView() = default;

    virtual void setToolTip(const std::string& text) = 0;
    // Shows the notice as a message of the tray; false when this tray shows none.
    virtual bool showMessage(const Notice& notice) = 0;
};

struct EventsWindowTexts {
    std::string title;
    std::array<std::string, 3> buttons; // the steal test, Clear Events, Export
};

// What the events window reports: its three buttons and its closing.
class EventsWindowEvents {
  public:
    EventsWindowEvents() = default;
    EventsWindowEvents(const EventsWindowEvents&) = delete;
    EventsWindowEvents& operator=(const EventsWindowEvents&) = delete;

    virtual void testFocusSteal() = 0;
    virtual void clearEvents() = 0;
    virtual void exportCSV() = 0;
    // The user closed the window; it is off screen now and stays so.
    virtual void windowClosed() = 0;

  protected:
    ~EventsWindowEvents() = default;
};

// The events window: a read-only report above three buttons, floating
// above ordinary windows.
class EventsWindowView : public WindowView {
  public:
    // The report, in full; the view shows it scrolled to its top with
    // nothing selected. Empty until the first call.
    virtual void showReport(const std::string& report) = 0;
    // On screen, not yet closed by the user.
    virtual bool isOpen() const = 0;
    // With a menu (the front end's own, from makeMenu), the window carries
    // its commands in a menu bar and `notice` above the report; with none,
    // it is an ordinary events window again.
    virtual void setCommands(MenuView* menu, const std::string& notice) = 0;
};

struct StealTestTexts {
    std::string title;
    std::string message;
};

// The small window the focus-steal test shows: titled, with no control to
// close it, above ordinary windows, centred. Destroying it takes it off screen.
class StealTestView {
  public:
    StealTestView() = default;
    StealTestView(const StealTestView&) = delete;
    StealTestView& operator=(const StealTestView&) = delete;
    virtual ~StealTestView() = default;

    // Shows it and gives it the keyboard focus.
    virtual void present() = 0;
};

struct AboutContent {
    std::string title;
    std::string name;
    std::string version;
    std::string summary;
    std::string iconDescription;
    std::string closeButton;
};

// Makes the views. The user interface asks for each when it needs it and
// owns what it gets.
class FrontEnd {
  public:
    FrontEnd() = default;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;
    virtual ~FrontEnd() = default;

    // The menu that the status item and a commands-carrying events window show.
    virtual std::unique_ptr<MenuView> makeMenu(const std::string& title, MenuEvents& events) = 0;
    // The status item with that menu, made only where a tray can host it.
    virtual std::unique_ptr<StatusItemView> makeStatusItem(MenuView& menu, const std::string& toolTip,
                                                           StatusItemEvents& events) = 0;
    // A new events window, not shown yet.
    virtual std::unique_ptr<EventsWindowView> makeEventsWindow(const EventsWindowTexts& texts,
                                                               EventsWindowEvents& events) = 0;
    // The focus-steal test's window, not shown yet.
    virtual std::unique_ptr<StealTestView> makeStealTestWindow(const StealTestTexts& texts) = 0;
    // The About window, not shown yet; hiding it keeps it for the next time.
    virtual std::unique_ptr<WindowView> makeAbout(const AboutContent& content) = 0;
};

} // namespace kestrelbay
