#pragma once

#include "core/simple_focus_monitor.h"
#include "menubar/platform_services.h"
#include "window/focus_window.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kestrelbay {

class AboutDialog;

// Owns the monitor and, through the tray icon and its menu, everything the
// user reaches. One exists for the life of the process.
class SimpleMenuBarController : public QObject {
    Q_OBJECT

  public:
    // How often the menu is rebuilt to show the current count.
    static constexpr int menuRefreshIntervalMs = 5000;
    // Said once on the warnings when the session has no tray to show the icon in.
    static constexpr const char* noTrayMessage =
        "Kestrelbay: no system tray found, so the events window is open instead, with every command of the "
        "tray menu; closing it quits Kestrelbay. Monitoring goes on.\n";
    // Said when the desktop's panel took our item away.
    static constexpr const char* noPanelMessage =
        "Kestrelbay: its item in the desktop's top bar is gone, so the events window is open instead, with "
        "every command of the tray menu; closing it quits Kestrelbay. Monitoring goes on.\n";
    // Said on the warnings when a tray turns up after all.
    static constexpr const char* trayFoundMessage =
        "Kestrelbay: a system tray appeared; Kestrelbay's icon is in it now.\n";

    // Where the user reaches the commands: the tray icon, an item that the
    // desktop's own panel shows for us (GNOME's top bar), or, with neither,
    // the events window, which then carries every command.
    enum class Reach { Tray, Panel, Window };

    explicit SimpleMenuBarController(PlatformServices services);
    ~SimpleMenuBarController() override;

    std::unique_ptr<QSystemTrayIcon> statusItem;
    std::shared_ptr<SimpleFocusMonitor> monitor;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<FocusWindow> eventsWindow;
    std::unique_ptr<QTimer> menuRefreshTimer;

    // The source stopped watching for now, and why (for the user); the
    // record and every command stay. Told once per pause, in the desktop.
    void monitoringPaused(const QString& reason);
    void monitoringResumed(const QString& message);
    bool isMonitoringPaused() const { return paused_; }
    Reach reach() const { return reach_; }

    // showEventsWindow, then whenDecided hears whether the window became
    // the active one, as the desktop says (within a few seconds).
    void bringEventsWindowForward(const std::function<void(bool active)>& whenDecided);

  public slots:
    void setupStatusBar();
    void updateMenu();
    void showEventsWindow();
    void runTest();
    void exportEvents();
    void showAbout();
    void toggleLaunchAtLogin();

  private:
    void buildMenu();
    void showInTray();
    void showWithoutTray();
    // A tray host or the panel came or went.
    void followTrayHosts();
    void followPanel(bool available);
    void openStandaloneWindow();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    QAction* addCommand(const QString& title, const QKeySequence& shortcut,
                        void (SimpleMenuBarController::*slot)());
    ExportServices exportServices() const;
    void refreshTick();
    void menuClosed();
    // Tells the user, in the desktop, what became of monitoring.
    void tell(const Notice& notice);

    PlatformServices services_;
    std::unique_ptr<AboutDialog> aboutDialog_;
    bool menuOpen_ = false;
    bool refreshMissed_ = false;
    bool paused_ = false;
    Reach reach_ = Reach::Window;
    bool toldNoTray_ = false;
    // The items that change between rebuilds; the menu owns them.
    QAction* countLine_ = nullptr;
    QAction* launchAtLogin_ = nullptr;
};

} // namespace kestrelbay
