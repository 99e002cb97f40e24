#include "qt_window_activation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <utility>

namespace kestrelbay {
namespace {

// How long Qt's own view may take to say the window is active, where the
// desktop is not asked (X11 tells a client truly where its focus is).
constexpr int activeTimeoutMs = 4000;

} // namespace

void presentWindow(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

OwnWindow ownWindowOf(const QWidget& window) {
    return OwnWindow{QGuiApplication::desktopFileName().toStdString(), window.windowTitle().toStdString(),
                     static_cast<std::uint32_t>(QCoreApplication::applicationPid())};
}

void whenWindowActive(QWidget& widget, OwnWindowRaiser::Done done) {
    QWindow* window = widget.windowHandle();
    if (!window || window->isActive()) {
        done(window != nullptr);
        return;
    }
    // The wait is the window's child, so it ends with the window.
    auto* wait = new QObject(window);
    auto* timer = new QTimer(wait);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, wait, [wait, done] {
        wait->deleteLater();
        done(false);
    });
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, wait,
                     [wait, timer, window, done = std::move(done)] {
                         if (!window->isActive())
                             return;
                         timer->stop();
                         QObject::disconnect(qGuiApp, nullptr, wait, nullptr);
                         wait->deleteLater();
                         done(true);
                     });
    timer->start(activeTimeoutMs);
}

} // namespace kestrelbay
