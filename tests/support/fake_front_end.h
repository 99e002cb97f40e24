#pragma once

#include "platform/front_end.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrelbay::testing {

// Counts the views of one kind that exist now, so that a test sees a view
// go without holding on to it.
class Liveness {
  public:
    explicit Liveness(int& live) : live_(live) { ++live_; }
    Liveness(const Liveness&) = delete;
    Liveness& operator=(const Liveness&) = delete;
    ~Liveness() { --live_; }

  private:
    int& live_;
};

class FakeMenuView final : public MenuView {
  public:
    struct Shown {
        MenuModel model;
        std::vector<std::size_t> changed;
    };

    FakeMenuView(std::string madeTitle, MenuEvents& madeEvents, int& live)
        : title(std::move(madeTitle)), events(madeEvents), live_(live) {}

    void showModel(const MenuModel& model, const std::vector<std::size_t>& changed) override {
        shown.push_back({model, changed});
    }
    // What the user would see now; empty before the first model.
    MenuModel current() const { return shown.empty() ? MenuModel{} : shown.back().model; }

    const std::string title;
    MenuEvents& events;
    std::vector<Shown> shown;

  private:
    Liveness live_;
};

class FakeStatusItem final : public StatusItemView {
  public:
    FakeStatusItem(MenuView& itsMenu, std::string madeToolTip, StatusItemEvents& madeEvents, bool messages,
                   int& live)
        : menu(itsMenu), toolTip(std::move(madeToolTip)), events(madeEvents), showsMessages(messages),
          live_(live) {}

    void setToolTip(const std::string& text) override { toolTip = text; }
    bool showMessage(const Notice& notice) override {
        offered.push_back(notice);
        return showsMessages;
    }

    MenuView& menu;
    std::string toolTip;
    StatusItemEvents& events;
    // Whether this tray shows messages; every notice offered is kept either way.
    bool showsMessages;
    std::vector<Notice> offered;

  private:
    Liveness live_;
};

// What a test gives its fakes for the window the desktop would list.
inline OwnWindow fakeOwnWindow(const std::string& title) {
    return OwnWindow{"com.kestrelbay.Kestrelbay", title, 4242};
}

class FakeEventsWindow final : public EventsWindowView {
  public:
    FakeEventsWindow(EventsWindowTexts madeTexts, EventsWindowEvents& madeEvents, int& live)
        : texts(std::move(madeTexts)), events(madeEvents), live_(live) {}

    void present() override {
        ++presented;
        open = true;
    }
    OwnWindow ownWindow() const override { return fakeOwnWindow(texts.title); }
    void whenActive(OwnWindowRaiser::Done done) override { activeAsked.push_back(std::move(done)); }
    void showReport(const std::string& report) override { reports.push_back(report); }
    bool isOpen() const override { return open; }
    void setCommands(MenuView* menu, const std::string& text) override {
        commands = menu;
        notice = text;
        ++commandChanges;
    }

    // The user closes the window.
    void close() {
        open = false;
        events.windowClosed();
    }
    std::string shownReport() const { return reports.empty() ? std::string() : reports.back(); }

    const EventsWindowTexts texts;
    EventsWindowEvents& events;
    std::vector<std::string> reports;
    bool open = false;
    int presented = 0;
    MenuView* commands = nullptr;
    std::string notice;
    int commandChanges = 0;
    std::vector<OwnWindowRaiser::Done> activeAsked;

  private:
    Liveness live_;
};

class FakeStealTest final : public StealTestView {
  public:
    FakeStealTest(StealTestTexts madeTexts, int& live) : texts(std::move(madeTexts)), live_(live) {}
    void present() override { ++presented; }

    const StealTestTexts texts;
    int presented = 0;

  private:
    Liveness live_;
};

class FakeAbout final : public WindowView {
  public:
    FakeAbout(AboutContent madeContent, int& live) : content(std::move(madeContent)), live_(live) {}
    void present() override { ++presented; }
    OwnWindow ownWindow() const override { return fakeOwnWindow(content.title); }
    void whenActive(OwnWindowRaiser::Done done) override { activeAsked.push_back(std::move(done)); }

    const AboutContent content;
    int presented = 0;
    std::vector<OwnWindowRaiser::Done> activeAsked;

  private:
    Liveness live_;
};

// Makes fake views and keeps track of them. The pointers name the view made
// last and are valid only while the matching live count says it exists.
class FakeFrontEnd final : public FrontEnd {
  public:
    std::unique_ptr<MenuView> makeMenu(const std::string& title, MenuEvents& events) override {
        return keep(menu, menusMade, title, events, liveMenus);
    }
    std::unique_ptr<StatusItemView> makeStatusItem(MenuView& shownMenu, const std::string& toolTip,
                                                   StatusItemEvents& events) override {
        return keep(statusItem, statusItemsMade, shownMenu, toolTip, events, statusItemsShowMessages,
                    liveStatusItems);
    }
    std::unique_ptr<EventsWindowView> makeEventsWindow(const EventsWindowTexts& texts,
                                                       EventsWindowEvents& events) override {
        return keep(eventsWindow, eventsWindowsMade, texts, events, liveEventsWindows);
    }
    std::unique_ptr<StealTestView> makeStealTestWindow(const StealTestTexts& texts) override {
        return keep(stealTest, stealTestsMade, texts, liveStealTests);
    }
    std::unique_ptr<WindowView> makeAbout(const AboutContent& content) override {
        return keep(about, aboutsMade, content, liveAbouts);
    }

    // Given to every status item made from now on.
    bool statusItemsShowMessages = true;

    FakeMenuView* menu = nullptr;
    FakeStatusItem* statusItem = nullptr;
    FakeEventsWindow* eventsWindow = nullptr;
    FakeStealTest* stealTest = nullptr;
    FakeAbout* about = nullptr;

    int menusMade = 0, statusItemsMade = 0, eventsWindowsMade = 0, stealTestsMade = 0, aboutsMade = 0;
    int liveMenus = 0, liveStatusItems = 0, liveEventsWindows = 0, liveStealTests = 0, liveAbouts = 0;

  private:
    template <typename View, typename... Args>
    static std::unique_ptr<View> keep(View*& last, int& made, Args&&... args) {
        auto view = std::make_unique<View>(std::forward<Args>(args)...);
        last = view.get();
        ++made;
        return view;
    }
};

} // namespace kestrelbay::testing
