#include "focus_steal_window.h"

#include "window/center_on_screen.h"

#include <QLabel>

namespace kestrelbay {

FocusStealWindow::FocusStealWindow()
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(QStringLiteral("Focus Steal Test"));
    setFixedSize(300, 150);
    centerOnScreen(*this);

    auto* label =
        new QLabel(QStringLiteral("Testing Focus Steal\n\nThis window will close automatically."), this);
    label->setGeometry(20, 20, 260, 110);
    label->setAlignment(Qt::AlignCenter);
    // Base is the backdrop of large controls, the role a plain label stands on here.
    label->setBackgroundRole(QPalette::Base);
    label->setAutoFillBackground(true);
}

} // namespace kestrelbay
