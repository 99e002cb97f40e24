#pragma once

#include "core/simple_focus_monitor.h"
#include "export/export_services.h"
#include "window/shown_report.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kestrelbay {

// The events window: the report of the store, refreshed once per second, and
// buttons for the focus-steal test, Clear Events and CSV export. It holds the
// monitor weakly and never keeps it alive.
class FocusWindow : public QWidget {
    Q_OBJECT

  public:
    FocusWindow(std::weak_ptr<SimpleFocusMonitor> monitor, ExportServices services);
    ~FocusWindow() override;

    // Builds the text area, the separator and the buttons.
    void setupUI();
    // Refreshes the report once per second from now on; the first text comes
    // with the first tick.
    void startRefreshTimer();

    // Absent before setupUI.
    QPlainTextEdit* textView() const { return textView_; }
    // Absent before startRefreshTimer and after the window was closed.
    const QTimer* refreshTimer() const { return refreshTimer_.get(); }
    // Present only while a focus-steal test runs.
    QWidget* testStealer() const { return testStealer_.get(); }

    // Where the desktop has no tray at all, this window is all the user has:
    // it carries the tray menu's commands in a menu bar, says that closing
    // it quits, and closing it calls onClose. A null menu makes it an
    // ordinary events window again.
    void setStandalone(QMenu* commands, std::function<void()> onClose);
    bool isStandalone() const { return menuBar_ != nullptr; }
    // Absent unless standalone.
    QMenuBar* commandBar() const { return menuBar_; }
    QLabel* standaloneNotice() const { return notice_; }

  public slots:
    void testFocusSteal();
    void clearEvents();
    void exportCSV();
    void refreshContent();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeControls();

    std::weak_ptr<SimpleFocusMonitor> monitor_;
    ExportServices services_;
    // The controls are children of this widget, which deletes them.
    QPlainTextEdit* textView_ = nullptr;
    ShownReport shownReport_;
    QFrame* separator_ = nullptr;
    std::array<QPushButton*, 3> buttons_{};
    QMenuBar* menuBar_ = nullptr;
    QLabel* notice_ = nullptr;
    std::function<void()> onStandaloneClose_;
    std::unique_ptr<QTimer> refreshTimer_;
    // Without a parent, so that closing this window leaves a running test
    // alone; destroying this window takes it along.
    std::unique_ptr<QWidget> testStealer_;
};

} // namespace kestrelbay
