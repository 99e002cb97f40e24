#pragma once

#include "core/simple_focus_monitor.h"
#include "platform/front_end.h"
#include "platform/main_loop.h"
#include "ui/export_flow.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kestrelbay {

// What an events window needs besides its monitor. Each must outlive it.
struct FocusWindowServices {
    FrontEnd& frontEnd;
    MainLoop& loop;
    ExportServices exports;
};

// The events window: the report of the store, refreshed once per second, and
// buttons for the focus-steal test, Clear Events and CSV export, drawn by the
// front end's view. It holds the monitor weakly and never keeps it alive.
class FocusWindow final : public EventsWindowEvents {
  public:
    static constexpr std::chrono::milliseconds refreshInterval{1000};
    static constexpr std::chrono::milliseconds focusStealLifetime{1000};

    FocusWindow(std::weak_ptr<SimpleFocusMonitor> monitor, FocusWindowServices services);
    ~FocusWindow();

    // Makes the view with its text area and buttons.
    void setupUI();
    // Refreshes the report once per second from now on; the first text comes
    // with the first tick.
    void startRefreshTimer();
    // Shows the report of the store now.
    void refreshContent();

    // The buttons' actions and the view's closing.
    void testFocusSteal() override;
    void clearEvents() override;
    void exportCSV() override;
    void windowClosed() override;

    // Where the desktop has no tray at all, this window is all the user has:
    // it carries the menu's commands, says that closing it quits, and closing
    // it calls onClose. A null menu makes it an ordinary events window again.
    void setStandalone(MenuView* commands, std::function<void()> onClose);
    bool isStandalone() const { return standalone_; }

    // Absent before setupUI.
    EventsWindowView* view() const { return view_.get(); }
    // On screen, not closed by the user.
    bool isOpen() const { return view_ && view_->isOpen(); }
    // Absent before startRefreshTimer and after the window was closed.
    const MainLoop::Timer* refreshTimer() const { return refreshTimer_.get(); }
    // Present only while a focus-steal test runs.
    StealTestView* testStealer() const { return testStealer_.get(); }

  private:
    std::weak_ptr<SimpleFocusMonitor> monitor_;
    FocusWindowServices services_;
    std::unique_ptr<EventsWindowView> view_;
    bool standalone_ = false;
    std::function<void()> onStandaloneClose_;
    std::unique_ptr<MainLoop::Timer> refreshTimer_;
    // Destroying this window takes a running test along, its timer too.
    std::unique_ptr<StealTestView> testStealer_;
    std::unique_ptr<MainLoop::Timer> stealTimer_;
};

// Brings the events window to the front. A window on screen is reused as it
// is; when there is none, or it was closed, a new one takes its place and the
// old one is destroyed.
void presentEventsWindow(std::unique_ptr<FocusWindow>& eventsWindow,
                         std::weak_ptr<SimpleFocusMonitor> monitor, const FocusWindowServices& services);

} // namespace kestrelbay
