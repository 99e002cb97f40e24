#include "focus_window.h"

#include "export/perform_export.h"
#include "window/center_on_screen.h"
#include "window/focus_steal_window.h"
#include "window/focus_window_layout.h"
#include "window/report_text.h"
#include "window/shown_report.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace kestrelbay {
namespace {

constexpr int refreshIntervalMs = 1000;
constexpr int focusStealLifetimeMs = 1000;

void styleTextView(QPlainTextEdit& view, const QPalette& windowPalette) {
    view.setReadOnly(true);
    // Refreshes edit the document in place; kept, their steps would pile up
    // for an undo that a read-only report never offers.
    view.setUndoRedoEnabled(false);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // 11 device-independent pixels, the unit the window's 500 x 400 is laid out
    // in: at 11 Qt points (a third larger at 96 dpi) the 60-character rule of
    // the report no longer fits the width and wraps.
    font.setPixelSize(11);
    view.setFont(font);
    // Label text on the text background, as a read-only report should look.
    QPalette palette = view.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Text, windowPalette.color(group, QPalette::WindowText));
        palette.setColor(group, QPalette::Base, windowPalette.color(group, QPalette::Base));
    }
    view.setPalette(palette);
    view.document()->setDocumentMargin(8);
}

} // namespace

FocusWindow::FocusWindow(std::weak_ptr<SimpleFocusMonitor> monitor, ExportServices services)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      monitor_(std::move(monitor)), services_(services) {
    setWindowTitle(QStringLiteral("Kestrelbay - Focus Monitor"));
    resize(500, 400);
    centerOnScreen(*this);
    setMinimumSize(400, 300);
}

FocusWindow::~FocusWindow() = default;

void FocusWindow::setupUI() {
    textView_ = new QPlainTextEdit(this);
    styleTextView(*textView_, palette());

    separator_ = new QFrame(this);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);

    const std::array<QString, 3> titles{QStringLiteral("\U0001F9EA Test Focus Steal"),
                                        QStringLiteral("\U0001F5D1 Clear Events"),
                                        QStringLiteral("\U0001F4E4 Export CSV")};
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i] = new QPushButton(titles[i], this);
    connect(buttons_[0], &QPushButton::clicked, this, &FocusWindow::testFocusSteal);
    connect(buttons_[1], &QPushButton::clicked, this, &FocusWindow::clearEvents);
    connect(buttons_[2], &QPushButton::clicked, this, &FocusWindow::exportCSV);

    placeControls();
}

void FocusWindow::startRefreshTimer() {
    refreshTimer_ = std::make_unique<QTimer>();
    refreshTimer_->setInterval(refreshIntervalMs);
    // Called straight from the tick, already on this thread: a posted call
    // would wake the event loop a second time for nothing. The timer goes
    // with this window, so no tick reaches a window that is gone.
    connect(refreshTimer_.get(), &QTimer::timeout, this, &FocusWindow::refreshContent);
    refreshTimer_->start();
}

void FocusWindow::refreshContent() {
    const auto monitor = monitor_.lock();
    if (!monitor || !textView_)
        return;
    shownReport_.show(*textView_, reportText(*monitor));
}

void FocusWindow::clearEvents() {
    // Only the list goes: the last application and switch time stay, so the
    // next activation is still measured against the last real switch.
    if (const auto monitor = monitor_.lock())
        monitor->records.clear();
    refreshContent();
}

void FocusWindow::exportCSV() {
    performExport(std::weak_ptr<const SimpleFocusMonitor>(monitor_), ExportEntry::Window, services_);
}

void FocusWindow::testFocusSteal() {
    if (testStealer_)
        return;
    testStealer_ = std::make_unique<FocusStealWindow>();
    testStealer_->show();
    testStealer_->raise();
    testStealer_->activateWindow();
    // With this window as context, the close is dropped if this window goes first.
    QTimer::singleShot(focusStealLifetimeMs, this, [this] {
        if (!testStealer_)
            return;
        testStealer_->close();
        testStealer_.reset();
    });
}

void FocusWindow::setStandalone(QMenu* commands, std::function<void()> onClose) {
    const int bandBefore = isStandalone() ? menuBar_->height() + notice_->height() : 0;
    delete menuBar_;
    menuBar_ = nullptr;
    delete notice_;
    notice_ = nullptr;
    onStandaloneClose_ = nullptr;
    int band = 0;
    if (commands) {
        menuBar_ = new QMenuBar(this);
        // The tray menu itself, so its texts, states and shortcuts are the ones the tray would show.
        menuBar_->addMenu(commands);
        menuBar_->setFixedHeight(menuBar_->sizeHint().height());
        notice_ =
            new QLabel(QStringLiteral("There is no system tray on this desktop, so this window holds every "
                                      "command of Kestrelbay. Closing it quits Kestrelbay."),
                       this);
        notice_->setWordWrap(true);
        notice_->setContentsMargins(8, 4, 8, 4);
        notice_->setFixedHeight(notice_->heightForWidth(width()));
        menuBar_->show();
        notice_->show();
        onStandaloneClose_ = std::move(onClose);
        band = menuBar_->height() + notice_->height();
    }
    // The report keeps the room it had; the band above it comes on top.
    setMinimumSize(400, 300 + band);
    resize(width(), height() - bandBefore + band);
    placeControls();
}

void FocusWindow::closeEvent(QCloseEvent* event) {
    refreshTimer_.reset();
    QWidget::closeEvent(event);
    if (onStandaloneClose_)
        onStandaloneClose_();
}

void FocusWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void FocusWindow::placeControls() {
    if (!textView_)
        return;
    int top = 0;
    if (isStandalone()) {
        menuBar_->setGeometry(0, 0, width(), menuBar_->height());
        notice_->setFixedHeight(notice_->heightForWidth(width()));
        notice_->setGeometry(0, menuBar_->height(), width(), notice_->height());
        top = menuBar_->height() + notice_->height();
    }
    const FocusWindowLayout layout = focusWindowLayout(QSize(width(), height() - top));
    textView_->setGeometry(layout.textArea.translated(0, top));
    separator_->setGeometry(layout.separator.translated(0, top));
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setGeometry(layout.buttons[i].translated(0, top));
}

} // namespace kestrelbay
