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

    explicit SimpleMenuBarController(PlatformServices services);
    ~SimpleMenuBarController() override;

    std::unique_ptr<QSystemTrayIcon> statusItem;
    std::shared_ptr<SimpleFocusMonitor> monitor;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<FocusWindow> eventsWindow;
    std::unique_ptr<QTimer> menuRefreshTimer;

  public slots:
    void setupStatusBar();
    void updateMenu();
    void showEventsWindow();
    void runTest();
    void exportEvents();
    void showAbout();
    void toggleLaunchAtLogin();

  private:
    QAction* addCommand(const QString& title, const QKeySequence& shortcut,
                        void (SimpleMenuBarController::*slot)());
    ExportServices exportServices() const;
    void refreshTick();
    void menuClosed();

    PlatformServices services_;
    std::unique_ptr<AboutDialog> aboutDialog_;
    bool menuOpen_ = false;
    bool refreshMissed_ = false;
};

} // namespace kestrelbay
