#include "qt_steal_test_window.h"

#include "platform/qt/center_on_screen.h"
#include "platform/qt/qt_window_activation.h"

#include <QLabel>

namespace kestrelbay {

QtStealTestWindow::QtStealTestWindow(const StealTestTexts& texts)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QString::fromStdString(texts.title));
    setFixedSize(300, 150);
    centerOnScreen(*this);

    label_ = new QLabel(QString::fromStdString(texts.message), this);
    label_->setGeometry(20, 20, 260, 110);
    label_->setAlignment(Qt::AlignCenter);
    // Base is the backdrop of large controls, the role a plain label stands on here.
    label_->setBackgroundRole(QPalette::Base);
    label_->setAutoFillBackground(true);
}

QtStealTestWindow::~QtStealTestWindow() {
    // Closed, not just destroyed, so that it ends as any closed window does,
    // its close event sent.
    close();
}

void QtStealTestWindow::present() {
    presentWindow(*this);
}

} // namespace kestrelbay
