#include "focus_window.h"

#include "ui/report_text.h"
#include "ui/texts.h"

#include <utility>

namespace kestrelbay {

FocusWindow::FocusWindow(std::weak_ptr<SimpleFocusMonitor> monitor, FocusWindowServices services)
    : monitor_(std::move(monitor)), services_(services) {}

FocusWindow::~FocusWindow() {
    // The timers first, so that neither fires into a window half gone.
    stealTimer_.reset();
    refreshTimer_.reset();
    testStealer_.reset();
}

void FocusWindow::setupUI() {
    view_ = services_.frontEnd.makeEventsWindow(
        EventsWindowTexts{texts::eventsWindowTitle,
                          {texts::stealTestButton, texts::clearButton, texts::exportButton}},
        *this);
}

void FocusWindow::startRefreshTimer() {
    // The report follows the store behind an alert or the save panel too:
    // what is recorded meanwhile is shown as it comes.
    refreshTimer_ = services_.loop.every(refreshInterval, [this] { refreshContent(); });
}

void FocusWindow::refreshContent() {
    const auto monitor = monitor_.lock();
    if (!monitor || !view_)
        return;
    view_->showReport(reportText(*monitor));
}

void FocusWindow::clearEvents() {
    // Only the list goes: the last application and switch time stay, so the
    // next activation is still measured against the last real switch.
    if (const auto monitor = monitor_.lock())
        monitor->records.clear();
    refreshContent();
}

void FocusWindow::exportCSV() {
    performExport(std::weak_ptr<const SimpleFocusMonitor>(monitor_), ExportEntry::Window, services_.exports);
}

void FocusWindow::testFocusSteal() {
    if (testStealer_)
        return;
    testStealer_ = services_.frontEnd.makeStealTestWindow(
        StealTestTexts{texts::stealTestTitle, texts::stealTestMessage});
    testStealer_->present();
    // The timer is this window's: if the window goes first, so does the timer.
    stealTimer_ = services_.loop.after(focusStealLifetime, [this] {
        const auto ending = std::move(stealTimer_);
        testStealer_.reset();
    });
}

void FocusWindow::windowClosed() {
    refreshTimer_.reset();
    if (onStandaloneClose_)
        onStandaloneClose_();
}

void FocusWindow::setStandalone(MenuView* commands, std::function<void()> onClose) {
    standalone_ = commands != nullptr;
    onStandaloneClose_ = standalone_ ? std::move(onClose) : nullptr;
    if (view_)
        view_->setCommands(commands, standalone_ ? texts::standaloneNotice : "");
}

void presentEventsWindow(std::unique_ptr<FocusWindow>& eventsWindow,
                         std::weak_ptr<SimpleFocusMonitor> monitor, const FocusWindowServices& services) {
    // A closed window is never shown again: it would come back with a stopped timer.
    if (!eventsWindow || !eventsWindow->isOpen()) {
        auto window = std::make_unique<FocusWindow>(std::move(monitor), services);
        window->setupUI();
        window->startRefreshTimer();
        eventsWindow = std::move(window);
    }
    eventsWindow->view()->present();
}

} // namespace kestrelbay
