#pragma once

#include "core/simple_focus_monitor.h"
#include "ui/focus_window.h"
#include "ui/modal_dialogs.h"
#include "ui/platform_services.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace kestrelbay {

// Owns the monitor and, through the status item and its menu, everything
// the user reaches. One exists for the life of the process.
class SimpleMenuBarController final : MenuEvents, StatusItemEvents {
    // First, so that they outlive every window and view below that uses them.
    PlatformServices services_;
    ModalDialogs dialogs_;

  public:
    // How often the menu is rebuilt to show the current count.
    static constexpr std::chrono::milliseconds menuRefreshInterval{5000};

    // Where the user reaches the commands: the tray icon, an item that the
    // desktop's own panel shows for us (GNOME's top bar), or, with neither,
    // the events window, which then carries every command.
    enum class Reach { Tray, Panel, Window };

    explicit SimpleMenuBarController(PlatformServices services);
    ~SimpleMenuBarController();

    std::unique_ptr<StatusItemView> statusItem;
    std::shared_ptr<SimpleFocusMonitor> monitor;
    std::unique_ptr<MenuView> menu;
    std::unique_ptr<FocusWindow> eventsWindow;
    std::unique_ptr<MainLoop::Timer> menuRefreshTimer;

    // The source stopped watching for now, and why (for the user); the
    // record and every command stay. Told once per pause, in the desktop.
    void monitoringPaused(const std::string& reason);
    void monitoringResumed(const std::string& message);
    bool isMonitoringPaused() const { return paused_; }
    Reach reach() const { return reach_; }
    // What the menu shows now.
    const MenuModel& menuModel() const { return model_; }

    // showEventsWindow, then whenDecided hears whether the window became
    // the active one, as the desktop says (within a few seconds).
    void bringEventsWindowForward(const std::function<void(bool active)>& whenDecided);

    void setupStatusBar();
    void updateMenu();
    void showEventsWindow();
    void runTest();
    void exportEvents();
    void showAbout();
    void toggleLaunchAtLogin();

  private:
    void menuOpened() override;
    void menuClosed() override;
    void chosen(Command command) override;
    void primaryClicked() override;

    void showInTray();
    void showWithoutTray();
    // A tray host or the panel came or went.
    void followTrayHosts();
    void followPanel(bool available);
    void openStandaloneWindow();
    FocusWindowServices windowServices();
    void refreshTick();
    // A tick that had to wait (a menu was open, a dialog ran) runs once the
    // event at hand is done.
    void catchUpLater();
    // Asks the desktop, where it can, to bring a window of ours forward.
    void bringForward(WindowView& window, const std::function<void(bool active)>& done);
    // Tells the user, in the desktop, what became of monitoring.
    void tell(const Notice& notice);

    std::unique_ptr<WindowView> aboutWindow_;
    MenuModel model_;
    bool menuOpen_ = false;
    bool refreshMissed_ = false;
    bool paused_ = false;
    Reach reach_ = Reach::Window;
    bool toldNoTray_ = false;
    // Ends with the controller: a posted call that finds it gone does nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace kestrelbay
