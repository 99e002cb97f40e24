#include "qt_events_window.h"

#include "platform/qt/center_on_screen.h"
#include "platform/qt/focus_window_layout.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_window_activation.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

#include <initializer_list>

namespace kestrelbay {
namespace {

constexpr QSize minimumReportSize(400, 300);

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

QtEventsWindow::QtEventsWindow(const EventsWindowTexts& texts, EventsWindowEvents& events)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      events_(events) {
    setWindowTitle(QString::fromStdString(texts.title));
    resize(500, 400);
    centerOnScreen(*this);
    setMinimumSize(minimumReportSize);

    textView_ = new QPlainTextEdit(this);
    styleTextView(*textView_, palette());

    separator_ = new QFrame(this);
    separator_->setFrameShape(QFrame::HLine);
    separator_->setFrameShadow(QFrame::Sunken);

    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i] = new QPushButton(QString::fromStdString(texts.buttons[i]), this);
    connect(buttons_[0], &QPushButton::clicked, this, [this] { events_.testFocusSteal(); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { events_.clearEvents(); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { events_.exportCSV(); });

    placeControls();
}

QtEventsWindow::~QtEventsWindow() = default;

void QtEventsWindow::showReport(const std::string& report) {
    shownReport_.show(*textView_, report);
}

bool QtEventsWindow::isOpen() const {
    return isVisible();
}

void QtEventsWindow::setCommands(MenuView* menu, const std::string& notice) {
    const int bandBefore = menuBar_ ? menuBar_->height() + notice_->height() : 0;
    // Deferred: a command chosen in that menu bar may be what runs now, in a
    // dialog's own event loop, with the menu bar's event still under way.
    for (QWidget* band : std::initializer_list<QWidget*>{menuBar_, notice_}) {
        if (band) {
            band->hide();
            band->deleteLater();
        }
    }
    menuBar_ = nullptr;
    notice_ = nullptr;
    int band = 0;
    if (menu) {
        menuBar_ = new QMenuBar(this);
        // The tray's menu itself, so its texts, states and shortcuts are the
        // ones the tray would show. The bar does not own it.
        menuBar_->addMenu(&static_cast<QtMenu*>(menu)->menu());
        menuBar_->setFixedHeight(menuBar_->sizeHint().height());
        notice_ = new QLabel(QString::fromStdString(notice), this);
        notice_->setWordWrap(true);
        notice_->setContentsMargins(8, 4, 8, 4);
        notice_->setFixedHeight(notice_->heightForWidth(width()));
        menuBar_->show();
        notice_->show();
        band = menuBar_->height() + notice_->height();
    }
    // The report keeps the room it had; the band above it comes on top.
    setMinimumSize(minimumReportSize.width(), minimumReportSize.height() + band);
    resize(width(), height() - bandBefore + band);
    placeControls();
}

void QtEventsWindow::present() {
    presentWindow(*this);
}

OwnWindow QtEventsWindow::ownWindow() const {
    return ownWindowOf(*this);
}

void QtEventsWindow::whenActive(OwnWindowRaiser::Done done) {
    whenWindowActive(*this, std::move(done));
}

void QtEventsWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    events_.windowClosed();
}

void QtEventsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
}

void QtEventsWindow::placeControls() {
    int top = 0;
    if (menuBar_) {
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
